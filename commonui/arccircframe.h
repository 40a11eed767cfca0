#pragma once
// The controls of the "Arc / Circle" window both panels open: an arc frame
// (centre, angle, direction, "Perform Arc Move"), a circle frame (centre,
// direction, "Perform Circle Move") and Close, which accepts. The panels'
// windows derive from it and wire the two moves to their own link.
#include <QDialog>
#include <QString>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace kinovar {

class ArcCircFrame : public QDialog {
    Q_OBJECT
public:
    struct Layout {
        QString angleCaption;        // the caption of the "arcd" row
        bool relativeAngle = false;  // an "arcr" row ("Relative Angle") under it
        QString note;                // a line under the two frames, when given
    };

protected:
    explicit ArcCircFrame(const Layout& layout, QWidget* parent = nullptr);

    QLineEdit *CenterX = nullptr, *CenterY = nullptr, *arcd = nullptr, *arcr = nullptr, *CircX = nullptr,
              *CircY = nullptr;
    QComboBox *ArcDir = nullptr, *CirDir = nullptr;  // "CW", "CCW"; "CW" chosen
    QPushButton *Command1 = nullptr, *RunSAP = nullptr, *Close = nullptr;
};

}  // namespace kinovar
