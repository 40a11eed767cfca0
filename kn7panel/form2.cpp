/*
 * Collects the controller's address, checks it, and copies it with the port into the app's shared
 * settings before running the launcher modally over this window. Constructing the window also sets
 * the session's software version and marks its link as down, so the version label is built after
 * that. Exit ends the whole program through endProgram instead of just closing the dialog.
 */
#include "kn7panel/form2.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QVBoxLayout>

#include "commonui/messageservice.h"
#include "commonui/programend.h"
#include "kn7panel/kn7app.h"
#include "kn7panel/kn7models.h"
#include "kn7panel/maincontrol.h"

namespace kinovar::kn7 {

bool isDottedIPv4(const QString& text)
{
    // Static, so the pattern is built once. Three digits at most per group keep toInt far from
    // overflow.
    static const QRegularExpression form(QStringLiteral("^(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})$"));
    const auto m = form.match(text);
    if (!m.hasMatch())
        return false;
    for (int i = 1; i <= 4; ++i)
        if (m.captured(i).toInt() > 255)
            return false;
    return true;
}

namespace {
QFrame* line(QWidget* parent)
{
    auto* l = new QFrame(parent);
    l->setFrameShape(QFrame::HLine);
    l->setFrameShadow(QFrame::Sunken);
    return l;
}
}  // namespace

Form2::Form2(Kn7App& app, QWidget* parent) : QDialog(parent), app_(app)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QString::fromLatin1(kModelKN7SA));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    // Form_Load: the version and a link that is not up.
    app_.session().SoftwareVersion = QString::fromLatin1(kSoftwareVersion);
    app_.session().setLinkUp(false);

    auto* image = new QLabel(this);
    image->setObjectName(QStringLiteral("Image1"));
    image->setPixmap(style()->standardIcon(QStyle::SP_DriveNetIcon).pixmap(48, 48));
    auto* title = new QLabel(QStringLiteral("KVR-KN7-SA Software"), this);
    title->setObjectName(QStringLiteral("Label3"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    auto* version = new QLabel(QStringLiteral("Version ") + app_.session().SoftwareVersion, this);
    version->setObjectName(QStringLiteral("Label4"));

    auto* ipLabel = new QLabel(QStringLiteral("Device IP:"), this);
    ipLabel->setObjectName(QStringLiteral("Label1"));
    txtIP = new QLineEdit(QString::fromLatin1(kDefaultDeviceIp), this);
    txtIP->setObjectName(QStringLiteral("txtIP"));
    ipLabel->setBuddy(txtIP);
    auto* portLabel = new QLabel(QStringLiteral("Socket Port:"), this);
    portLabel->setObjectName(QStringLiteral("Label2"));
    txtPort = new QLineEdit(QString::fromLatin1(kSocketPort), this);
    txtPort->setObjectName(QStringLiteral("txtPort"));
    // The port is shown but can't be edited, so cmdCon_Click reads back kSocketPort.
    txtPort->setEnabled(false);
    portLabel->setBuddy(txtPort);

    auto* ethernet = new QPushButton(style()->standardIcon(QStyle::SP_DriveNetIcon), QStringLiteral("Ethernet"), this);
    ethernet->setObjectName(QStringLiteral("cmdCon"));
    // Buttons in a QDialog are auto-default unless told otherwise, and Enter in the address box
    // would then press one. Both buttons turn this off.
    ethernet->setAutoDefault(false);
    auto* exitButton = new QPushButton(QStringLiteral("Exit"), this);
    exitButton->setObjectName(QStringLiteral("Command1"));
    exitButton->setFont(bold);
    exitButton->setAutoDefault(false);

    auto* layout = new QVBoxLayout(this);
    auto* head = new QHBoxLayout;
    head->addWidget(image);
    auto* titles = new QVBoxLayout;
    titles->addWidget(title);
    titles->addWidget(version);
    head->addLayout(titles);
    layout->addLayout(head);
    layout->addWidget(line(this));
    auto* grid = new QGridLayout;
    grid->addWidget(ipLabel, 0, 0);
    grid->addWidget(txtIP, 0, 1);
    grid->addWidget(portLabel, 1, 0);
    grid->addWidget(txtPort, 1, 1);
    grid->addWidget(ethernet, 0, 2, 2, 1);
    layout->addLayout(grid);
    layout->addWidget(line(this));
    layout->addWidget(exitButton);
    // Ties the dialog to its layout's size hint, so the user can't resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(ethernet, &QPushButton::clicked, this, &Form2::cmdCon_Click);
    connect(exitButton, &QPushButton::clicked, this, &Form2::Command1_Click);
}

void Form2::cmdCon_Click()
{
    const QString ip = txtIP->text();
    if (!isDottedIPv4(ip)) {
        showMessage(this, QStringLiteral("Please enter the device's IP address as four numbers "
                                         "from 0 to 255 separated by dots."));
        return;
    }
    // Written only after the check, so a refused entry leaves the earlier address and port in
    // place, and before the launcher exists, because its windows connect with these values.
    app_.shared().DeviceIP = ip;
    app_.shared().SocketPort = txtPort->text();
    // The launcher lives on the stack: exec blocks until it closes, and it is destroyed before
    // this handler returns.
    MainControl launcher(app_, this);
    launcher.exec();
}

void Form2::Command1_Click()
{
    endProgram();
}

}  // namespace kinovar::kn7
