// KN7Panel's parameter window against the simulated KN7 over TCP: the
// read (its query list and how replies fill the controls), Down (its
// command list, the polarity words' hidden bits, the IP address rules, the
// stop at a refusal), Store, the firmware gates, and the parameter file.
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include "common/params/parfile.h"
#include "kn7_fixture.h"
#include "kn7panel/form1.h"
#include "kn7panel/kn7params.h"
#include "kn7panel/setupparam.h"

using namespace kinovar;
using namespace kinovar::kn7;
using namespace kinovar::sim;
using Commands = std::vector<std::string>;

namespace {

// Drives the parameter window through its controls and compares the exact commands that reach the
// simulated controller, the messages shown and the file written. Each test opens the main screen
// first, since that brings up the link, and then the window, whose constructor reads the
// parameters into the controls. Down, Store, Save and Open then work from those controls. The log
// of sent commands and the list of messages are shared by all steps of a test, so they are cleared
// before a step that is to be judged alone.
class Kn7Params : public test::Kn7Case {
protected:
    // The window and the screen both work on the application's session, so they go before the base
    // class takes its part down, in the reverse of the order they were opened.
    void TearDown() override
    {
        window_.reset();
        screen_.reset();
        Kn7Case::TearDown();
    }
    // The main screen loaded (the link open), then the window opened.
    SetupParam& open(int firmware = 230, std::function<void(SimState&)> preset = {})
    {
        plug(firmware);
        if (preset)
            device_->withState(preset);
        screen_ = std::make_unique<Form1>(app_);
        // The screen's timer would otherwise mix its own polling commands into the log that the
        // tests compare word for word.
        screen_->StopPolling();
        clearSent();
        messages_.shown.clear();
        // Constructing the window performs the read. Both logs are cleared just before, so
        // afterwards they hold only the queries and complaints of that read.
        window_ = std::make_unique<SetupParam>(app_.session());
        return *window_;
    }
    template <typename T>
    T* child(const std::string& name)
    {
        // The name must exist: a miss is recorded as a failure, but the null pointer is still
        // handed back to the caller.
        T* w = window_->findChild<T*>(QString::fromStdString(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    bool checked(const std::string& name) { return child<QCheckBox>(name)->isChecked(); }
    void click(const char* name) { child<QPushButton>(name)->click(); }
    std::string shown() const { return messages_.shown.join("|").toStdString(); }
    std::string param(const std::string& name)
    {
        // Looks at what the controller holds, not at what the window shows. The count comes first
        // because indexing a missing name would add an empty entry to the simulated state.
        return device_->withState([&](SimState& s) { return s.params.count(name) ? s.params[name] : "<none>"; });
    }

    std::unique_ptr<Form1> screen_;
    std::unique_ptr<SetupParam> window_;
};

Commands expectedReadQueries()
{
    // The order matters, as the result is compared with the log as a whole. Axis parameters run
    // through all four axes before the next parameter starts: POX, POY, POZ, POU, then SCVX. The
    // total is 4 single queries, 7 x 4 axis ones, 4 x 4 sync ones and 7 more single ones, which
    // makes 55.
    Commands q = {"IP", "IACC", "IERR", "SLOAD"};
    for (const char* p : {"PO", "SCV", "SLR", "SLT", "SLA", "SLE", "SL"})
        for (const char* a : {"X", "Y", "Z", "U"})
            q.push_back(std::string(p) + a);
    for (const char* s : {"C", "P", "T", "S"})
        for (const char* a : {"X", "Y", "Z", "U"})
            q.push_back(std::string("SYN") + a + s);
    for (const char* p : {"DOP", "DIP", "EOP", "SAP", "DOBOOT", "EOBOOT", "EDEC"})
        q.push_back(p);
    return q;
}

TEST_F(Kn7Params, ReadSendsEveryQueryAndFillsTheControls)
{
    open(230, [](SimState& s) {
        s.params["POX"] = "4";
        s.params["POY"] = "15";
        s.params["SLOAD"] = "9";
        s.params["EOP"] = "5";
        s.params["SLRZ"] = "2.5";
        s.params["SYNXC"] = "2";
        s.params["SYNYC"] = "4";
        s.values["sync.X"] = "2";
        s.values["ip"] = "10.0.0.7";
    });
    const Commands q = expectedReadQueries();
    ASSERT_EQ(q.size(), 55u);
    EXPECT_EQ(sent(), q);
    EXPECT_TRUE(messages_.shown.isEmpty()) << shown();
    EXPECT_TRUE(checked("LimitPol"));
    EXPECT_FALSE(checked("PolHome(0)"));
    EXPECT_TRUE(checked("PolHome(1)") && checked("PolAlarm(1)") && checked("dir(1)"));
    // SLOAD is a bit mask with one box per bit: 9 is 1 + 8, so boxes 0 and 3 are set. EOP works
    // the same way, where 5 is 1 + 4 and sets boxes 0 and 2.
    EXPECT_TRUE(checked("Sload(0)") && checked("Sload(3)") && !checked("Sload(1)"));
    EXPECT_TRUE(checked("EOPOL(0)") && checked("EOPOL(2)") && !checked("EOPOL(1)"));
    EXPECT_EQ(child<QLineEdit>("HDTR(2)")->text(), "2.5");
    EXPECT_EQ(child<QComboBox>("SSel(0)")->currentText(), ">");
    EXPECT_EQ(child<QComboBox>("SSel(1)")->currentText(), "=") << "an unknown code leaves the list";
    EXPECT_TRUE(checked("SyncEnable(0)")) << "a triggered sync output stays enabled";
    EXPECT_EQ(child<QLineEdit>("IPAddr")->text(), "10.0.0.7");
    EXPECT_TRUE(child<QCheckBox>("EOPOL(3)")->isEnabled());
}

TEST_F(Kn7Params, FirmwareGatesDisableAndIgnoreButStillQuery)
{
    open(217, [](SimState& s) {
        s.params["SLOAD"] = "15";
        s.params["DOP"] = "1";
    });
    EXPECT_EQ(sent(), expectedReadQueries());
    // Looked up as plain widgets because the list mixes check boxes with line edits such as
    // EOBOOT.
    for (const char* off : {"DOPOL", "DIP", "SAPOL", "edec", "DOBOOT", "EOBOOT", "Sload(1)", "EOPOL(0)", "EOPOL(3)"})
        EXPECT_FALSE(window_->findChild<QWidget*>(off)->isEnabled()) << off;
    EXPECT_TRUE(checked("Sload(0)"));
    EXPECT_FALSE(checked("Sload(1)")) << "bits 2, 4, 8 of SLOAD unused below 218";
    EXPECT_FALSE(checked("DOPOL"));

    // Down below 218: 48 commands less "IP=" (the address read is unchanged)
    // and the four polarity reads; SLOAD still carries every box.
    child<QCheckBox>("Sload(2)")->setChecked(true);
    clearSent();
    click("DownloadSAP");
    EXPECT_EQ(shown(), "Downloaded!");
    const Commands c = sent();
    EXPECT_EQ(c.size(), 48u - 1u + 4u);
    EXPECT_EQ(c.front(), "SLOAD=5");
    for (const auto& cmd : c)
        EXPECT_FALSE(cmd.starts_with("DOP") || cmd.starts_with("EDEC")) << cmd;
}

TEST_F(Kn7Params, DownWritesEveryParameterAndKeepsHiddenPolarityBits)
{
    open(230, [](SimState& s) {
        s.params["POY"] = "20";  // bit 4 and bit 16: not shown for Y
        s.values["ip"] = "10.0.0.7";
    });
    child<QCheckBox>("PolHome(0)")->setChecked(true);
    child<QCheckBox>("LimitPol")->setChecked(true);
    child<QCheckBox>("dir(0)")->setChecked(true);
    child<QCheckBox>("DOPOL")->setChecked(true);
    child<QCheckBox>("DIP")->setChecked(true);
    child<QCheckBox>("ignore")->setCheckState(Qt::PartiallyChecked);
    child<QCheckBox>("PolAlarm(1)")->setChecked(true);
    child<QLineEdit>("SyncPos(3)")->setText("-250");
    clearSent();
    click("DownloadSAP");
    EXPECT_EQ(shown(), "Downloaded!");
    const Commands c = sent();
    // A full Down is 55 writes. The unchanged address takes one away, and reading back each of the
    // four polarity words adds four, so 58 commands go out.
    EXPECT_EQ(c.size(), 55u + 4u - 1u) << "no IP= for the address read";
    const Commands head(c.begin(), c.begin() + 10);
    // The texts are compared exactly, so the space in "DOP= 1" is part of the command, while DIP
    // is sent without one.
    EXPECT_EQ(head, (Commands{"SLOAD=0", "IERR=1", "DOP= 1", "DIP=1", "EOP=0", "SAP=0", "IACC=0", "DOBOOT=0",
                              "EOBOOT=0", "EDEC=0"}));
    // Each polarity word is read just before it is written, so that bits without a box can be
    // merged back in. For X, the limit box gives 4 and the home and direction boxes give 1 and 8,
    // together 13. For Y, the controller held 20 and the alarm box adds 2, which gives 22. Unlike
    // the read, Down finishes one axis before the next, so SCVX follows POX directly.
    EXPECT_EQ(Commands(c.begin() + 10, c.begin() + 13), (Commands{"POX", "POX=13", "SCVX=0"}));
    EXPECT_EQ(param("POX"), "13");
    EXPECT_EQ(param("POY"), "22") << "bits 4 and 16 kept, alarm set";
    EXPECT_EQ(c.back(), "SYNUF");
    EXPECT_EQ(param("SYNUP"), "-250");

    // A refusal stops Down at once, without "Downloaded!".
    messages_.shown.clear();
    // IACC=0 is the seventh command, so the six before it have already gone out when Down stops.
    // There is no rollback to look for, only that DOBOOT and the rest never follow.
    device_->addFault(SimFault::refusal("IACC=0", "?IACC"));
    clearSent();
    click("DownloadSAP");
    EXPECT_EQ(sent().back(), "IACC=0");
    EXPECT_EQ(shown().find("Downloaded!"), std::string::npos) << shown();
}

// A box Down cannot send is named by its caption and nothing is sent: a
// value that is not a number, or one whose command is longer than the link
// carries. The link stays up and the main screen polls on.
TEST_F(Kn7Params, UnsendableBoxIsNamedAndNothingIsSent)
{
    open();
    // The long value is numerically just 1, so only its length rules it out: "SLRX=" and 70 digits
    // make 75 characters, and the link carries 64.
    const std::pair<QString, std::string> cases[] = {
        {QString(69, '0') + "1", "The value in \"Holdtrue Parameters: Factor, row 1\" is too long for one command to "
                                 "the controller. Nothing was sent."},
        {"1x", "The value \"1x\" in \"Holdtrue Parameters: Factor, row 1\" is not valid. Nothing was sent."},
    };
    for (const auto& [value, message] : cases) {
        SCOPED_TRACE(message);
        messages_.shown.clear();
        child<QLineEdit>("HDTR(0)")->setText(value);
        clearSent();
        click("DownloadSAP");
        EXPECT_TRUE(sent().empty());
        EXPECT_EQ(shown(), message);
    }
    EXPECT_TRUE(app_.session().LinkUp());
    // Polling was stopped when the window was opened, so one tick is run by hand. The log was
    // empty until here, so it shows that tick alone.
    screen_->Timer1_Timer();
    EXPECT_EQ(sent(), (Commands{"PP", "PE", "PS", "MST", "SLSX", "SLSY", "SLSZ", "SLSU"}));
}

TEST_F(Kn7Params, IpAddressGoesOnlyValidChangedAndConfirmed)
{
    open(230, [](SimState& s) { s.values["ip"] = "10.0.0.7"; });
    auto* ip = child<QLineEdit>("IPAddr");

    // An empty address counts as invalid, not as "leave it unchanged", and it holds back all the
    // other parameters too.
    ip->setText("");
    clearSent();
    click("DownloadSAP");
    EXPECT_NE(shown().find("is not valid"), std::string::npos) << shown();
    EXPECT_TRUE(sent().empty());

    ip->setText("10.0.0.9");
    messages_.shown.clear();
    messages_.answers = {Answer::No};
    click("DownloadSAP");
    EXPECT_EQ(ip->text(), "10.0.0.7") << "refused: back to the address read";
    for (const auto& cmd : sent())
        EXPECT_FALSE(cmd.starts_with("IP=")) << cmd;

    // The address has to be typed again, because the refusal put the old one back and an unchanged
    // address is not sent.
    ip->setText("10.0.0.9");
    messages_.answers = {Answer::Yes};
    clearSent();
    click("DownloadSAP");
    const Commands c = sent();
    EXPECT_NE(std::find(c.begin(), c.end(), "IP=10.0.0.9"), c.end());
}

TEST_F(Kn7Params, StoreAndTheRefusalsWithoutAReadOrALink)
{
    open(230);
    clearSent();
    click("StoreFlash");
    EXPECT_EQ(sent(), Commands{"STORE"});
    EXPECT_EQ(shown(), "Flash written!");
    messages_.shown.clear();
    // The controller does answer here, but "ok" is not a reply that Store accepts as success.
    device_->addFault(SimFault::refusal("STORE", "ok"));
    click("StoreFlash");
    EXPECT_EQ(shown(), "Error setting flash!");

    // A read that could not use a reply: Down and Store refuse.
    window_.reset();
    // Changing the simulated value does nothing to a window already open, so the old one is
    // dropped first and a new one built to read the bad reply.
    device_->withState([](SimState& s) { s.params["IACC"] = "x"; });
    window_ = std::make_unique<SetupParam>(app_.session());
    EXPECT_NE(shown().find("IACC"), std::string::npos) << shown();
    messages_.shown.clear();
    clearSent();
    click("DownloadSAP");
    click("StoreFlash");
    EXPECT_TRUE(sent().empty());
    // One message for each of the two buttons. The flaw in the read stays with the window, so a
    // second click is refused just like the first.
    EXPECT_EQ(messages_.shown.size(), 2);

    // No link: nothing read, nothing gated, Down refused.
    window_.reset();
    // The flag is cleared before the window is built, since the constructor is what decides
    // whether to read.
    app_.session().setLinkUp(false);
    clearSent();
    messages_.shown.clear();
    window_ = std::make_unique<SetupParam>(app_.session());
    EXPECT_TRUE(sent().empty());
    EXPECT_TRUE(child<QCheckBox>("EOPOL(3)")->isEnabled());
    click("DownloadSAP");
    EXPECT_EQ(shown(), "The controller is not connected. Nothing was sent.");
}

TEST_F(Kn7Params, SaveAndOpenRoundTripTheLayout)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("setup.par");
    open(219, [](SimState& s) {
        s.params["POX"] = "13";
        s.params["SLOAD"] = "3";
        s.params["SYNZC"] = "3";
        s.params["SLAU"] = "7";
    });
    child<QCheckBox>("DIP")->setChecked(true);
    // An empty box must still take up its line in the file. The layout goes by position, so a
    // dropped line would shift every value after it.
    child<QLineEdit>("EOBOOT")->setText("");
    messages_.files = {path};
    click("SaveParameters");
    EXPECT_EQ(shown(), "Save Parameters to file done!");
    EXPECT_EQ(messages_.titles.back(), "Save Setup Parameters As");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const std::string bytes = f.readAll().toStdString();
    const auto lines = splitParText(bytes);
    ASSERT_EQ(lines.size(), 57u);
    EXPECT_EQ(lines[3], "");           // EOBOOT
    // Numbers worked out from boxes or lists are written with a space on each side, while text
    // boxes go out as typed, like the bare 7 below. Indexes count from 0, so this is the twelfth
    // line.
    EXPECT_EQ(lines[11], " 3 ");       // auto-run mask
    EXPECT_EQ(lines[12], " 13 ");      // X polarity word
    EXPECT_EQ(lines[31], "7");         // HDTA(3)
    EXPECT_EQ(lines[48], " 3 ");       // Z condition "<"
    EXPECT_EQ(lines[56], server_->address());  // the address the controller reports
    f.close();
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("x\r\n");  // a 58th line, which is not read
    f.close();

    // Changed controls come back from the file; DIP is not in it.
    window_.reset();
    // The new window reads the controller again and would show the saved values anyway. The limit
    // box, HDTA(3) and the Z condition are therefore changed first, so that their return can only
    // come from the file.
    window_ = std::make_unique<SetupParam>(app_.session());
    child<QCheckBox>("LimitPol")->setChecked(false);
    child<QLineEdit>("HDTA(3)")->setText("1");
    child<QComboBox>("SSel(2)")->setCurrentText("=");
    child<QCheckBox>("DIP")->setChecked(true);
    messages_.files = {path};
    messages_.shown.clear();
    click("OpenParameters");
    EXPECT_TRUE(messages_.shown.isEmpty()) << shown();
    EXPECT_EQ(messages_.titles.back(), "Open KVR-KN7-SA Parameter File");
    EXPECT_TRUE(checked("LimitPol") && checked("PolHome(0)") && checked("dir(0)"));
    EXPECT_EQ(child<QLineEdit>("HDTA(3)")->text(), "7");
    EXPECT_EQ(child<QComboBox>("SSel(2)")->currentText(), "<");
    EXPECT_EQ(child<QLineEdit>("EOBOOT")->text(), "");
    EXPECT_TRUE(checked("DIP"));
}

}  // namespace
