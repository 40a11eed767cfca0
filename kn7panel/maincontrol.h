#pragma once
// KN7Panel's launcher: the main control screen, the DXF screen and the
// graphical programmer.
#include <QDialog>

namespace kinovar::kn7 {

class Kn7App;

class MainControl : public QDialog {
    Q_OBJECT
public:
    explicit MainControl(Kn7App& app, QWidget* parent = nullptr);

public slots:
    void MainControl_Click();  // "Program & Control"
    void Command1_Click();     // "DXF Converter"
    void MainGraphicalProgram_Click();  // "Graphical Program"
    void Close_Click();        // "Close"

private:
    Kn7App& app_;
};

}  // namespace kinovar::kn7
