/*
 * Builds a fixed-size launcher with four buttons and opens the chosen screen from it. The main
 * control screen and the DXF screen are created on the click, run modally with this window as
 * parent, and deleted when they return, so each opening starts from a new object. The application
 * object is held by reference and passed on to the screens, so it must outlive this window.
 */
#include "kn7panel/maincontrol.h"

#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "kn7panel/dxfconverter.h"
#include "kn7panel/form1.h"
#include "kn7panel/graphprog.h"
#include "kn7panel/kn7app.h"
#include "kn7panel/kn7models.h"

namespace kinovar::kn7 {

MainControl::MainControl(Kn7App& app, QWidget* parent) : QDialog(parent), app_(app)
{
    setObjectName(QStringLiteral("MainControlWindow"));
    setWindowTitle(QString::fromLatin1(kModelKN7SA));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    // The doubled ampersand shows as a single one, since Qt reads a lone "&" as a shortcut mark.
    auto* control = new QPushButton(QStringLiteral("Program && Control"), this);
    control->setObjectName(QStringLiteral("MainControl"));
    auto* dxf = new QPushButton(QStringLiteral("DXF Converter"), this);
    dxf->setObjectName(QStringLiteral("Command1"));
    auto* graphical = new QPushButton(QStringLiteral("Graphical Program"), this);
    graphical->setObjectName(QStringLiteral("MainGraphicalProgram"));
    auto* closeButton = new QPushButton(QStringLiteral("Close"), this);
    closeButton->setObjectName(QStringLiteral("Close"));
    auto* layout = new QVBoxLayout(this);
    for (auto* b : {control, dxf, graphical, closeButton}) {
        QFont bold = b->font();
        bold.setBold(true);
        b->setFont(bold);
        b->setMinimumSize(220, 48);
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter could then
        // press one of them.
        b->setAutoDefault(false);
        layout->addWidget(b);
    }
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(control, &QPushButton::clicked, this, &MainControl::MainControl_Click);
    connect(dxf, &QPushButton::clicked, this, &MainControl::Command1_Click);
    connect(closeButton, &QPushButton::clicked, this, &MainControl::Close_Click);
    connect(graphical, &QPushButton::clicked, this, &MainControl::MainGraphicalProgram_Click);
}

void MainControl::MainControl_Click()
{
    QPointer<Form1> screen = new Form1(app_, this);
    screen->exec();
    // If this window is destroyed while exec() runs, it takes its child screen with it and the
    // QPointer turns null. Deleting null does nothing, where a plain pointer would be deleted
    // twice.
    delete screen.data();
}

void MainControl::Command1_Click()
{
    // Loading the screen reads its drawing set-up; it is shown only when its
    // socket has begun to connect.
    QPointer<DXFConverter> screen = new DXFConverter(app_, this);
    if (screen->OpenEthernet() > 0)
        screen->exec();
    // Runs on both paths, so a screen that was never shown is released too.
    delete screen.data();
}

void MainControl::MainGraphicalProgram_Click() { openGraphicalProgrammer(app_, this); }

void MainControl::Close_Click() { close(); }

}  // namespace kinovar::kn7
