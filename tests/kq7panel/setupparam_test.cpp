// The parameter window against the simulated controller over RS-485 and
// USB: opened from the main screen's way (polling paused, the serial port
// handed over and given back), read at opening, Down to "STORE".
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSerialPort>

#include "common/link/kinovarcom_api.h"
#include "kq7_test_support.h"
#include "kq7panel/windows/setupparam.h"
#include "sim/core/sim.h"

using namespace kinovar;
using namespace kinovar::sim;

namespace {

// The window's session, linked to a simulated KQ7 over USB or RS-485 as
// usb() says.
class SetupParamCase : public test::DeviceTest {
protected:
    virtual bool usb() const = 0;
    void SetUp() override
    {
        DeviceTest::SetUp();
        device_ = sim_.device(kq7Model(1785), "05");
        device_->withState([](SimState& s) { s.params["POX"] = "9"; s.params["DB"] = "3"; });
        session_.ModelName = "KVR-KQ7-SA";
        session_.FirmwareVersion = 161;
        if (usb()) {
            sim_.plugUsb(device_);
            auto& api = KinovarComApi::instance();
            ASSERT_TRUE(api.load()) << api.loadError();
            int32_t handle = 1;
            ASSERT_NE(api.open(0, handle), 0);
            session_.LinkType = DeviceSession::LinkUsb;
            session_.UsbHandle = handle;
            session_.attachUsbLink();
        } else {
            line_ = &sim_.serialLine(38400, device_);
            mapPort(4, QString::fromStdString(line_->path()));
            session_.LinkType = DeviceSession::LinkRs485;
            session_.DeviceAddress = "05";
            session_.ComPort = 4;
            session_.BaudText = "38400";
            ASSERT_TRUE(session_.openSerialLink());
        }
        session_.setLinkUp(true);
    }

    SimHarness sim_;
    std::shared_ptr<SimDevice> device_;
    SimSerialLine* line_ = nullptr;
};

// The cases that hold on either link.
class SetupParamTest : public SetupParamCase, public ::testing::WithParamInterface<bool> {
protected:
    bool usb() const override { return GetParam(); }
};

// The cases of the USB link alone.
class SetupParamUsbTest : public SetupParamCase {
protected:
    bool usb() const override { return true; }
};

}  // namespace

TEST_P(SetupParamTest, OpensReadsStoresAndGivesTheLinkBack)
{
    bool mainPortClosedMeanwhile = false;
    bool pollingPausedMeanwhile = false;
    whenModal([&](QWidget* w) {
        auto* window = qobject_cast<SetupParam*>(w);
        ASSERT_NE(window, nullptr);
        pollingPausedMeanwhile = session_.PollingSuspended;
        mainPortClosedMeanwhile = usb() || !session_.serialPort()->isOpen();
        EXPECT_EQ(window->formLink().formPortOpen(), !usb());
        EXPECT_TRUE(w->findChild<QCheckBox*>("PolXHome")->isChecked());
        EXPECT_TRUE(w->findChild<QCheckBox*>("dir(0)")->isChecked());
        EXPECT_EQ(w->findChild<QComboBox*>("DeviceIDCombo")->currentText(), "05");
        EXPECT_EQ(w->findChild<QComboBox*>("baudCombo")->currentText(), "38400");
        w->findChild<QCheckBox*>("PolXHome")->setChecked(false);
        w->findChild<QPushButton*>("DownloadSAP")->click();
        w->findChild<QPushButton*>("Close")->click();
    });
    showSetupParam(session_, nullptr);
    EXPECT_TRUE(pollingPausedMeanwhile);
    EXPECT_TRUE(mainPortClosedMeanwhile);
    EXPECT_EQ(messages_.shown, QStringList{"Downloaded!"});
    EXPECT_EQ(device_->withState([](SimState& s) { return s.flash["POX"]; }), "8");
    // Polling and the main link are back.
    EXPECT_FALSE(session_.PollingSuspended);
    EXPECT_TRUE(session_.LinkUp());
    std::string reply;
    EXPECT_GE(session_.SendCommand(std::string("DN"), reply), 0);
    EXPECT_EQ(reply, "KQ705");
}

TEST_P(SetupParamTest, AnUnansweredReadEndsItAndUploadSaysSo)
{
    device_->addFault(SimFault::emptyReply("SLOAD"));
    whenModal([&](QWidget* w) {
        EXPECT_FALSE(session_.LinkUp());
        messages_.shown.clear();
        w->findChild<QPushButton*>("UploadSAP")->click();  // the link is down: no "Uploaded!"
        EXPECT_EQ(messages_.shown, QStringList{"Communication Error!"});
        w->findChild<QPushButton*>("Close")->click();
    });
    showSetupParam(session_, nullptr);
    EXPECT_FALSE(session_.LinkUp());
    EXPECT_FALSE(session_.PollingSuspended);
}

// Over USB a command holds at most 64 characters: a box whose command would
// be longer is named by its caption, nothing is sent and the link stays up.
TEST_F(SetupParamUsbTest, TooLongValueIsNamedAndTheLinkStaysUp)
{
    bool ran = false;
    whenModal([&](QWidget* w) {
        ran = true;
        messages_.shown.clear();
        sim_.transcript().clear();
        w->findChild<QLineEdit*>("maxSpeedX")->setText(QString(69, '0') + "1");  // a number, 70 characters
        w->findChild<QPushButton*>("DownloadSAP")->click();
        EXPECT_TRUE(sim_.transcript().commands().empty());
        EXPECT_EQ(messages_.shown.join('|').toStdString(),
                  "The value in \"Joystick Parameters: Max Spd, row 1\" is too long for one command to the "
                  "controller. Nothing was sent.");
        EXPECT_TRUE(session_.LinkUp());
        w->findChild<QPushButton*>("Close")->click();
    });
    showSetupParam(session_, nullptr);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(session_.LinkUp());
}

INSTANTIATE_TEST_SUITE_P(Links, SetupParamTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Usb" : "Rs485"; });

namespace {

// Answers the file dialogs with a given name.
class FileMessages : public test::RecordingMessages {
public:
    QString name;
    QString openFileName(QWidget*, const QString&, const QString&, const QString&) override { return name; }
    QString saveFileName(QWidget*, const QString&, const QString&, const QString&) override { return name; }
};

}  // namespace

TEST_P(SetupParamTest, SaveAndOpenParameterFiles)
{
    FileMessages files;
    setMessageService(&files);
    const QString path = exeFile("axes");
    whenModal([&](QWidget* w) {
        auto* window = qobject_cast<SetupParam*>(w);
        auto* home = w->findChild<QCheckBox*>("PolXHome");
        auto* dir = w->findChild<QCheckBox*>("dir(0)");
        auto* baud = w->findChild<QComboBox*>("baudCombo");
        files.name = path;
        w->findChild<QPushButton*>("SaveParameters")->click();
        EXPECT_EQ(files.shown, QStringList{"Save Parameters to file done!"});

        // Change the window, then open the file again: it comes back whole.
        home->setChecked(false);
        dir->setChecked(false);
        baud->setCurrentText("9600");
        w->findChild<QPushButton*>("OpenParameters")->click();
        EXPECT_TRUE(home->isChecked());
        EXPECT_TRUE(dir->isChecked());
        EXPECT_EQ(baud->currentText(), "38400");

        // A wrong line changes nothing and is named; a missing file is told.
        QByteArray bytes = readFile("axes");
        bytes.replace("\r\n 9 \r\n", "\r\n 9x\r\n");  // line 13, the X polarity word
        writeFile("bad.par", bytes);
        home->setChecked(false);
        files.shown.clear();
        files.name = exeFile("bad.par");
        w->findChild<QPushButton*>("OpenParameters")->click();
        EXPECT_EQ(files.shown, QStringList{"Line 13 of the parameter file " + files.name +
                                           " is wrong; nothing was changed."});
        EXPECT_FALSE(home->isChecked());
        files.shown.clear();
        files.name = exeFile("none.par");
        w->findChild<QPushButton*>("OpenParameters")->click();
        EXPECT_EQ(files.shown, QStringList{"File " + files.name + " does not exist!"});
        window->Close_Click();
    });
    showSetupParam(session_, nullptr);
    const QByteArray saved = readFile("axes");
    EXPECT_EQ(saved.count("\r\n"), 103);
    EXPECT_TRUE(saved.startsWith("05\r\n"));
    setMessageService(&messages_);
}
