// The USB device choice against the simulated USB bus: the list, the open,
// USBHandle.ini and the retry with a handle an earlier process left open;
// and the launcher.
#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>

#include "common/link/kinovarcom_api.h"
#include "kq7_test_support.h"
#include "commonui/commtype.h"
#include "commonui/frmselect.h"
#include "kq7panel/maincontrol.h"
#include "common/engines/session/devicesession.h"
#include "commonui/programend.h"
#include "sim/core/sim.h"

using namespace kinovar;
using namespace kinovar::sim;

namespace {

// Drives the USB device choice and the launcher against a simulated bus, with program exit
// replaced by a counter so that a test can run on past the end of the program. Devices have to be
// plugged in before frmSelect is built, because building it fills the list. A choice is a current
// row followed by OK; its effects are then read from the session, the bus's record of who holds a
// device, USBHandle.ini and the messages shown. Screens that open modally are handled by a
// callback set with whenModal before the click that opens them, since that click does not return
// until they close.
class FrmSelectTest : public test::DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        sim_.usb();  // the bus this process's USB layer reaches
        // The lambda keeps this fixture's address, so it must not be called once the fixture is
        // gone.
        setProgramExitStep([this] { ++exits_; });
    }

    // Returns the slot on the bus, which holder() takes to tell which handle has the device open.
    // Any model other than "KN7" gets the KQ7 profile.
    int plug(const char* model, const std::string& number, const std::string& product = {})
    {
        sim::ModelProfile profile = std::string(model) == "KN7" ? kn7Model() : kq7Model();
        return sim_.plugUsb(sim_.device(profile, number), product);
    }
    // Rows come back in list order, so comparing the result checks the order as well as the text.
    static QStringList entries(frmSelect& w)
    {
        QStringList out;
        auto* list = w.findChild<QListWidget*>("DeviceList");
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }
    // The row is a position in the list shown, not the device's index on the bus. With a KN7
    // plugged in between two KQ7s, row 1 is the device with Index=2.
    static void choose(frmSelect& w, int row) { w.findChild<QListWidget*>("DeviceList")->setCurrentRow(row); }
    // The launcher left open after a successful choice.
    static MainControl* launcher()
    {
        // Hidden windows are passed over, so a launcher that has been closed but not yet destroyed
        // counts as none.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* m = qobject_cast<MainControl*>(w); m && m->isVisible())
                return m;
        return nullptr;
    }
    // Runs the helper process that opens device `index` and leaves it open.
    QString openInOtherProcess(int index)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Laid over the inherited environment so that the helper opens the device on this test's
        // simulated bus; an entry of the same name is replaced.
        for (const auto& [k, v] : sim_.childEnvironment())
            env.insert(QString::fromStdString(k), QString::fromStdString(v));
        p.setProcessEnvironment(env);
        p.start(KQ7_USBOPEN_HELPER, {exeDir(), QString::number(index)});
        // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function that
        // returns void.
        EXPECT_TRUE(p.waitForFinished(10000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        // The helper prints the handle it got; the caller turns this text into a number.
        return QString::fromLatin1(p.readAllStandardOutput()).trimmed();
    }

    SimHarness sim_;
    int exits_ = 0;
};

}  // namespace

// The device at index 1 is a KN7 and is left out, yet the one after it still shows Index=2: the
// index is the place on the bus, not in the list. The product text matches in lower case too, and
// a "=" in it is kept.
TEST_F(FrmSelectTest, ListsOnlyKq7DevicesByTheirOwnNumbers)
{
    plug("KQ7", "01", "Kinovar KQ701 Motion Controller");
    plug("KN7", "02", "Kinovar KN702 Motion Controller");
    plug("KQ7", "03", "kinovar kq703 = lower case");
    frmSelect w(kq7_.app());
    EXPECT_EQ(w.windowTitle(), "Select Device");
    // No device has been chosen yet, so this 1 is not the result of an open.
    EXPECT_EQ(session_.UsbHandle, 1);
    EXPECT_TRUE(w.devicesFound());
    EXPECT_EQ(entries(w), (QStringList{"Kinovar KQ701 Motion Controller , Index=0",
                                       "kinovar kq703 = lower case , Index=2"}));
}

// A single listed device is not selected on its own. OK without a current row only shows the
// message: the window stays and the link stays down.
TEST_F(FrmSelectTest, OkWithoutChoiceAsksForOne)
{
    plug("KQ7", "01");
    frmSelect w(kq7_.app());
    w.show();
    w.findChild<QPushButton*>("cmdOK")->click();
    EXPECT_EQ(messages_.shown, QStringList{"Please select a Kinovar device first."});
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(session_.LinkUp());
}

TEST_F(FrmSelectTest, OpenRecordsTheHandleAndShowsTheLauncher)
{
    const int slot0 = plug("KQ7", "01");
    const int slot1 = plug("KQ7", "02", "Kinovar KQ702 = two");
    {
        // The block destroys the choice window first, so the checks below show that the link and
        // the launcher outlive it.
        frmSelect w(kq7_.app());
        choose(w, 0);
        w.cmdOK_Click();
    }
    EXPECT_TRUE(session_.LinkUp());
    EXPECT_EQ(session_.UsbDeviceIndex, 0);
    EXPECT_EQ(sim_.usb().holder(slot0), session_.UsbHandle);
    // One line per device: its index, a comma, the handle and CR LF. Handle 1001 for device 0
    // would give "0,1001".
    EXPECT_EQ(readFile("USBHandle.ini"), QByteArray("0,") + QByteArray::number(session_.UsbHandle) + "\r\n");
    ASSERT_TRUE(launcher());
    EXPECT_EQ(launcher()->windowTitle(), "Select Control");
    launcher()->close();
    QApplication::processEvents();

    // A later open of device 0 replaces its line; device 1 gets a new one
    // (its entry holds "=", the number still comes out right).
    KinovarComApi::instance().close(session_.UsbHandle);
    {
        frmSelect w(kq7_.app());
        choose(w, 0);
        w.cmdOK_Click();
    }
    // Kept because the next open overwrites UsbHandle, while the file check at the end needs both
    // handles.
    const int32_t second = session_.UsbHandle;
    {
        frmSelect w(kq7_.app());
        choose(w, 1);
        w.cmdOK_Click();
    }
    EXPECT_EQ(session_.UsbDeviceIndex, 1);
    EXPECT_EQ(sim_.usb().holder(slot1), session_.UsbHandle);
    EXPECT_EQ(readFile("USBHandle.ini"), QByteArray("0,") + QByteArray::number(second) + "\r\n1," +
                                             QByteArray::number(session_.UsbHandle) + "\r\n");
    EXPECT_TRUE(messages_.shown.isEmpty());
    EXPECT_EQ(exits_, 0);
}

TEST_F(FrmSelectTest, StaleHandleOfAnEarlierProcessIsClosedAndTheOpenRetried)
{
    // Makes the bus go on holding the device after the helper has ended; otherwise the open below
    // would succeed at once and no retry would happen.
    sim_.usb().keepClaimsOfEndedProcesses(true);
    const int slot = plug("KQ7", "01");
    // A malformed line in front must not disturb the retry.
    writeFile("USBHandle.ini", QByteArray("\x01\xff junk\r\n", 9));
    const QString stale = openInOtherProcess(0);
    ASSERT_FALSE(stale.isEmpty());
    EXPECT_EQ(sim_.usb().holder(slot), stale.toInt());  // held by a process that has ended
    // Drops the helper's own events, so the counts below belong to this one OK.
    sim_.transcript().clear();

    frmSelect w(kq7_.app());
    choose(w, 0);
    w.cmdOK_Click();
    EXPECT_TRUE(session_.LinkUp()) << messages_.shown.join("|").toStdString();
    EXPECT_NE(session_.UsbHandle, stale.toInt());
    EXPECT_EQ(sim_.usb().holder(slot), session_.UsbHandle);
    // One refused open, one close of the stale handle and one open that works: exactly one of each
    // means a single retry was enough.
    EXPECT_EQ(sim_.transcript().count(EventKind::OpenFailed), 1u) << sim_.transcript().dump();
    EXPECT_EQ(sim_.transcript().count(EventKind::Close), 1u);
    EXPECT_EQ(sim_.transcript().count(EventKind::Open), 1u);
    // The malformed line stays in front byte for byte. The length is given because of its raw
    // bytes: 9 for that line and 2 for "0,".
    EXPECT_EQ(readFile("USBHandle.ini"), QByteArray("\x01\xff junk\r\n0,", 11) +
                                             QByteArray::number(session_.UsbHandle) + "\r\n");
}

TEST_F(FrmSelectTest, FailedOpenEndsTheProgram)
{
    struct Case {
        const char* name;
        QByteArray handleFile;  // empty: no file
    } cases[] = {{"no handle file", {}}, {"no line for the device", "3,1001\r\n"}, {"junk", "\xff\xfe"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh bus for each case, so row 0 is the one device plugged in here.
        SimHarness sim;
        sim.usb();
        auto dev = sim.device(kq7Model(), "01");
        sim.plugUsb(dev);
        dev->addFault(test::fault(FaultKind::FailOpen, "", -1));
        // Removes what the case before left behind, so that "no handle file" really starts without
        // one.
        QFile::remove(exeFile("USBHandle.ini"));
        if (!c.handleFile.isEmpty())
            writeFile("USBHandle.ini", c.handleFile);
        messages_.shown.clear();
        // Without this the flag set by the case before would satisfy the programEnding() check.
        resetProgramEnd();
        frmSelect w(kq7_.app());
        choose(w, 0);
        w.cmdOK_Click();
        QApplication::processEvents();
        EXPECT_EQ(messages_.shown,
                  QStringList{"Error opening device. Application is aborting. Reset hardware and try again."});
        EXPECT_FALSE(session_.LinkUp());
        EXPECT_TRUE(programEnding());
        // A failed open must not touch the file. For the first case both sides are empty, as no
        // file was created.
        EXPECT_EQ(readFile("USBHandle.ini"), c.handleFile);
    }
}

TEST_F(FrmSelectTest, NoDeviceShowsTheLauncherThenEnds)
{
    plug("KN7", "01");
    QWidget owner;
    owner.show();
    bool launcherWasModal = false;
    // Set up before runUsbChoice, which shows the launcher modally and returns only after it is
    // closed.
    whenModal([&](QWidget* w) {
        launcherWasModal = qobject_cast<MainControl*>(w) != nullptr;
        if (w)
            w->findChild<QPushButton*>("Close")->click();
    });
    runUsbChoice(&owner, kq7_.app());
    QApplication::processEvents();
    EXPECT_EQ(messages_.shown, QStringList{"Error finding USB device. Aborting application."});
    EXPECT_TRUE(launcherWasModal);
    EXPECT_FALSE(session_.LinkUp());
    EXPECT_TRUE(programEnding());
    // The exit step ran once, not once for the message and again for the closed launcher.
    EXPECT_EQ(exits_, 1);
}

// Cancel ends the program even though a usable device is on the bus.
TEST_F(FrmSelectTest, CancelEndsTheProgram)
{
    plug("KQ7", "01");
    frmSelect w(kq7_.app());
    w.show();
    w.findChild<QPushButton*>("cmdCancel")->click();
    QApplication::processEvents();
    EXPECT_TRUE(programEnding());
    EXPECT_FALSE(w.isVisible());
}

// The object names do not tell the purpose: "Command1" is the DXF converter. findChild searches
// only below the window, so "MainControl" finds the button and not the launcher of the same name.
TEST_F(FrmSelectTest, LauncherButtons)
{
    MainControl m(session_);
    auto* dxf = m.findChild<QPushButton*>("Command1");
    EXPECT_EQ(dxf->text(), "DXF Converter");
    EXPECT_TRUE(dxf->isEnabled());
    auto* main = m.findChild<QPushButton*>("MainControl");
    EXPECT_EQ(main->text(), "Main Control Screen");
    EXPECT_TRUE(main->isEnabled());
    EXPECT_EQ(m.findChild<QPushButton*>("Close")->text(), "Exit");
}

TEST_F(FrmSelectTest, LauncherOpensTheMainScreenAndClosesAfterIt)
{
    // With the link down the main screen comes up without talking.
    session_.LinkType = DeviceSession::LinkUsb;
    session_.setLinkUp(false);
    MainControl m(session_);
    m.show();
    QString shownClass;
    whenModal([&](QWidget* screen) {
        shownClass = screen ? screen->metaObject()->className() : "";
        if (screen)
            screen->close();
    });
    // Returns only after the screen has closed, so shownClass is already set when it is checked.
    m.findChild<QPushButton*>("MainControl")->click();
    EXPECT_EQ(shownClass, "kinovar::frmMain");
    EXPECT_FALSE(m.isVisible());

    // The DXF screen likewise.
    MainControl again(session_);
    again.show();
    whenModal([&](QWidget* screen) {
        shownClass = screen ? screen->metaObject()->className() : "";
        if (screen)
            screen->close();
    });
    again.findChild<QPushButton*>("Command1")->click();
    EXPECT_EQ(shownClass, "kinovar::DXFConverter");
    EXPECT_FALSE(again.isVisible());
}

TEST_F(FrmSelectTest, UsbPathFromTheStartWindowToTheMainScreen)
{
    plug("KQ7", "01");
    CommType start(kq7_.app());
    start.show();
    whenModal([](QWidget* select) {
        // A failure here leaves only the lambda; the test body goes on and fails at its own
        // checks.
        ASSERT_TRUE(qobject_cast<frmSelect*>(select));
        choose(*static_cast<frmSelect*>(select), 0);
        select->findChild<QPushButton*>("cmdOK")->click();
    });
    start.findChild<QPushButton*>("Command1")->click();
    EXPECT_EQ(session_.LinkType, DeviceSession::LinkUsb);
    EXPECT_TRUE(session_.LinkUp());
    MainControl* m = launcher();
    ASSERT_TRUE(m);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);  // beside the start window

    QString screenClass;
    whenModal([&](QWidget* screen) {
        screenClass = screen->metaObject()->className();
        screen->close();
    });
    m->findChild<QPushButton*>("MainControl")->click();
    QApplication::processEvents();
    EXPECT_EQ(screenClass, "kinovar::frmMain");
    // Taken after the screen has closed, so it holds what was sent on the whole way from the start
    // window; only the first command is checked.
    const auto sent = sim_.transcript().commands();
    ASSERT_FALSE(sent.empty()) << sim_.transcript().dump();
    EXPECT_EQ(sent.front(), "ID");  // no "DN" check on USB: the product string said KQ7
    EXPECT_EQ(launcher(), nullptr);
    EXPECT_TRUE(messages_.shown.isEmpty()) << messages_.shown.join("|").toStdString();
}
