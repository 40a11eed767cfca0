#pragma once
// The device panel of the DXF screens: the axes' status (position, speed,
// motor status, limit and home lamps, the enable output with its clickable
// label), the digital inputs and outputs, the program's run controls with
// its status and line, and the home and abort buttons. The screens wire its
// clicks to their link and hand it each poll's result to paint.
#include <QColor>
#include <QString>
#include <QWidget>

#include <array>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace kinovar {

class ClickLabel;
class Lamp;
struct DxfPanelStatus;

// What sets one screen's panel apart from the other's.
struct DxfDevicePanelLook {
    int boxWidth = 70;     // position, speed, program status and line
    int statusWidth = 90;  // the motor status
    bool programBoxesReadOnly = false;
    // A row of column captions over the axes; without it, only the limit and
    // home lamps have captions ("+L", "H", "-L") over them.
    bool headings = false;
    // Limit and home lamps lit in their own colour and hidden while off
    // (every lamp then keeps its place when hidden); otherwise white lamps
    // that turn red (limits) or green (home).
    bool hideUnlitLimits = false;
    QString enableCaption = QStringLiteral("Ena");
    // The enable output's label laid over its lamp (with a tooltip) rather
    // than beside it.
    bool enableTextOverLamp = false;
    bool inputNumbers = false;  // numbers under the input lamps
    // The run controls placed in "Program Control"; without them the panel
    // has its own Run, Stop, Pause and Cont buttons.
    QWidget* runControls = nullptr;
    QString indexCaption = QStringLiteral("Index");
    // One HOME button per axis; otherwise axis check boxes and one HOME.
    bool homePerAxis = false;
};

class DxfDevicePanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kAxes = 2;
    static constexpr int kIo = 8;

    explicit DxfDevicePanel(const DxfDevicePanelLook& look, QWidget* parent = nullptr);

    // The column the groups stand in: a screen adds its own controls below.
    QVBoxLayout* column() const { return column_; }
    // Shows what a poll read; the drawing's marker is the screen's.
    void paint(const DxfPanelStatus& st);
    // Digital output `output` (1 to 8) or enable output 1 or 2.
    Lamp* outputLamp(bool digital, int output) const;
    bool outputLit(bool digital, int output) const;
    bool homeChecked(int axis) const;

signals:
    // An output label clicked: enable output 1 or 2, digital output 1 to 8.
    void outputClicked(bool digital, int output);
    // HOME: the axes to home.
    void homeClicked(bool x, bool y);
    void abortClicked();
    // The panel's own run buttons.
    void runClicked();
    void stopClicked();
    void pauseClicked();
    void continueClicked();

private:
    Lamp* makeLamp(QWidget* parent, const QString& name, const QColor& color) const;
    void buildStatus();
    void buildInputsOutputs();
    void buildProgram();
    void buildControl();

    DxfDevicePanelLook look_;
    QVBoxLayout* column_ = nullptr;
    std::array<QLineEdit*, kAxes> P{}, S{}, Stat{};
    std::array<Lamp*, kAxes> PLim{}, Home{}, NLim{}, EO{};
    std::array<ClickLabel*, kAxes> EOText{};
    std::array<Lamp*, kIo> DI{}, DO{};
    std::array<ClickLabel*, kIo> DOText{};
    QLineEdit *PCStatus = nullptr, *ProgIndex = nullptr;
    std::array<QCheckBox*, kAxes> Check{};
};

}  // namespace kinovar
