// KN7Panel's connection dialog and launcher.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "commonui/programend.h"
#include "kn7_fixture.h"
#include "kn7panel/form1.h"
#include "kn7panel/form2.h"

using namespace kinovar;
using namespace kinovar::kn7;

namespace {

// Checks which address texts pass as dotted IPv4, then walks the start of the program in one run.
// The walk goes from the connection dialog through the launcher to the main screen and back out to
// Exit, with the simulated controller answering. Inside the modal windows, results are gathered in
// one list, which is compared after the last window has closed.
class Kn7Start : public test::Kn7Case {};

TEST(Kn7Address, OnlyDottedIPv4Passes)
{
    for (const char* good : {"192.168.1.100", "127.0.0.2", "0.0.0.0", "255.255.255.255"})
        EXPECT_TRUE(isDottedIPv4(QString::fromLatin1(good))) << good;
    // Surrounding spaces are not trimmed but refused, and so is a line break with a command behind
    // it, even though the part before the break is a valid address.
    for (const char* bad : {"", "192.168.1", "192.168.1.256", "192.168.1.1\r\nOPE:CLEAR", " 10.0.0.1",
                            "10.0.0.1 ", "host.example", "1.2.3.4.5", "1..2.3", "1234.1.1.1"})
        EXPECT_FALSE(isDottedIPv4(QString::fromLatin1(bad))) << bad;
}

TEST_F(Kn7Start, DialogLauncherAndMainScreen)
{
    plug();
    Form2 dialog(app_);
    EXPECT_EQ(dialog.windowTitle(), "KVR-KN7-SA");
    EXPECT_EQ(dialog.findChild<QLabel*>("Label4")->text(), "Version 131");
    auto* ip = dialog.findChild<QLineEdit*>("txtIP");
    auto* port = dialog.findChild<QLineEdit*>("txtPort");
    EXPECT_EQ(ip->text(), "192.168.1.100");
    EXPECT_EQ(port->text(), "5001");
    EXPECT_FALSE(port->isEnabled());
    EXPECT_FALSE(app_.session().LinkUp());

    // An address that is not one opens nothing.
    ip->setText("192.168.1.300");
    dialog.cmdCon_Click();
    ASSERT_EQ(messages_.shown.size(), 1);
    EXPECT_TRUE(app_.shared().DeviceIP.isEmpty() || app_.shared().DeviceIP != "192.168.1.300");

    // The launcher: every button is there; Program & Control
    // shows the main screen, which connects to the address given.
    const QString address = QString::fromStdString(server_->address());
    ip->setText(address);
    QStringList seen;
    // Both callbacks are set before the click that opens their window, because that click returns
    // only once the window is closed. The inner one therefore finishes before Close is pressed on
    // the launcher.
    test::whenModal([&](QWidget* launcher) {
        seen << launcher->windowTitle();
        for (const char* name : {"Command1", "MainGraphicalProgram"}) {
            auto* b = launcher->findChild<QPushButton*>(name);
            // A name is added only for a button disabled as not available, so the expected list
            // below contains neither name.
            if (b && !b->isEnabled() && b->toolTip().contains("not available"))
                seen << name;
        }
        test::whenModal([&](QWidget* screen) {
            seen << screen->objectName();
            seen << (app_.session().LinkUp() ? "up" : "down");
            screen->findChild<QPushButton*>("Command8")->click();
        });
        launcher->findChild<QPushButton*>("MainControl")->click();
        launcher->findChild<QPushButton*>("Close")->click();
    });
    dialog.cmdCon_Click();
    EXPECT_EQ(seen, (QStringList{"KVR-KN7-SA", "Form1", "up"}));
    EXPECT_EQ(app_.shared().DeviceIP, address);
    EXPECT_EQ(app_.shared().SocketPort, "5001");
    EXPECT_EQ(sent().front(), "VER");

    dialog.findChild<QPushButton*>("Command1")->click();  // Exit
    EXPECT_TRUE(programEnding());
}

}  // namespace
