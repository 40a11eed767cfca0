// The parameter window of both editions over RS-485 and USB, opened from
// the main screen's "Setup": the read on opening, the S-curve box sending at
// once, Down, Store after its question, Save and Open of the 43-line file
// (Open sends nothing), Upload; the main screen polls on afterwards.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <algorithm>

#include "common/params/parfile.h"
#include "lq7_fixture.h"

using namespace kinovar;
using namespace kinovar::sim;
using namespace kinovar::test;

namespace {

using Commands = std::vector<std::string>;

class SetupWindow : public TwoAxisScreenTest {};

INSTANTIATE_TEST_SUITE_P(Editions, SetupWindow, ::testing::ValuesIn(kTwoAxisCases),
                         [](const auto& info) { return std::string(info.param.name); });

template <class T>
T* in(QWidget* w, const char* name)
{
    T* c = w->findChild<T*>(QString::fromLatin1(name));
    EXPECT_TRUE(c) << name;
    return c;
}

}  // namespace

TEST_P(SetupWindow, ReadsWritesStoresAndFilesTheParameters)
{
    plug(120);
    device_->withState([](SimState& s) {
        s.params["POLX"] = "16099";
        s.params["JV1"] = "77";
        s.params["SLOAD"] = "1";
    });
    open();
    const QString par = dir_.path() + "/setup.par";
    bool ran = false;
    whenModal([&](QWidget* w) {
        ran = true;
        EXPECT_EQ(w->objectName(), "SetupParam");
        EXPECT_EQ(w->windowTitle(), "Setup Parameters");
        const Commands read = sentByUs();
        ASSERT_GE(read.size(), 4u);
        EXPECT_EQ(Commands(read.begin(), read.begin() + 4), (Commands{"DOBOOT", "EOBOOT", "IERR", "HCAX"}));
        EXPECT_EQ(read.back(), "POLY");
        EXPECT_EQ(in<QLineEdit>(w, "JoyMaxSpdX")->text(), "77");
        EXPECT_EQ(in<QComboBox>(w, "Encoder")->currentText(), "4X");
        EXPECT_EQ(in<QComboBox>(w, "DeviceName")->currentText(), "05");
        EXPECT_TRUE(in<QCheckBox>(w, "Sload")->isChecked());
        // "Auto Run 1" exists from firmware 115 in LF3Panel, 122 in LQ7Panel.
        EXPECT_EQ(in<QCheckBox>(w, "Sload1")->isEnabled(), edition().params.autoRunWordReadFrom <= 120);

        // The S-curve box sends its command as soon as the operator clicks it.
        restart();
        in<QCheckBox>(w, "scvy")->click();
        EXPECT_EQ(sentByUs(), Commands{"SCVY=1"});

        // Down writes every parameter; nothing is stored in flash.
        restart();
        in<QLineEdit>(w, "JoyMaxSpdX")->setText("88");
        in<QPushButton>(w, "DownloadSAP")->click();
        EXPECT_EQ(shown(), "Downloaded!");
        EXPECT_EQ(sentByUs().front(), "SLOAD= 1");
        EXPECT_EQ(device_->withState([](SimState& s) { return s.params["JV1"] + "/" + s.params["SCVY"]; }), "88/1");
        EXPECT_TRUE(device_->withState([](SimState& s) { return s.flash.empty(); }));

        // Store asks first; Cancel sends nothing, OK stores.
        restart();
        messages_.answers = {Answer::Cancel, Answer::Ok};
        in<QPushButton>(w, "StoreFlash")->click();
        EXPECT_TRUE(sentByUs().empty());
        in<QPushButton>(w, "StoreFlash")->click();
        EXPECT_EQ(sentByUs(), Commands{"STORE"});
        EXPECT_EQ(messages_.shown.value(0), "Store Data to Flash?");
        EXPECT_EQ(device_->withState([](SimState& s) { return s.flash["JV1"]; }), "88");

        // Save, change, Open: the file puts the window back, silently.
        restart();
        messages_.files = {par, par};
        in<QPushButton>(w, "SaveParameters")->click();
        EXPECT_EQ(shown(), "Save Parameters to file done!");
        std::vector<std::string> lines;
        ASSERT_TRUE(readParFile(par, lines));
        ASSERT_EQ(lines.size(), 43u);
        EXPECT_EQ(lines[0], "16099");
        EXPECT_EQ(lines[4], "05");
        EXPECT_EQ(lines[28], "88");
        in<QLineEdit>(w, "JoyMaxSpdX")->setText("1");
        in<QCheckBox>(w, "scvy")->setChecked(false);
        restart();
        in<QPushButton>(w, "OpenParameters")->click();
        EXPECT_EQ(in<QLineEdit>(w, "JoyMaxSpdX")->text(), "88");
        EXPECT_TRUE(in<QCheckBox>(w, "scvy")->isChecked());
        EXPECT_TRUE(sentByUs().empty()) << "opening a file sends nothing";
        EXPECT_EQ(shown(), "");
        const std::string model = edition().modelName;
        EXPECT_EQ(messages_.titles.join('|').toStdString(),
                  "Store To Flash|Store To Flash|Save " + model + " Parameters As|Open " + model + " Parameter File");

        // Upload reads everything again.
        restart();
        in<QPushButton>(w, "UploadSAP")->click();
        EXPECT_EQ(shown(), "Uploaded!");
        EXPECT_EQ(in<QLineEdit>(w, "JoyMaxSpdX")->text(), "88");
        in<QPushButton>(w, "Close")->click();
    });
    click("Setup");
    EXPECT_TRUE(ran);

    // The main screen polls on.
    restart();
    screen_->Timer1_Timer();
    EXPECT_EQ(sentByUs().size(), 21u);
    EXPECT_TRUE(screen_->PanelLinkUp());
}

// A lost reply is never success: Down stops at it and its message names the
// lost command and every command not sent after it (never "Downloaded!",
// never the lost one alone); Upload stops at a lost reply, examined or not,
// and leaves the boxes it did not reach as they were (never "Uploaded!").
// With the link down, Down and Upload send nothing and say so.
TEST_P(SetupWindow, LostReplyEndsDownAndUploadAndIsNeverSuccess)
{
    plug(120);
    device_->withState([](SimState& s) { s.params["JV1"] = "77"; });
    open();
    bool ran = false;
    whenModal([&](QWidget* w) {
        ran = true;
        restart();
        device_->addFault(SimFault::silence("SCVX="));
        in<QPushButton>(w, "DownloadSAP")->click();
        const Commands sent = sentByUs();
        ASSERT_FALSE(sent.empty());
        EXPECT_TRUE(sent.back().starts_with("SCVX=")) << sent.back();
        ASSERT_FALSE(messages_.shown.isEmpty());
        const std::string told = messages_.shown.back().toStdString();
        EXPECT_TRUE(told.starts_with("Not every parameter was written:\r\nNo Reply to Command: SCVX=")) << told;
        EXPECT_NE(told.find("Down stopped there; not sent: SCVX, SCVY, SCVY="), std::string::npos) << told;
        EXPECT_NE(told.find(", JV1=77, "), std::string::npos) << told;
        EXPECT_NE(told.find(", POLY="), std::string::npos) << told;
        EXPECT_FALSE(messages_.shown.contains("Downloaded!"));
        EXPECT_FALSE(session().LinkUp());

        // The link is down: nothing is sent, and the window says so.
        restart();
        in<QPushButton>(w, "DownloadSAP")->click();
        in<QPushButton>(w, "UploadSAP")->click();
        EXPECT_TRUE(sentByUs().empty());
        EXPECT_EQ(shown(), "The controller is not connected. Nothing was sent.|"
                           "The controller is not connected. Nothing was sent.");
        in<QPushButton>(w, "Close")->click();
    });
    click("Setup");
    EXPECT_TRUE(ran);
}

TEST_P(SetupWindow, LostUnexaminedReadEndsUpload)
{
    plug(120);
    device_->withState([](SimState& s) { s.params["JV1"] = "77"; });
    open();
    bool ran = false;
    whenModal([&](QWidget* w) {
        ran = true;
        restart();
        const QString hcax = in<QLineEdit>(w, "HCAX")->text();
        device_->withState([](SimState& s) {
            s.params["JV1"] = "99";
            s.params["HCAX"] = "55";
        });
        device_->addFault(SimFault::silence("EOBOOT"));
        in<QPushButton>(w, "UploadSAP")->click();
        EXPECT_EQ(sentByUs(), (Commands{"DOBOOT", "EOBOOT"}));
        ASSERT_FALSE(messages_.shown.isEmpty());
        EXPECT_EQ(messages_.shown.back(), "Communication Error!");
        EXPECT_FALSE(messages_.shown.contains("Uploaded!"));
        EXPECT_EQ(in<QLineEdit>(w, "HCAX")->text(), hcax);
        EXPECT_EQ(in<QLineEdit>(w, "JoyMaxSpdX")->text(), "77");
        in<QPushButton>(w, "Close")->click();
    });
    click("Setup");
    EXPECT_TRUE(ran);
}

// LF3Panel at firmware 113: the opening gates, the boot boxes showing "0",
// the global homing pair enabled with "Text1", "SLOAD" read first.
class Lf3OldFirmware : public TwoAxisScreenTest {};
INSTANTIATE_TEST_SUITE_P(Editions, Lf3OldFirmware, ::testing::Values(kTwoAxisCases[3]),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(Lf3OldFirmware, GatesOnOpening)
{
    plug(113);
    open();
    bool ran = false;
    whenModal([&](QWidget* w) {
        ran = true;
        EXPECT_EQ(sentByUs().front(), "SLOAD");
        for (const char* name : {"EOPOL", "DOPOL", "DIPOL", "SAErrPolHigh", "DOBOOT", "EOBOOT", "ignore", "LCAX",
                                 "HCAY", "RZ", "EnaDec", "Sload1"})
            EXPECT_FALSE(in<QWidget>(w, name)->isEnabled()) << name;
        EXPECT_EQ(in<QLineEdit>(w, "DOBOOT")->text(), "0");
        EXPECT_EQ(in<QLineEdit>(w, "LCAX")->text(), "0");
        EXPECT_TRUE(in<QLineEdit>(w, "LCA")->isEnabled());
        EXPECT_EQ(in<QLineEdit>(w, "HCA")->text(), "Text1");
        EXPECT_EQ(in<QComboBox>(w, "DeviceName")->currentText(), "05");
        in<QPushButton>(w, "Close")->click();
    });
    click("Setup");
    EXPECT_TRUE(ran);
}

// With no controller found (firmware 0, link down) every gate before the
// first read that would go out still applies; the link carries nothing, so
// the read stops there with one message.
class Lf3NoController : public TwoAxisScreenTest {};
INSTANTIATE_TEST_SUITE_P(Editions, Lf3NoController, ::testing::Values(kTwoAxisCases[2]),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(Lf3NoController, GatesApplyAndTheFailureIsToldOnce)
{
    plug();
    open();
    session().setLinkUp(false);
    session().FirmwareVersion = 0;
    bool ran = false;
    whenModal([&](QWidget* w) {
        ran = true;
        for (const char* name : {"SAErrPolHigh", "DOBOOT", "LCAX", "RZ", "Sload1"})
            EXPECT_FALSE(in<QWidget>(w, name)->isEnabled()) << name;
        EXPECT_EQ(in<QLineEdit>(w, "EOBOOT")->text(), "0");
        EXPECT_EQ(shown(), "Communication Error!");
        // Nothing of the read went out (a start-up exchange that a loaded
        // machine let the simulator log late may still be there).
        const auto sent = sentByUs();
        EXPECT_EQ(std::count(sent.begin(), sent.end(), "SLOAD"), 0);
        in<QPushButton>(w, "Close")->click();
    });
    click("Setup");
    EXPECT_TRUE(ran);
}

// Over USB a command holds at most 64 characters: a box whose command would
// be longer is named by its caption and nothing is sent; the link stays up,
// so the main screen polls on and the window's other buttons still work.
class SetupWindowUsb : public TwoAxisScreenTest {};
INSTANTIATE_TEST_SUITE_P(Editions, SetupWindowUsb, ::testing::Values(kTwoAxisCases[1], kTwoAxisCases[3]),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(SetupWindowUsb, TooLongValueIsRefusedAndTheLinkStaysUp)
{
    plug(120);
    open();
    const QString tooLong = QString(69, '0') + "1";  // a number, 70 characters
    const std::pair<const char*, const char*> boxes[] = {
        {"LCA", "Homing Parameters: LCA Global"},
        {"JoyMaxSpdX", "Joystick Parameters: Max Spd X"},
    };
    for (const auto& [box, caption] : boxes) {
        SCOPED_TRACE(box);
        bool ran = false;
        whenModal([&](QWidget* w) {
            ran = true;
            restart();
            in<QLineEdit>(w, box)->setText(tooLong);
            in<QPushButton>(w, "DownloadSAP")->click();
            EXPECT_TRUE(sentByUs().empty());
            EXPECT_EQ(shown(), std::string("The value in \"") + caption +
                                   "\" is too long for one command to the controller. Nothing was sent.");
            restart();
            in<QPushButton>(w, "UploadSAP")->click();
            EXPECT_EQ(shown(), "Uploaded!");
            in<QPushButton>(w, "Close")->click();
        });
        click("Setup");
        EXPECT_TRUE(ran);
        EXPECT_TRUE(session().LinkUp());
        restart();
        screen_->Timer1_Timer();
        EXPECT_EQ(sentByUs().size(), 21u);
        EXPECT_TRUE(screen_->PanelLinkUp());
    }
}
