// KN7Panel's main screen driven headless against the simulated KN7 over
// TCP: start-up and firmware gates, one round of the status poll painted,
// hand motion and output switches, and a dead link.
#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include <QTimer>

#include "common/protocol/modelgates.h"
#include "commonui/lamp.h"
#include "kn7_fixture.h"
#include "kn7panel/form1.h"

using namespace kinovar;
using namespace kinovar::kn7;
using namespace kinovar::sim;
using Commands = std::vector<std::string>;

namespace {

// Drives the real screen through its widgets, found by object name, and compares the commands the
// simulated controller received and the messages shown with what each action should give. A test
// normally calls plug() to choose the firmware, load() to build the screen and clicked() for each
// button. What a step leaves behind (ticked axes, shown messages, faults) carries over to the next
// step until the test clears it.
class Kn7Screen : public test::Kn7Case {
protected:
    void TearDown() override
    {
        // The screen was built on app_, so it goes first; left to the destructor, it would outlive
        // Kn7Case::TearDown().
        screen_.reset();
        Kn7Case::TearDown();
    }
    // Loads the screen; its poll is switched off unless `polling`.
    Form1& load(bool polling = false)
    {
        // The assignment builds the new screen before it destroys an old one, so a test that loads
        // twice resets screen_ in between.
        screen_ = std::make_unique<Form1>(app_);
        // With the timer stopped, the commands recorded later come from clicks or from ticks the
        // test makes itself through Timer1_Timer().
        if (!polling)
            screen_->StopPolling();
        return *screen_;
    }
    template <typename T>
    T* child(const char* name)
    {
        // findChild matches the type as well as the name, so a widget that is renamed or given
        // another class in the form fails here.
        T* w = screen_->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QString text(const char* name) { return child<QLineEdit>(name)->text(); }
    QColor lamp(const char* name) { return child<Lamp>(name)->color(); }
    void click(const char* name) { child<QPushButton>(name)->click(); }
    // Turns "X" into the checkbox "SelectX". It only adds ticks: an axis ticked earlier stays
    // ticked until a test unticks it.
    void tick(const std::vector<const char*>& axes)
    {
        for (const char* a : axes)
            child<QCheckBox>((std::string("Select") + a).c_str())->setChecked(true);
    }
    // What one click sends.
    Commands clicked(const char* name)
    {
        // The list is read as soon as click() returns, with no event loop run in between, so this
        // suits only buttons that finish their exchanges inside the handler.
        clearSent();
        click(name);
        return sent();
    }
    std::unique_ptr<Form1> screen_;
};

// What a motion button sends along with its move while the speed fields are untouched. The two
// lists differ only in "DEC=", which is sent from firmware 218 on.
const Commands kSpeeds217 = {"HS=1000", "LS=100", "ACC=300"};
const Commands kSpeeds218 = {"HS=1000", "LS=100", "ACC=300", "DEC=1000"};

// Joins two lists in sending order. The left one is taken by value, so a constant such as
// kSpeeds218 is not changed.
Commands operator+(Commands a, const Commands& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(Kn7Screen, StartUpReadsTheControllerAndGatesByFirmware)
{
    const char* gated[] = {"Decel", "TXPosition", "TUPosition"};
    const char* gatedButtons[] = {"Command13", "Command14", "Command17", "Command23", "Command18", "Command21"};
    // The two versions lie on either side of the gate at 218: every gated control must be disabled
    // for the first and enabled for the second.
    for (int firmware : {217, 218}) {
        SCOPED_TRACE(firmware);
        // Both values are set here so that finding them on the screen proves they were read:
        // "2500" differs from the "1000" the speed field shows when nothing is read.
        plug(firmware)->withState([](SimState& s) {
            s.params["HS"] = "2500";
            s.values["ip"] = "10.0.0.7";
        });
        clearSent();
        load();
        // The list is the same for both versions, so the deceleration is not asked for even where
        // its field is enabled.
        EXPECT_EQ(sent(), (Commands{"VER", "ID", "IP", "HS", "LS", "ACC"}));
        EXPECT_EQ(child<QLabel>("Version")->text(), QString::number(firmware));
        EXPECT_EQ(child<QLabel>("ID")->text(), "Kinovar-KN7-SA");
        EXPECT_EQ(child<QLabel>("SN")->text(), "10.0.0.7");
        EXPECT_EQ(text("Hspd"), "2500");
        EXPECT_EQ(text("Lspd"), "100");
        EXPECT_EQ(text("Accel"), "300");
        EXPECT_EQ(app_.session().FirmwareVersion, firmware);
        EXPECT_TRUE(app_.session().LinkUp());
        for (const char* name : gated)
            EXPECT_EQ(child<QLineEdit>(name)->isEnabled(), firmware >= 218) << name;
        for (const char* name : gatedButtons)
            EXPECT_EQ(child<QPushButton>(name)->isEnabled(), firmware >= 218) << name;
        // Indexing the literal gives the axis letter, so the names run from SSPDMX to SSPDMU.
        for (int n = 0; n < 4; ++n)
            EXPECT_EQ(child<QComboBox>(("SSPDM" + std::string(1, "XYZU"[n])).c_str())->count(), 8);

        click("Command22");
        // Fatal, because last() below needs a list that is not empty.
        ASSERT_FALSE(messages_.shown.isEmpty());
        EXPECT_EQ(messages_.shown.last().toStdString(),
                  aboutText("131", {}, kn7Profile(), firmware));
        // One message in all also shows that this pass's start-up told nothing, since the list is
        // cleared at the end of each pass.
        EXPECT_EQ(messages_.shown.size(), 1);
        messages_.shown.clear();
        click("Command8");  // Close releases the link
        // Passes whether Close drops the link object or only closes it; hasLink() is asked first
        // so that link() is used only when there is one.
        EXPECT_FALSE(app_.session().hasLink() && app_.session().link()->isOpen());
        screen_.reset();
    }
}

TEST_F(Kn7Screen, StartUpStopsAtTheFirstMissingReplyOrAFailedOpen)
{
    plug()->addFault(SimFault::silence("IP"));
    load();
    EXPECT_EQ(sent(), (Commands{"VER", "ID", "IP"}));
    EXPECT_EQ(messages_.shown, QStringList{test::noReply("IP")});
    // "HS" was never asked, so this is the field's own starting value.
    EXPECT_EQ(text("Hspd"), "1000");
    EXPECT_TRUE(app_.session().LinkUp());
    screen_.reset();

    messages_.shown.clear();
    app_.shared().DeviceIP = QStringLiteral("127.0.0.254");  // nothing listens there
    clearSent();
    // Loaded with polling left on, so that the stopped timer checked below is the screen's own
    // doing and not that of StopPolling().
    load(true);
    EXPECT_EQ(messages_.shown, QStringList{"Error opening socket!"});
    EXPECT_FALSE(app_.session().LinkUp());
    EXPECT_FALSE(child<QTimer>("Timer1")->isActive());
    EXPECT_TRUE(sent().empty());
}

// One round of the seven slow slots, each after the fast commands, and what
// every decoder painted.
TEST_F(Kn7Screen, OnePollingRoundPaintsEveryDecoder)
{
    plug()->withState([](SimState& s) {
        s.position = {100, 200, 300, 400};
        s.encoder = {5, 6, 7, 8};
        // Y gets 80 (16 + 64): its plus-limit and home lamps light while the text stays "Idle". Z
        // gets 144 (128 + 16): the same limit lamp lights, but the added 128 turns the text into
        // "+LimError".
        s.motorStatus = {0, 16 | 64, 144, 512 | 8};
        // Only the first entry names std::pair; it fixes the element type for the plain braces
        // that follow.
        for (auto [k, v] : {std::pair{"sls.X", "7"}, {"sls.Y", "12"}, {"sls.Z", "13"}, {"sls.U", "3"},
                            {"delta.X", "-4"}, {"sync.X", "0"}, {"sync.Y", "2"}, {"sync.Z", "1"},
                            {"sync.U", "9"}, {"tr", "77"}, {"spc", "12"}, {"sastat", "2"},
                            {"moveMode", "1"}, {"buffer.end", "3"}})
            s.values[k] = v;
        s.digitalInputs = 5;
        s.digitalOutputs = 4;
        s.enableOutputs = 2;
    });
    Form1& f = load();
    clearSent();
    // A tick while suspended sends nothing and keeps the slot.
    app_.session().PollingSuspended = true;
    f.Timer1_Timer();
    EXPECT_TRUE(sent().empty());
    app_.session().PollingSuspended = false;
    // The slot is checked before each tick and wraps to 0 after the seventh, so each slot is
    // visited exactly once.
    for (int slot = 0; slot < 7; ++slot) {
        EXPECT_EQ(f.PollSlot(), slot);
        f.Timer1_Timer();
    }
    EXPECT_EQ(f.PollSlot(), 0);
    const Commands fast = {"PP", "PE", "PS", "MST"};
    // Slot 3 has no slow command of its own, which is why two fast groups stand together before
    // "TR". The round makes 28 fast and 18 slow commands.
    EXPECT_EQ(sent(), (fast + Commands{"SLSX", "SLSY", "SLSZ", "SLSU"} + fast + Commands{"DXX", "DXY", "DXZ", "DXU"} +
                       fast + Commands{"SYNXS", "SYNYS", "SYNZS", "SYNUS"} + fast + fast + Commands{"TR"} + fast +
                       Commands{"SPC", "SASTAT"} + fast + Commands{"EO", "DI", "DO"}));

    EXPECT_EQ(text("PX"), "100");
    EXPECT_EQ(text("PU"), "400");
    EXPECT_EQ(text("EY"), "6");
    EXPECT_EQ(text("SZ"), "0");
    EXPECT_EQ(text("StatX"), "Idle");
    EXPECT_EQ(text("StatY"), "Idle");
    EXPECT_EQ(text("StatZ"), "+LimError");
    EXPECT_EQ(text("StatU"), "AlarmError");
    const QColor dark(Qt::transparent);
    EXPECT_EQ(lamp("PLimY"), QColor(255, 0, 0));
    EXPECT_EQ(lamp("HomeY"), QColor(0, 192, 0));
    EXPECT_EQ(lamp("PLimZ"), QColor(255, 0, 0));
    EXPECT_EQ(lamp("AlarmU"), QColor(255, 0, 0));
    for (const char* off : {"PLimX", "HomeX", "NLimX", "AlarmX", "NLimY", "HomeZ", "NLimU"})
        EXPECT_EQ(lamp(off), dark) << off;
    // Indexes 0 to 3 are X, Y, Z and U, seeded with 7, 12, 13 and 3; the code 13 leaves the box
    // empty.
    EXPECT_EQ(text("HDT(0)"), "Z-HOMING");
    EXPECT_EQ(text("HDT(1)"), "NA");
    EXPECT_EQ(text("HDT(2)"), "");
    EXPECT_EQ(text("HDT(3)"), "STOPPING");
    EXPECT_EQ(text("DX(0)"), "-4");
    // The seeded codes are 0, 2, 1 and 9; the 9 has no text and paints an empty box.
    EXPECT_EQ(text("SyncStatX(0)"), "OFF");
    EXPECT_EQ(text("SyncStatX(1)"), "TRIGGERED");
    EXPECT_EQ(text("SyncStatX(2)"), "WAITING");
    EXPECT_EQ(text("SyncStatX(3)"), "");
    EXPECT_EQ(text("TR"), "77");
    EXPECT_EQ(text("ProgIndex"), "12");
    EXPECT_EQ(text("PCStatus"), "Paused");
    EXPECT_EQ(text("MoveModeStat"), "INC");
    EXPECT_EQ(text("BuffStat"), "OFF");
    EXPECT_EQ(text("EndBuffer"), "3");
    EXPECT_EQ(text("AvailableBuffer"), "4");
    // Number n is bit n - 1: inputs 5 (binary 101) light DI1 and DI3, outputs 4 (binary 100) light
    // DO3 alone.
    for (int n = 1; n <= 8; ++n) {
        const std::string di = "DI" + std::to_string(n), dout = "DO" + std::to_string(n);
        EXPECT_EQ(lamp(di.c_str()), n == 1 || n == 3 ? QColor(0, 255, 0) : QColor(Qt::white)) << di;
        EXPECT_EQ(lamp(dout.c_str()), n == 3 ? QColor(255, 0, 0) : QColor(Qt::white)) << dout;
    }
    EXPECT_EQ(lamp("EO2"), QColor(0, 0, 255));
    EXPECT_EQ(lamp("EO1"), QColor(Qt::white));

    // Output switches write one output by the lamp's state.
    clearSent();
    test::leftClick(child<ClickLabel>("DO3Text"));
    test::leftClick(child<ClickLabel>("DO5Text"));
    test::leftClick(child<ClickLabel>("EO2Text"));
    // Despite its name this label is the switch of the fourth enable output.
    test::leftClick(child<ClickLabel>("Label27"));
    EXPECT_EQ(sent(), (Commands{"DO3=0", "DO5=1", "EO2=0", "EO4=1"}));
    // Starting from 4, clearing DO3 takes away 4 and setting DO5 adds 16; the enable outputs
    // likewise go from 2 to 8.
    EXPECT_EQ(device_->withState([](SimState& s) { return s.digitalOutputs; }), 16);
    EXPECT_EQ(device_->withState([](SimState& s) { return s.enableOutputs; }), 8);
    EXPECT_TRUE(messages_.shown.isEmpty()) << messages_.shown.join('|').toStdString();
}

TEST_F(Kn7Screen, MotionButtonsSendTheSpeedsFirst)
{
    plug(218);
    load();
    tick({"X", "Z"});
    EXPECT_EQ(clicked("HOMEP"), (kSpeeds218 + Commands{"HX+", "HZ+"}));
    EXPECT_EQ(clicked("Command23"), (kSpeeds218 + Commands{"HX+4", "HZ+4"}));
    EXPECT_EQ(clicked("JOGMINUS"), (kSpeeds218 + Commands{"JX-", "JZ-"}));
    EXPECT_EQ(clicked("STOP"), (kSpeeds218 + Commands{"STOPX", "STOPZ"}));
    // The immediate stop goes out before anything else.
    EXPECT_EQ(clicked("ABORT"), (Commands{"ABORTX", "ABORTZ"} + kSpeeds218));
    // Position and encoder writes go out without the speeds in front.
    EXPECT_EQ(clicked("Command10"), (Commands{"PX=0", "PZ=0"}));
    child<QLineEdit>("TargetZ")->setText("-250");
    EXPECT_EQ(clicked("Command16"), (Commands{"EX=1000", "EZ=-250"}));
    // An absolute move joins the ticked axes into one command, while homing, jogging and stopping
    // send one command per axis.
    EXPECT_EQ(clicked("ABS"), (kSpeeds218 + Commands{"X1000Z-250"}));
    EXPECT_EQ(clicked("Command20"), (Commands{"TZ1000"}));
    child<QRadioButton>("SelZ2")->setChecked(true);
    child<QLineEdit>("accZ")->setText("40");
    // The acceleration comes from Z's own field, not from the general one, which still holds 300.
    EXPECT_EQ(clicked("Command4"), (Commands{"ACC=40", "SSPDZ=1000"}));
    child<QComboBox>("SSPDMZ")->setCurrentIndex(5);
    // The value sent is the index of the chosen entry, not its text.
    EXPECT_EQ(clicked("Command7"), (Commands{"SSPDMZ=5"}));
    EXPECT_EQ(clicked("Command9"), (Commands{"INC"}));

    // Datum in both move modes (the screen shows what the poll read).
    child<QCheckBox>("SelectZ")->setChecked(false);
    tick({"U"});
    // Typed in by hand because no poll runs. Datum goes by this text: in "INC" it must switch to
    // "ABS" for the zeros to be taken as positions, then switch back so the operator's mode is
    // kept.
    child<QLineEdit>("MoveModeStat")->setText("INC");
    EXPECT_EQ(clicked("Datum"), (kSpeeds218 + Commands{"ABS", "X0U0", "INC"}));
    child<QLineEdit>("MoveModeStat")->setText("ABS");
    EXPECT_EQ(clicked("Datum"), (kSpeeds218 + Commands{"X0U0"}));
    EXPECT_TRUE(messages_.shown.isEmpty()) << messages_.shown.join('|').toStdString();

    // A refusal is shown and the next axis still goes.
    device_->addFault(SimFault::refusal("HX-", "?LIMIT"));
    EXPECT_EQ(clicked("HOMEN"), (kSpeeds218 + Commands{"HX-", "HU-"}));
    EXPECT_EQ(messages_.shown, QStringList{"?LIMIT"});
    // "Set Speed" shows no refusal.
    device_->addFault(SimFault::refusal("SSPDZ", "?"));
    clicked("Command4");
    // The one message is still the "?LIMIT" from the homing above; the refused "SSPDZ" added none.
    EXPECT_EQ(messages_.shown.size(), 1);
}

// A command that brings no reply holds nothing back: every ticked axis
// still gets its command, the speeds never cancel the move, and the missing
// reply is told once; a stop's, only after all of its commands have gone.
TEST_F(Kn7Screen, MissingReplyHoldsNoAxisBack)
{
    plug(218);
    load();
    tick({"X", "Y"});
    // `silent` is only the start of the command left unanswered, so "HS=" takes "HS=1000". `sent`
    // is the full list, the unanswered command included.
    struct Case {
        const char* button;
        const char* silent;
        Commands sent;
        bool toldAtTheEnd;
    };
    const Case cases[] = {
        {"ABORT", "ABORTX", Commands{"ABORTX", "ABORTY"} + kSpeeds218, true},
        {"ABORT", "HS=", Commands{"ABORTX", "ABORTY"} + kSpeeds218, true},
        {"STOP", "STOPX", kSpeeds218 + Commands{"STOPX", "STOPY"}, true},
        {"STOP", "LS=", kSpeeds218 + Commands{"STOPX", "STOPY"}, true},
        {"HOMEP", "HX+", kSpeeds218 + Commands{"HX+", "HY+"}, false},
        {"HOMEP", "HS=", kSpeeds218 + Commands{"HX+", "HY+"}, false},
        {"ABS", "ACC=", kSpeeds218 + Commands{"X1000Y1000"}, false},
    };
    size_t sentWhenTold = 0;
    // Notes how many commands had gone when the first message came. Zero can stand for "nothing
    // told yet", because a reply can be missed only after something was sent.
    messages_.onShow = [&](const QString&) {
        if (sentWhenTold == 0)
            sentWhenTold = sent().size();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + ", no reply to " + c.silent);
        messages_.shown.clear();
        sentWhenTold = 0;
        device_->addFault(SimFault::silence(c.silent));
        EXPECT_EQ(clicked(c.button), c.sent);
        ASSERT_EQ(messages_.shown.size(), 1) << messages_.shown.join('|').toStdString();
        // A lost stop is named by the stop; a lost speed by the link's notice.
        const bool stopLost = c.toldAtTheEnd && !std::string(c.silent).ends_with('=');
        // The speed cases know only the start of the command, so the notice's last character is
        // cut off and the rest compared as a prefix: "HS=" has to match a notice that names
        // "HS=1000".
        const QString told = stopLost ? QString("No Reply to Command: ") + c.silent : test::noReply(c.silent).chopped(1);
        EXPECT_TRUE(messages_.shown.front().startsWith(told)) << messages_.shown.front().toStdString();
        if (c.toldAtTheEnd) {
            // For ABORT this is 6: two stops and four speeds. A message shown between them would
            // have noted a smaller number.
            EXPECT_EQ(sentWhenTold, c.sent.size());
        }
        EXPECT_TRUE(app_.session().LinkUp());
    }
    // The callback refers to locals of this test, so it is removed before they go out of scope.
    messages_.onShow = nullptr;
}

// Every stop that is not confirmed is named in the stop's one message,
// whatever the link's once-per-outage notice has already told: two axes
// silent, or a stop clicked while an outage told by the poll goes on.
TEST_F(Kn7Screen, EveryLostStopIsNamedWhateverTheLinkHasTold)
{
    plug(218);
    load();
    tick({"X", "Y"});
    const QString bothAborts = "No Reply to Command: ABORTX\r\nNo Reply to Command: ABORTY";
    struct Case {
        const char* what;
        const char* button;
        std::vector<const char*> silent;  // "" for every command
        bool outageToldFirst;
        QStringList told;
    } cases[] = {
        {"ISTOP during a told outage", "ABORT", {"ABORTX", "ABORTY"}, true, {bothAborts}},
        {"ISTOP, both axes silent", "ABORT", {"ABORTX", "ABORTY"}, false, {bothAborts}},
        {"RSTOP, both axes silent", "STOP", {"STOPX", "STOPY"}, false,
         {"No Reply to Command: STOPX\r\nNo Reply to Command: STOPY"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The ABORT rows end with speeds that are answered, so the next row starts outside an
        // outage. The STOP row ends with its silent stops and therefore comes last.
        ASSERT_FALSE(app_.session().inOutage());
        if (c.outageToldFirst) {
            device_->addFault(SimFault::silence("P", 2));  // "PX=0" and "PY=0"
            clicked("Command10");
            // Two replies were lost but only the first is told: the link's notice comes once per
            // outage, which is what could hide a lost stop.
            ASSERT_EQ(messages_.shown, QStringList{test::noReply("PX=0")});
            ASSERT_TRUE(app_.session().inOutage());
        }
        for (const char* s : c.silent)
            device_->addFault(SimFault::silence(s));
        messages_.shown.clear();
        const Commands sent = clicked(c.button);
        // Finding the last silent stop among those sent shows that losing the first did not keep
        // the second axis from being tried.
        EXPECT_TRUE(std::find(sent.begin(), sent.end(), std::string(c.silent.back())) != sent.end());
        EXPECT_EQ(messages_.shown, c.told);
        device_->clearFaults();
        messages_.shown.clear();
    }
}

TEST_F(Kn7Screen, ValuesAreCheckedAndTheLinkIsNeeded)
{
    plug(217);
    load();
    tick({"X"});
    EXPECT_EQ(clicked("ZHOMEPLUS"), (kSpeeds217 + Commands{"HX+2"}));  // no "DEC=" below 218

    // Pasted unchecked into the command this would read "X100Y5000" and move Y, which is not
    // ticked.
    child<QLineEdit>("TargetX")->setText("100Y5000");
    // Empty means that not even the speeds went out: the targets are checked before anything is
    // sent.
    EXPECT_TRUE(clicked("ABS").empty());
    EXPECT_TRUE(clicked("Command15").empty());
    EXPECT_EQ(messages_.shown, (QStringList{"Target X must be a whole number.", "Target X must be a whole number."}));
    child<QLineEdit>("TargetX")->setText("1000");
    child<QLineEdit>("Hspd")->setText("");
    EXPECT_TRUE(clicked("JOGPLUS").empty());
    EXPECT_EQ(messages_.shown.last(), "High Speed must be a whole number.");
    // The immediate stop still goes out.
    EXPECT_EQ(clicked("ABORT"), (Commands{"ABORTX"}));
    // Put back so that the silence of the buttons below is due to the link alone and not to the
    // speed check.
    child<QLineEdit>("Hspd")->setText("1000");

    messages_.shown.clear();
    // Only the session's flag is lowered; the simulator is still connected and would record a
    // command sent by mistake.
    app_.session().setLinkUp(false);
    for (const char* name : {"ABS", "Datum", "JOGPLUS", "Command10", "Command5", "Command4"})
        EXPECT_TRUE(clicked(name).empty()) << name;
    EXPECT_TRUE(messages_.shown.isEmpty());
    // A stop sends nothing either, but is told.
    EXPECT_TRUE(clicked("ABORT").empty());
    EXPECT_EQ(messages_.shown, QStringList{"ABORTX could not be sent: the link is down."});
}

// The controller stops answering while the screen polls: one message for
// the outage, the poll goes on, and the link is still up when it answers
// again; a closed connection is one more outage.
TEST_F(Kn7Screen, DeadLinkIsToldOncePerOutage)
{
    plug();
    load(true);
    // Both counters go through the whole transcript, so a later wait compares with a count taken
    // before it.
    auto answered = [this](const std::string& command) {
        size_t n = 0;
        for (const auto& e : sim_.transcript().events())
            n += e.kind == EventKind::Exchange && e.command == command && e.answered;
        return n;
    };
    auto silent = [this] {
        size_t n = 0;
        for (const auto& e : sim_.transcript().events())
            n += e.kind == EventKind::Exchange && !e.answered;
        return n;
    };
    // "MST" ends the group of fast commands, so three answers mean three full groups.
    ASSERT_TRUE(test::processUntil([&] { return answered("MST") >= 3; }));
    device_->addFault(SimFault::silence("", -1));
    ASSERT_TRUE(test::processUntil([&] { return silent() >= 3; }));
    // A tick starts with "PP", so that is the first command to meet the silence and the only one
    // named.
    EXPECT_EQ(messages_.shown, QStringList{test::noReply("PP")});
    device_->clearFaults();
    const size_t before = answered("MST");
    ASSERT_TRUE(test::processUntil([&] { return answered("MST") > before + 2; }));
    EXPECT_TRUE(app_.session().LinkUp());

    // "PP" is still answered on this tick and the connection goes at "PE", so the second notice
    // names "PE".
    device_->addFault(SimFault::dropLink("PE"));
    ASSERT_TRUE(test::processUntil([&] { return messages_.shown.size() >= 2; }));
    // Ticks go on against the closed link without telling again.
    const int ticksSeen = 20;
    for (int i = 0; i < ticksSeen; ++i)
        screen_->Timer1_Timer();
    EXPECT_EQ(messages_.shown, (QStringList{test::noReply("PP"), test::noReply("PE")}));
    // The flag stays up although the connection is closed, unlike at start-up, where a failed open
    // leaves it down.
    EXPECT_TRUE(app_.session().LinkUp());
}

// The page of controls fits a 1280 x 800 screen without scrolling.
TEST_F(Kn7Screen, FitsTheSmallestScreen)
{
    plug();
    Form1& f = load();
    const QSize page = f.findChild<QScrollArea*>("MainScroll")->widget()->sizeHint();
    // The limits come to 1260 x 720. The size hint is what the page's layout asks for, so the
    // window need not be shown.
    EXPECT_LE(page.width(), 1280 - 20);
    EXPECT_LE(page.height(), 800 - 80);
}

// The program box stands under its caption, shown whole.
TEST_F(Kn7Screen, TextProgramCaptionOverTheBox)
{
    plug();
    Form1& f = load();
    // The check looks at where the widgets really stand, so the window has to be shown and laid
    // out first.
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    EXPECT_EQ(test::captionProblem(&f, QStringLiteral("Text Program"), child<QPlainTextEdit>("OrgProgram")), "");
}

}  // namespace
