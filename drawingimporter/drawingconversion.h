#pragma once
// The run of DrawingImporter, one stage per timer tick:
//   1 read drawhelper_setup.txt and screensetup.txt
//   2 read the DXF file, vectorise it and check it against the stroke range;
//     a drawing from which nothing would be drawn fails here, naming the
//     entity kinds it holds instead (an empty program would pass for a job)
//   3 write the motion program DXFConversionOut.prg
//   4 end
// Every failure replaces DXFConversionOut.prg with "Fail DXF Conversion!"
// and the reason, and ends the run. The window only shows the progress.
#include "common/dxf/dxfreader.h"
#include "common/dxf/vectorentry.h"
#include "drawingimporter/importersetup.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kinovar {

// The progress window's controls, as the stages drive them.
class ConversionView {
public:
    virtual ~ConversionView() = default;
    virtual void setStageText(const std::string& text) = 0;
    virtual void setProgressMaximum(int maximum) = 0;
    virtual void setProgressValue(int value) = 0;
    // Lets the window repaint (process pending window events).
    virtual void repaint() = 0;
};

inline constexpr char kOutputFileName[] = "DXFConversionOut.prg";
inline constexpr char kFailHeader[] = "Fail DXF Conversion!";
inline constexpr char kOutOfRange[] =
    "Elements of picture is out of range. Increase the Max Stroke Length Parameter.";
inline constexpr size_t kMaxDxfLineLength = 32767;

class DrawingConversion {
public:
    // `folder` is the tool's own folder, where its files lie.
    explicit DrawingConversion(std::string folder, ConversionView* view = nullptr);

    // Runs the stage numbered conversionStage() and moves on to the next;
    // false once the run has ended (the process should end).
    bool tick();
    bool finished() const { return finished_; }
    // The run ended in the failure file (written or not); setupMissing: for
    // want of its configuration files.
    bool failed() const { return failed_; }
    bool setupMissing() const { return failed_ && failureText_ == kNoConfiguration; }
    int conversionStage() const { return stage_; }

    const std::string& failureText() const { return failureText_; }
    bool vectorsOk() const { return vectorsOk_; }
    bool drawOk() const { return drawOk_; }
    const ImporterSetup& setup() const { return setup_; }
    const std::vector<std::string>& vectorList() const { return vectorList_; }
    // The vector list with "*" in front of every entry the motion program
    // has written; empty before the program is made.
    std::vector<std::string> tempVectorList() const;

    // The stages, for the driver and for tests.
    int readSetupFile();           // 1 read, -1 failed (failureText set)
    int loadDxf();                 // 1 read, vectorised and in range; -1 failed
    void convertToVector();        // vectorsOk, or failureText
    void draw();                   // drawOk, or failureText
    bool writeMotionProgram();     // false: failureText set

private:
    void fail(std::string why);
    void stageText(const std::string& text);
    std::string path(const std::string& name) const { return folder_ + "/" + name; }
    std::vector<std::string> penFile(const std::string& name) const;

    std::string folder_;
    ConversionView* view_;
    int stage_ = 1;
    bool finished_ = false;
    bool failed_ = false;
    bool vectorsOk_ = false;
    bool drawOk_ = false;
    std::string failureText_;
    ImporterSetup setup_;
    DxfLines dxfLines_;  // the kept DXF lines, from reading the drawing until its vectors are made
    size_t dxfFirstLine_ = 0;
    std::vector<std::string> vectorList_;
    std::vector<VectorItem> vectorItems_;  // vectorList_ read back, one for one
    std::vector<uint32_t> vectorMarks_;  // times each vector entry was written
};

}  // namespace kinovar
