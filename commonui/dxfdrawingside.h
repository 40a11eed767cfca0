#pragma once
// The drawing side of the DXF screens: the pointer readout (XPos, YPos) over
// the vector preview (Picture1), the "DXF Action" buttons (Parameter Setup,
// Load DXF, Convert) and the two never-shown buttons that convert the DXF
// lines to vectors and draw them. It holds the drawing (DXFList, VectorList,
// the file's path) and the drawing set-up values.
//
// What differs between the screens comes in DxfDrawingRules: how the set-up
// file is read, the radius limit of the vector conversion, whether a loaded
// drawing is converted with the set-up read anew, what the set-up window
// does, and what runs around it. Convert is the screen's own: it connects
// convertButton().
#include <QWidget>

#include <functional>

#include "common/dxf/dxfdrawing.h"
#include "common/files/screensetup.h"
#include "commonui/setupdrawparameter.h"

class QLineEdit;
class QPushButton;

namespace kinovar {

class VectorPreview;

struct DxfDrawingRules {
    QString exeFolder;
    // Reads screensetup.txt at this path.
    std::function<DrawSetup(const std::string& path)> readSetup;
    // The radius limit of the vector conversion.
    std::function<RadiusLimit()> radiusLimit;
    // A loaded drawing is converted with the set-up read anew.
    bool readSetupOnLoad = false;
    // The set-up window's rules; with `dialogTakesSetup` it shows the
    // screen's values instead of reading the file.
    SetupDrawRules dialog;
    bool dialogTakesSetup = false;
    // After the set-up window the drawing is drawn again (else only
    // converted: the screen's afterSetup draws it).
    bool drawAfterSetup = true;
    // Run before the set-up window opens and after it has closed.
    std::function<void()> beforeSetup, afterSetup;
    std::function<void(const QString&)> tell;
    const char* loadCaption = "Load DXF";
    const char* convertCaption = "Convert";
};

class DxfDrawingSide : public QWidget {
    Q_OBJECT
public:
    explicit DxfDrawingSide(DxfDrawingRules rules, QWidget* parent = nullptr);

    const DxfDrawing& drawing() const { return drawing_; }
    const DrawSetup& setup() const { return setup_; }
    VectorPreview& preview() const { return *Picture1; }
    QPushButton* convertButton() const { return ConvertVectorToMotion; }
    double pointerX() const { return pointerX_; }
    double pointerY() const { return pointerY_; }

    // LoadScreenSetup: the set-up values read from screensetup.txt.
    void readSetup();

    // The pointer over the preview (surface units), as its events drive it.
    void Picture1_MouseMove(double x, double y);
    void Picture1_MouseUp(double x, double y);
    void Picture1_LostFocus();

    // Vectorises and draws; false (after saying why when `report`) when
    // either stopped on a failure.
    bool vectorise(bool report);
    bool drawPreview(bool report);

public slots:
    void LoadDXF_Click();
    void SetupDraw_Click();
    void ConvertToVector_Click();
    void Draw_Click();

private:
    void tell(const QString& text);
    QString setupPath() const;

    DxfDrawingRules rules_;
    DxfDrawing drawing_;
    DrawSetup setup_;
    double pointerX_ = 0, pointerY_ = 0;

    VectorPreview* Picture1 = nullptr;
    QLineEdit *XPos = nullptr, *YPos = nullptr;
    QPushButton *SetupDraw = nullptr, *LoadDXF = nullptr, *ConvertVectorToMotion = nullptr,
                *ConvertToVector = nullptr, *Draw = nullptr;
};

}  // namespace kinovar
