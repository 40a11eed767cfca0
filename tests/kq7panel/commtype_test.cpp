// The start-up window: its lists and commsetup.ini, the RS-485 button, and
// the port scanner against simulated KQ7s on pseudo-terminals.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <chrono>

#include "kq7_test_support.h"
#include "commonui/commtype.h"
#include "kq7panel/maincontrol.h"
#include "common/engines/session/devicesession.h"
#include "commonui/programend.h"
#include "commonui/searchcom.h"
#include "sim/core/sim.h"

using namespace kinovar;
using namespace kinovar::sim;

namespace {

// Drives the start-up window through its own combo boxes and buttons, then checks the combo boxes,
// `commsetup.ini`, the session fields and the messages shown. Clicks that open a scanner or
// launcher do not return until that modal window is gone, so each test hands its script for it to
// `whenModal` before clicking. Searches run against simulated devices, which become reachable once
// `mapPort` ties a COM number to a pseudo-terminal path. Settings files have to be written before
// a `CommType` is constructed, since the tests expect its lists to be filled from the file
// straight afterwards.
class CommTypeTest : public test::DeviceTest {
protected:
    QComboBox* list(CommType& w, const char* name) { return w.findChild<QComboBox*>(name); }
    // Returns the selections in the order port, baud, device ID, which is also the line order of
    // `commsetup.ini`.
    QStringList lists(CommType& w)
    {
        return {list(w, "combo")->currentText(), list(w, "baudCom")->currentText(),
                list(w, "DeviceIDCombo")->currentText()};
    }
    void click(CommType& w, const char* name) { w.findChild<QPushButton*>(name)->click(); }

    // Runs a search from the window; the scanner ticks every `tickMs`.
    void search(CommType& w, const char* button, int tickMs = 1)
    {
        // Must be registered before the click, which blocks while the scanner is up. A failed
        // `ASSERT_TRUE` leaves just this lambda: the scan then runs on at its own interval and the
        // test is still marked as failed.
        whenModal([tickMs](QWidget* scanner) {
            ASSERT_TRUE(qobject_cast<SearchCom*>(scanner));
            scanner->findChild<QTimer*>("StatusTimer")->setInterval(tickMs);
        });
        click(w, button);
    }

    // Belongs to the fixture, so the simulated lines outlive the `CommType` windows, which are
    // locals of the test bodies.
    SimHarness sim_;
};

}  // namespace

TEST_F(CommTypeTest, StartsWithDefaultsAndLabelledLists)
{
    CommType w(kq7_.app());
    EXPECT_EQ(w.windowTitle(), "KVR KQ7 Series GUI");
    EXPECT_EQ(lists(w), (QStringList{"COM1", "9600", "01"}));
    EXPECT_EQ(w.findChild<QLabel*>("Label4")->text(), "V147");
    EXPECT_EQ(session_.SoftwareVersion, "147");
    EXPECT_EQ(list(w, "combo")->count(), 15);
    EXPECT_EQ(list(w, "baudCom")->count(), 5);
    EXPECT_EQ(list(w, "DeviceIDCombo")->count(), 100);
    // With 100 entries and "07" at index 7, an entry's index equals its device ID, padded to two
    // digits.
    EXPECT_EQ(list(w, "DeviceIDCombo")->itemText(7), "07");
    EXPECT_FALSE(list(w, "combo")->isEditable());

    // Collects each label that has a buddy as "caption=list name", so a caption attached to the
    // wrong list shows up in the comparison. Labels without a buddy are skipped, and sorting makes
    // the result independent of the order in which the child widgets were created.
    QStringList buddies;
    for (QLabel* l : w.findChildren<QLabel*>())
        if (l->buddy())
            buddies << l->text() + "=" + l->buddy()->objectName();
    buddies.sort();
    EXPECT_EQ(buddies, (QStringList{"Baud Rate:=baudCom", "COM Port:=combo", "Device ID:=DeviceIDCombo"}));
}

TEST_F(CommTypeTest, ReadsCommSetupAndSurvivesAMalformedOne)
{
    writeFile("commsetup.ini", "COM12\r\n57600\r\n42\r\n");
    {
        CommType w(kq7_.app());
        EXPECT_EQ(lists(w), (QStringList{"COM12", "57600", "42"}));
    }
    // Three kinds of damage: a file that stops after the port, binary bytes with text that is no
    // number, and well-formed lines whose values are not accepted. The second needs its explicit
    // length because it begins with a NUL, where a plain C string would end and leave the array
    // empty.
    const QByteArray malformed[] = {"COM7", QByteArray("\x00\xff\xfe\r\nzz\r\n", 8), "COM99\r\n300\r\n5\r\n"};
    for (const auto& bytes : malformed) {
        writeFile("commsetup.ini", bytes);
        CommType w(kq7_.app());
        w.show();
        EXPECT_TRUE(w.isVisible());
        // Baud and ID must fall back to their defaults in all three cases; 300, for instance,
        // gives way to 9600. The port is not checked here.
        EXPECT_EQ(list(w, "baudCom")->currentText(), "9600");
        EXPECT_EQ(list(w, "DeviceIDCombo")->currentText(), "01");
    }
}

TEST_F(CommTypeTest, Rs485SavesTheSettingsAndFillsTheLink)
{
    CommType w(kq7_.app());
    list(w, "combo")->setCurrentText("COM12");
    list(w, "baudCom")->setCurrentText("38400");
    list(w, "DeviceIDCombo")->setCurrentText("05");
    QString launcherTitle;
    // The RS-485 button opens the launcher modally, so the script has to close it or `click` below
    // would never return.
    whenModal([&](QWidget* launcher) {
        launcherTitle = launcher->windowTitle();
        launcher->findChild<QPushButton*>("Close")->click();
    });
    click(w, "Command25");
    EXPECT_EQ(launcherTitle, "Select Control");
    EXPECT_EQ(readFile("commsetup.ini"), "COM12\r\n38400\r\n05\r\n");
    EXPECT_EQ(session_.LinkType, DeviceSession::LinkRs485);
    EXPECT_EQ(session_.BaudText, "38400");
    EXPECT_EQ(session_.DeviceAddress, "05");
    // The session holds the port as a number, so "COM12" becomes 12, while baud and device ID stay
    // text exactly as selected.
    EXPECT_EQ(session_.ComPort, 12);
}

TEST_F(CommTypeTest, SearchFindsOneDeviceAndMovesTheLists)
{
    auto& line = sim_.serialLine(38400, sim_.device(kq7Model(), "05"));
    // Port 3 is the one port mapped, so the 3 in the message and "COM3" in the list must come from
    // the scan and not from the default COM1.
    mapPort(3, QString::fromStdString(line.path()));
    CommType w(kq7_.app());
    search(w, "SearchQDL");
    EXPECT_EQ(messages_.shown, QStringList{"KVR-KQ7-SA Found on Port:3 Baud:38400 ID:05"});
    EXPECT_EQ(lists(w), (QStringList{"COM3", "38400", "05"}));
    EXPECT_EQ(session_.BaudText, "9600");  // the baud entry at the time of the search
    // The search touches neither the settings file nor the link.
    EXPECT_TRUE(readFile("commsetup.ini").isEmpty());
    EXPECT_EQ(session_.LinkType, DeviceSession::LinkNone);
    EXPECT_TRUE(session_.DeviceAddress.isEmpty());
}

TEST_F(CommTypeTest, SearchTakesKq7AnywhereInTheReply)
{
    auto dev = sim_.device(kq7Model(), "00");
    // Replaces the answer to "DN" with free text that has "KQ7" in the middle. The message still
    // says "KVR-KQ7-SA", a name that does not occur in this reply.
    dev->addFault(test::fault(FaultKind::RawReply, "DN", -1, "Kinovar KQ7 controller\r"));
    mapPort(1, QString::fromStdString(sim_.serialLine(9600, dev).path()));
    CommType w(kq7_.app());
    search(w, "SearchQDL");
    EXPECT_EQ(messages_.shown, QStringList{"KVR-KQ7-SA Found on Port:1 Baud:9600 ID:00"});
}

TEST_F(CommTypeTest, SearchAllListsEveryDevice)
{
    // Two controllers on one bus, and a third device that is no KQ7.
    auto& line = sim_.serialLine(19200, sim_.device(kq7Model(), "02"));
    // All three devices share one pseudo-terminal and differ by ID. ID 04 answers on the same line
    // but must be missing from the list, so a reply alone does not count as a find.
    line.attach(sim_.device(kq7Zq8Model(), "07"));
    line.attach(sim_.device(lq7Model(), "04"));
    mapPort(2, QString::fromStdString(line.path()));
    CommType w(kq7_.app());
    search(w, "SearchAllQDL");
    EXPECT_EQ(messages_.shown, QStringList{"Found on Com Port:2 Baud:19200 ID:02\r\n"
                                           "Found on Com Port:2 Baud:19200 ID:07\r\n"});
    // Unlike the single search, listing every device leaves the selections at their defaults.
    EXPECT_EQ(lists(w), (QStringList{"COM1", "9600", "01"}));
}

TEST_F(CommTypeTest, DeviceIdTwelveIsNeverFound)
{
    auto& line = sim_.serialLine(9600, sim_.device(kq7Model(), "12"));
    mapPort(1, QString::fromStdString(line.path()));
    CommType w(kq7_.app());
    search(w, "SearchQDL");
    EXPECT_EQ(messages_.shown, QStringList{"Device not found!  Please check wiring and power inputs"});
    // Five baud rates times IDs "00" to "09", none answered (the simulated
    // line may still be noting the last probe when the scan has ended).
    sim_.transcript().waitFor(
        [](const std::vector<SimEvent>& events) {
            // Waits for at least 50 rather than exactly 50, so that a surplus probe ends the wait
            // too and is then caught by the exact count below.
            return std::count_if(events.begin(), events.end(),
                                 [](const SimEvent& e) { return e.kind == EventKind::Unanswered; }) >= 50;
        },
        std::chrono::milliseconds(5000));
    EXPECT_EQ(sim_.transcript().count(EventKind::Exchange), 0u);
    EXPECT_EQ(sim_.transcript().count(EventKind::Unanswered), 50u) << sim_.transcript().dump();
}

TEST_F(CommTypeTest, SearchEndsOnAPortThatNeverFallsSilent)
{
    // Another kind of device on the port keeps sending its lines: each probe
    // reads a bounded amount and the scan still comes to its end.
    test::StreamingLine line("$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n");
    ASSERT_FALSE(line.path().isEmpty());
    mapPort(1, line.path());
    CommType w(kq7_.app());
    search(w, "SearchAllQDL");
    // The line is stopped once the search has returned; `ranOut` then tells whether the scan ended
    // by itself or outlasted the supply of data.
    line.stop();
    EXPECT_FALSE(line.ranOut()) << "the scan waited for the line to fall silent";
    EXPECT_EQ(messages_.shown, QStringList{"No device found!"});
}

TEST_F(CommTypeTest, NoPortAvailable)
{
    // No port is mapped in this test, so the scan has nothing to open. Both messages are expected,
    // in this order.
    CommType w(kq7_.app());
    search(w, "SearchAllQDL");
    EXPECT_EQ(messages_.shown, (QStringList{"No Port Available!", "No device found!"}));
}

TEST_F(CommTypeTest, CancelEndsTheScanWithinOneTick)
{
    // ID 12 is outside the scanned range, so no find can end the scan before the cancel does.
    auto& line = sim_.serialLine(9600, sim_.device(kq7Model(), "12"));
    mapPort(1, QString::fromStdString(line.path()));
    CommType w(kq7_.app());
    int ticksAfterCancel = 0;
    bool cancelled = false;
    whenModal([&](QWidget* scanner) {
        auto* s = qobject_cast<SearchCom*>(scanner);
        ASSERT_TRUE(s);
        auto* timer = s->findChild<QTimer*>("StatusTimer");
        timer->setInterval(20);
        // `s` is captured by value because it is a local of the enclosing script, which has
        // returned by the time the ticks arrive. The counters are locals of the test body, which
        // stays blocked in `click` during the scan, so references to them remain valid. With `s`
        // as context object, the connection ends with the scanner.
        QObject::connect(timer, &QTimer::timeout, s, [&, s] {
            if (cancelled) {
                ++ticksAfterCancel;
            } else if (s->Step == 4 && s->idi == 3) {
                // Between two ticks, as an operator's click comes.
                QTimer::singleShot(0, s, [&, s] {
                    // Set before the click, so that the next timeout is already counted. The zero
                    // timer brings this code in from the event loop, after the handlers of the
                    // current tick have finished.
                    cancelled = true;
                    s->findChild<QPushButton*>("Cancel")->click();
                });
            }
        });
    });
    // Uses `click` directly, since `search` would register its own modal script and set the
    // interval to 1 ms.
    click(w, "SearchQDL");
    EXPECT_TRUE(cancelled);
    // One further tick is expected, the one on which the scan ends; a second would mean that it
    // went on probing.
    EXPECT_EQ(ticksAfterCancel, 1);
    EXPECT_EQ(messages_.shown, QStringList{"Device not found!  Please check wiring and power inputs"});
}

TEST_F(CommTypeTest, ExitEndsTheProgram)
{
    bool exited = false;
    // Puts a flag in place of the real exit step, so the test process survives and the request to
    // end can be checked.
    setProgramExitStep([&] { exited = true; });
    CommType w(kq7_.app());
    w.show();
    click(w, "Close");
    QApplication::processEvents();
    EXPECT_TRUE(exited);
    EXPECT_FALSE(w.isVisible());
}

TEST_F(CommTypeTest, Rs485ReachesTheMainScreenAndComesBack)
{
    auto& line = sim_.serialLine(19200, sim_.device(kq7Model(), "07"));
    mapPort(6, QString::fromStdString(line.path()));
    CommType w(kq7_.app());
    w.show();
    list(w, "combo")->setCurrentText("COM6");
    list(w, "baudCom")->setCurrentText("19200");
    list(w, "DeviceIDCombo")->setCurrentText("07");
    QString screenClass;
    bool linkUpOnScreen = false;
    whenModal([&](QWidget* launcher) {
        // The scripts are nested because the windows are: the one for the main screen must be in
        // place before "MainControl" is clicked, as that click blocks until the screen closes.
        // Class name and link state are read while the screen is up, and checked after everything
        // has closed.
        whenModal([&](QWidget* screen) {
            screenClass = screen->metaObject()->className();
            linkUpOnScreen = session_.LinkUp();
            screen->close();
        });
        launcher->findChild<QPushButton*>("MainControl")->click();
    });
    click(w, "Command25");
    EXPECT_EQ(screenClass, "kinovar::frmMain");
    EXPECT_TRUE(linkUpOnScreen) << messages_.shown.join("|").toStdString();
    const auto sent = sim_.transcript().commands();
    ASSERT_FALSE(sent.empty()) << sim_.transcript().dump();
    // The first command on the wire must be "DN", the same query the port scanner's probes use.
    EXPECT_EQ(sent.front(), "DN");
    // The launcher has closed; the start-up window is back.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(w.isVisible());
}
