#pragma once
// "Graphical Programmer": a standalone program built as a list of steps.
// The operator picks a step kind from the palette, points between two rows
// and clicks to insert a step (its dialog opens), double-clicks a row to
// change a step, or picks the Delete tool and clicks a row to remove it.
// The list is stored in ".gpr" files, turned into program text and
// compiled through ProgTranslator, downloaded through ProgTransfer, and run
// on the controller; a 1 ms timer polls the program's index and state.
//
// The window is a thin shell over the step library (common/graphprog) and
// the controller's side of the window (common/engines/graphproglink): the
// program that shows it hands it its link.
#include <QDialog>

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/engines/builders/graphproglink.h"
#include "common/graphprog/steppages.h"
#include "common/graphprog/steptext.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QTimer;

namespace kinovar {

class BuilderLink;
class DeferredClose;
class StepListArea;

class GraphicalProgrammer : public QDialog {
    Q_OBJECT
public:
    // Loads the window and takes up the link (binding and identification).
    explicit GraphicalProgrammer(BuilderLink& link, QWidget* parent = nullptr);
    // Loads the window over `link` under the caption `caption`.
    GraphicalProgrammer(GraphProgLink& link, const QString& caption, QWidget* parent = nullptr);
    ~GraphicalProgrammer() override;

    // The step list (GProgList) and the window state, for the tests.
    const std::vector<std::string>& GProgList() const { return pages_.steps(); }
    int CurrentPage() const { return pages_.CurrentPage; }
    int CurrentIndex() const { return CurrentIndex_; }
    int CurrentMajor() const { return CurrentMajor_; }
    int CurrentMinor() const { return CurrentMinor_; }
    // The program text of the last compile (ProgText).
    const std::string& ProgText() const { return ProgText_; }
    // The palette index whose icon row `row` shows (-1: none).
    int rowIcon(int row) const;
    QString rowText(int row) const;

    // Window operations, as the list area's pointer drives them (y in list
    // units, 10 to a row).
    void ListPicture_MouseMove(double y);
    void ListPicture_MouseUp();
    void PText_Click(int index);
    void PText_DblClick(int index);
    void RedrawPage();

public slots:
    void ProgBtn_Click(int index);
    void VScroll_Change(int value);
    void NewProg_Click();
    void OpenProg_Click();
    void SaveProg_Click();
    void Compile_Click();
    void Download_Click();
    void ViewCompiled_Click();
    void RunSAP_Click();
    void StopSAP_Click();
    void PauseSAP_Click();
    void ContinueSAP_Click();
    void Timer1_Timer();
    void Close_Click();
    // Closing (Close, the close box, Escape) waits while the link says it
    // may not unload yet (GraphProgLink::mayUnload).
    void done(int result) override;

private:
    GraphicalProgrammer(std::unique_ptr<GraphProgLink> own, GraphProgLink* link, const QString& caption,
                        QWidget* parent);
    void buildControls();
    void Form_Load();
    void Form_Unload();
    void clearHover();
    void showHighlight(int top, int height, const QColor& colour);
    void syncSelector();
    // Runs the kind's dialog on `values`; true after OK.
    bool runDialog(graphprog::StepKind kind, graphprog::StepValues& values);
    void tell(const QString& text);

    std::unique_ptr<GraphProgLink> ownLink_;
    GraphProgLink& link_;
    graphprog::StepPages pages_;
    int CurrentIndex_ = 0;
    int CurrentMajor_ = -1;
    int CurrentMinor_ = -1;
    std::string ProgText_;
    // The generation of the last Compile was abandoned: the compiled file
    // in EXE/ is not this list's, so Download refuses it.
    bool compileAbandoned_ = false;
    // What each dialog showed last (a dialog's values outlive its showing).
    std::map<graphprog::StepKind, graphprog::StepValues> lastValues_;
    bool unloaded_ = false;

    StepListArea* ListPicture = nullptr;
    std::array<QLabel*, graphprog::kRowsPerPage> PText{};
    std::array<QLabel*, graphprog::kRowsPerPage> ProgImage{};
    std::array<int, graphprog::kRowsPerPage> iconOf_{};
    QFrame* SelectedList = nullptr;
    QScrollBar* VScroll = nullptr;
    std::array<QPushButton*, graphprog::kToolCount> ProgBtn{};
    QFrame* SelectedSquare = nullptr;
    QPushButton *OpenProg = nullptr, *SaveProg = nullptr, *NewProg = nullptr, *Compile = nullptr,
                *Download = nullptr, *ViewCompiled = nullptr, *RunSAP = nullptr, *StopSAP = nullptr,
                *PauseSAP = nullptr, *ContinueSAP = nullptr, *Close = nullptr;
    QRadioButton *RunOnBootOn = nullptr, *RunOnBootOff = nullptr;
    QLineEdit *PCStatus = nullptr, *ProgIndex = nullptr;
    QLabel* Lines = nullptr;
    QTimer* Timer1 = nullptr;
    DeferredClose* closing_ = nullptr;  // a close waiting for the link
};

// The palette's captions, by ProgBtn index.
extern const std::array<const char*, graphprog::kToolCount> kProgBtnCaptions;
// The palette index whose icon a step text shows (-1: none).
int iconForStepText(const std::string& text);

}  // namespace kinovar
