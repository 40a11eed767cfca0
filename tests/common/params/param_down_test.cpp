// The Down sequence: the commands per model and firmware ending in
// "STORE", the polarity bits changed on the word the controller holds, the
// sync writers' rounding, the questions, and a Down that stops.
#include "params_fixture.h"

using namespace kinovar;
using Commands = std::vector<std::string>;

namespace {

// Builds twenty writes, one axis after another. X gives SLRX=0, SLTX=0, SLEX=0, SLAX=0, SLX=0, and
// then Y starts. The tests compare whole vectors, so the nesting of the loops and the order of the
// names are part of the expectation.
Commands holdtrueWrites()
{
    Commands c;
    for (const char* a : {"X", "Y", "Z", "U"})
        for (const char* n : {"SLR", "SLT", "SLE", "SLA", "SL"})
            c.push_back(std::string(n) + a + "=0");
    return c;
}
// Takes the left side by value, so chained sums build on a copy and a shared operand such as the
// `base` list in the gate test stays unchanged.
Commands operator+(Commands a, const Commands& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A test sets boxes or faults after open(), runs DownloadSAP() and then compares `sent_` and
// `host_`. The fixture's connect() replaces the device, sheet and engine but not `host_` or
// `sent_`, so a test that loops over cases has to reset `host_` itself.
class DownTest : public test::ParamsTest {
protected:
    // Reads the device first, as the window does when it opens.
    void open(const std::string& model, int firmware)
    {
        connect(model, firmware);
        // A failed ASSERT here leaves only this helper. The calling test goes on, with the read's
        // queries still in `sent_`.
        ASSERT_TRUE(engine_->ReadDeviceParams());
        // Drops the read's queries. From here index 0 of `sent_` is the first command of the Down,
        // and an empty `sent_` means that Down sent nothing.
        sent_.clear();
    }
};

}  // namespace

TEST_F(DownTest, WholeSequenceOnTheBaseModel)
{
    open("KVR-KQ7-SA", 161);
    ASSERT_TRUE(engine_->DownloadSAP());
    // The limit step comes first and on the base model touches only "POX". The blank in "SLOAD= 0"
    // is part of the command text, as it is in "JE= 0", and the comparison is exact.
    Commands expected{"POX", "POX=0", "SLOAD= 0"};
    // Home and alarm are two separate passes over the axes with identical text, because with both
    // boxes clear and a word of 0 neither pass changes the value. The loop variable only names the
    // pass.
    for (const char* bit : {"home", "alarm"}) {
        (void)bit;
        for (const char* a : {"X", "Y", "Z", "U"})
            expected = expected + Commands{std::string("PO") + a, std::string("PO") + a + "=0"};
    }
    for (const char* a : {"X", "Y", "Z", "U"})
        expected = expected + Commands{std::string("SCV") + a, std::string("SCV") + a + "=0"};
    // "DN" and "DB" go out as bare queries here. The lists still show what the read found, so no
    // question is asked and no "DN=" or "DB=" follows.
    expected = expected + Commands{"DN", "DB"} + holdtrueWrites() +
               Commands{"IERR=0", "IACC=0", "DOBOOT=0", "EOBOOT=0", "EOP=0", "DOP=0", "EDEC=0", "DIP=0", "SAP=0"};
    // Four commands per axis: condition 1 for "=", position, time, and a closing F while the
    // axis's sync box is clear. A ticked box closes with O instead.
    for (const char* a : {"X", "Y", "Z", "U"})
        expected = expected + Commands{std::string("SYN") + a + "C=1", std::string("SYN") + a + "P=0",
                                       std::string("SYN") + a + "T=0", std::string("SYN") + a + "F"};
    // Direction bits; the encoder boxes are disabled below firmware 177.
    for (const char* a : {"X", "Y", "Z", "U"})
        expected = expected + Commands{std::string("PO") + a, std::string("PO") + a + "=0"};
    for (int i = 1; i <= 12; ++i)
        expected.push_back("JV" + std::to_string(i) + "=0");
    for (int i = 1; i <= 16; ++i)
        expected.push_back("JL" + std::to_string(i) + "=0");
    expected.push_back("JE= 0");
    for (const char* a : {"X", "Y", "Z", "U"})
        expected = expected + Commands{std::string("JMAX") + a + "=0", std::string("JMIN") + a + "=0"};
    expected.push_back("STORE");
    // Compares the whole sequence at once, so a missing, repeated or moved command fails even if
    // the final settings would be the same.
    EXPECT_EQ(sent_, expected);
    EXPECT_EQ(host_.told, (std::vector<std::string>{"Downloaded!"}));
    EXPECT_TRUE(host_.asked.empty());
}

// The firmware numbers sit on both sides of several gates, for example 138 and 139 for Holdtrue.
// The board model at 110 gets settings that the base model gets only at much higher numbers, so a
// gate depends on model and firmware together.
TEST_F(DownTest, FirmwareAndModelGates)
{
    const Commands base{"DB"};
    struct Case {
        const char* model;
        int firmware;
        Commands settings;  // from "DB" up to the first sync command
        // 29 is 12 "JV", 16 "JL" and one "JE". 37 adds "JMAX" and "JMIN" for four axes, which is 8
        // more.
        int joystick;       // joystick commands
    } cases[] = {
        {"KVR-KQ7-SA", 135, base, 0},
        {"KVR-KQ7-SA", 136, base + Commands{"IACC=0"}, 0},
        {"KVR-KQ7-SA", 137, base + Commands{"IACC=0"}, 0},
        {"KVR-KQ7-SA", 138, base + Commands{"IACC=0"}, 29},
        {"KVR-KQ7-SA", 139, base + holdtrueWrites() + Commands{"IERR=0", "IACC=0"}, 29},
        {"KVR-KQ7-SA", 144, base + holdtrueWrites() + Commands{"IERR=0", "IACC=0"}, 37},
        {"KVR-KQ7-SA", 148, base + holdtrueWrites() + Commands{"IERR=0", "IACC=0", "DOBOOT=0"}, 37},
        {"KVR-KQ7-SA", 149,
         base + holdtrueWrites() + Commands{"IERR=0", "IACC=0", "DOBOOT=0", "EOBOOT=0", "EOP=0", "DOP=0"}, 37},
        {"KVR-KQ7-SA", 156,
         base + holdtrueWrites() + Commands{"IERR=0", "IACC=0", "DOBOOT=0", "EOBOOT=0", "EOP=0", "DOP=0", "EDEC=0"},
         37},
        {"KVR-KQ7-SA", 159,
         base + holdtrueWrites() +
             Commands{"IERR=0", "IACC=0", "DOBOOT=0", "EOBOOT=0", "EOP=0", "DOP=0", "EDEC=0", "DIP=0", "SAP=0"},
         37},
        {"KVR-KQ7-QZV", 110,
         base + Commands{"PM= 0", "CFGIO=0", "ES= 0", "TCHE= 0"} + holdtrueWrites() +
             Commands{"IERR=0", "IACC=0", "DOBOOT=0", "EOBOOT=0", "EOP=0", "DOP=0", "DIP=0", "SAP=0"},
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " " + std::to_string(c.firmware));
        host_ = {};
        open(c.model, c.firmware);
        ASSERT_TRUE(engine_->DownloadSAP());
        // The slice starts at the bare "DB" query and ends before the first sync command, so it
        // holds the model's settings without the polarity words before them or the joystick part
        // after them.
        EXPECT_EQ(between("DB", "SYNXC=1"), c.settings);
        int joystick = 0;
        // The expected commands that begin with J all belong to the joystick part, so the first
        // letter is enough to count them. Each match adds 1.
        for (const auto& cmd : sent_)
            joystick += cmd.starts_with("J");
        EXPECT_EQ(joystick, c.joystick);
        EXPECT_EQ(sent_.back(), "STORE");
        // A board model's limit bits go into every word; the base model's into "POX" only.
        EXPECT_EQ(sent_[0], "POX");
        // Entries 0 and 1 are the query and write of "POX". On the base model the limit step ends
        // there and "SLOAD= 0" follows, while a board model goes on to "POY".
        EXPECT_EQ(sent_[2], c.model == std::string("KVR-KQ7-SA") ? "SLOAD= 0" : "POY");
    }
}

// Home is 1, alarm 2, limit 4, direction 8 and encoder 16. Each step reads the word, changes its
// own bit and writes the result. With 16 held and the limit box ticked, the first write is 16 + 4
// = 20, and the later steps write 20 again because their bits are already clear.
TEST_F(DownTest, PolarityWritersChangeOnlyTheirBit)
{
    struct Case {
        const char* name;
        const char* model;
        int firmware;
        const char* word;     // "POX".."POU"
        const char* preset;   // what the controller holds
        std::vector<std::pair<std::string, bool>> boxes;
        // One entry per step that touches the word. On the base model "POX" has four (limit, home,
        // alarm, direction) and the other words three. An enabled encoder box adds one more, which
        // gives five on the board model and four for "POY" at firmware 177.
        Commands writes;      // the writes of that word, in order
    } cases[] = {
        {"limit on the base model", "KVR-KQ7-SA", 161, "POX", "16", {{"LimitPol", true}},
         {"POX=20", "POX=20", "POX=20", "POX=20"}},
        {"board limit clear", "KVR-KQ7-QZV", 110, "POY", "31",
         {{"PolYHome", true}, {"PolYAlarm", true}, {"dir(1)", true}, {"EncPol(1)", true}},
         {"POY=27", "POY=27", "POY=27", "POY=27", "POY=27"}},
        {"home clear keeps the encoder bit", "KVR-KQ7-SA", 161, "POX", "16", {},
         {"POX=16", "POX=16", "POX=16", "POX=16"}},
        {"home set", "KVR-KQ7-SA", 161, "POX", "16", {{"PolXHome", true}}, {"POX=16", "POX=17", "POX=17", "POX=17"}},
        {"alarm clear keeps high bits", "KVR-KQ7-SA", 161, "POZ", "37", {{"PolZHome", true}}, {"POZ=37", "POZ=37", "POZ=37"}},
        {"direction clear", "KVR-KQ7-SA", 161, "POU", "24", {}, {"POU=24", "POU=24", "POU=16"}},
        {"encoder disabled: untouched", "KVR-KQ7-SA", 176, "POY", "0", {{"EncPol(1)", true}},
         {"POY=0", "POY=0", "POY=0"}},
        {"encoder set", "KVR-KQ7-SA", 177, "POY", "0", {{"EncPol(1)", true}},
         {"POY=0", "POY=0", "POY=0", "POY=16"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host_ = {};
        open(c.model, c.firmware);
        // The preset goes in after open() has read the device, so the boxes don't reflect it. The
        // expected values come out only if Down reads the word again and does not rebuild it from
        // the sheet.
        setParam(c.word, c.preset);
        for (const auto& [box, on] : c.boxes)
            sheet_.setChecked(box, on);
        ASSERT_TRUE(engine_->DownloadSAP());
        EXPECT_EQ(sentWith(std::string(c.word) + "="), c.writes);
    }
}

// On the base model the home pass is the first to ask for "POY". Without a usable number there is
// nothing to change a bit in, so no "POY=" may follow and the query is the last command sent.
TEST_F(DownTest, AFailedOrUnreadableWordReadStopsBeforeStore)
{
    for (const bool silent : {true, false}) {
        SCOPED_TRACE(silent ? "silence" : "not a number");
        host_ = {};
        open("KVR-KQ7-SA", 161);
        // The fault is added after open(), because the read also asks for "POY" and would fail
        // there first.
        if (silent)
            device_->addFault(sim::SimFault::silence("POY"));
        else
            setParam("POY", "x");
        EXPECT_FALSE(engine_->DownloadSAP());
        EXPECT_TRUE(sentWith("POY=").empty());
        EXPECT_EQ(sent_.back(), "POY");
        EXPECT_EQ(host_.told.size(), 1u);
        // Silence counts as a lost link. A reply that is not a number gives one message too, but
        // the link stays.
        EXPECT_EQ(host_.lost, silent);
    }
}

// Halves round to the even neighbour: 12.5 becomes 12, 13.5 becomes 14 and -2.5 becomes -2.
// Rounding away from zero would give 13, 14 and -3.
TEST_F(DownTest, SyncAutoRunPollingAndJoystickValues)
{
    open("KVR-KQ7-SA", 150);
    // Ticks the four slots, whose bits are 1, 2, 4 and 8. At firmware 150 only the first counts,
    // giving 1. The same ticks at 151 give 15.
    for (int i = 0; i < 4; ++i)
        sheet_.setChecked("Sload(" + std::to_string(i) + ")", true);
    sheet_.setText("SyncPosX", "12.5");
    sheet_.setText("SynTimeX", "13.5");
    sheet_.setText("SyncPosY", "-2.5");
    sheet_.select("YSel", "<");
    sheet_.setChecked("SyncEnableY", true);
    sheet_.setChecked("enableX", true);
    // Holdtrue on X blocks the joystick enable of X. That axis is reported and left out of the
    // mask, so "JE= 4" carries Z alone, and Down still runs to its end.
    sheet_.setChecked("HDTENA(0)", true);
    sheet_.setChecked("enableZ", true);
    ASSERT_TRUE(engine_->DownloadSAP());
    EXPECT_EQ(sentWith("SLOAD="), (Commands{"SLOAD= 1"}));
    EXPECT_EQ(between("SYNXC=1", "SYNZC=1"),
              (Commands{"SYNXC=1", "SYNXP=12", "SYNXT=14", "SYNXF", "SYNYC=3", "SYNYP=-2", "SYNYT=0", "SYNYO"}));
    EXPECT_EQ(sentWith("JE="), (Commands{"JE= 4"}));
    EXPECT_EQ(host_.told, (std::vector<std::string>{
                              "Joystick control for the X-axis cannot be enabled when Holdtrue is on!", "Downloaded!"}));
    EXPECT_EQ(param("SYNXP"), "12");

    open("KVR-KQ7-SA", 151);
    for (int i = 0; i < 4; ++i)
        sheet_.setChecked("Sload(" + std::to_string(i) + ")", true);
    ASSERT_TRUE(engine_->DownloadSAP());
    EXPECT_EQ(sentWith("SLOAD="), (Commands{"SLOAD= 15"}));

    open("KVR-KQ7-QZV-F", 110);
    sheet_.setChecked("PollingMask(0)", true);
    // Boxes 0 and 6 are bits 1 and 64, so the mask is 65.
    sheet_.setChecked("PollingMask(6)", true);
    sheet_.select("ZSel", "I");
    sheet_.setState("ES", 2);
    ASSERT_TRUE(engine_->DownloadSAP());
    EXPECT_EQ(sentWith("PM="), (Commands{"PM= 65"}));
    EXPECT_EQ(sentWith("ES="), (Commands{"ES= 2"}));
    EXPECT_EQ(sentWith("SYNZC="), (Commands{"SYNZC=4"}));
    EXPECT_EQ(param("SYNZC"), "4");
}

// An unanswered command counts as a lost link and shows "Communication Error!". A refused one is
// an answer, so it gets a different message and the link stays. In both cases the failing command
// is the last one sent.
TEST_F(DownTest, FailuresAndRefusalsStopWithoutStore)
{
    struct Case {
        const char* name;
        sim::SimFault fault;
        const char* last;
        bool lost;
    } cases[] = {
        {"JV3 unanswered", sim::SimFault::silence("JV3="), "JV3=0", true},
        {"SLTY refused", sim::SimFault::refusal("SLTY="), "SLTY=0", false},
        {"sync X position unanswered", sim::SimFault::silence("SYNXP="), "SYNXP=0", true},
        {"STORE unanswered", sim::SimFault::silence("STORE"), "STORE", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host_ = {};
        open("KVR-KQ7-SA", 161);
        device_->addFault(c.fault);
        EXPECT_FALSE(engine_->DownloadSAP());
        EXPECT_EQ(sent_.back(), c.last);
        EXPECT_EQ(host_.told.size(), 1u);
        EXPECT_EQ(host_.told[0] == "Communication Error!", c.lost);
        EXPECT_EQ(host_.lost, c.lost);
        // The comparison needs a std::string, since two char pointers would compare addresses. The
        // case where "STORE" itself goes unanswered makes no claim about the flash.
        if (c.last != std::string("STORE")) {
            EXPECT_TRUE(device_->withState([](sim::SimState& s) { return s.flash.empty(); }));
        }
    }
}

// A command the link refuses before sending it ends Down like a failure,
// but names its box and leaves the link as it is.
TEST_F(DownTest, CommandRefusedUnsentNamesItsBoxAndKeepsTheLink)
{
    open("KVR-KQ7-SA", 161);
    // The fixture's send function returns before recording such a command, so `sent_` ends with
    // "SLRY=0", the one before "SLTY=0" in the Holdtrue order. Index 1 in the box name is the Y
    // axis.
    refusedUnsent_ = "SLTY=";
    EXPECT_FALSE(engine_->DownloadSAP());
    EXPECT_EQ(sent_.back(), "SLRY=0");
    ASSERT_EQ(host_.told.size(), 1u);
    EXPECT_TRUE(host_.told[0].starts_with("The value in \"HDTT(1)\" ")) << host_.told[0];
    EXPECT_TRUE(host_.told[0].ends_with(", so it was not sent.")) << host_.told[0];
    EXPECT_FALSE(host_.lost);
}

// The check covers the text of the boxes this model would send. "1e3", trailing text and an empty
// box are refused, and "1.5" is refused for "DOBOOT" although "-2.75" passes for "HDTA(0)".
TEST_F(DownTest, BoxesAreCheckedBeforeAnythingIsSent)
{
    struct Case {
        const char* model;
        const char* box;
        const char* text;
        bool refused;
    } cases[] = {
        {"KVR-KQ7-SA", "maxSpeedX", "12\r@05STORE", true},
        {"KVR-KQ7-SA", "HDTR(2)", "1e3", true},
        {"KVR-KQ7-SA", "DOBOOT", "1.5", true},
        {"KVR-KQ7-SA", "SyncPosU", "abc", true},
        {"KVR-KQ7-SA", "minjoy(3)", "", true},
        {"KVR-KQ7-SA", "HDTA(0)", "-2.75", false},
        {"KVR-KQ7-QZV", "maxSpeedX", "abc", false},  // never sent on a board model
        {"KVR-KQ7-QZV", "CFGIO", "3;", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.box) + " " + c.text);
        host_ = {};
        open(c.model, c.model == std::string("KVR-KQ7-SA") ? 161 : 110);
        sheet_.setText(c.box, c.text);
        EXPECT_EQ(engine_->DownloadSAP(), !c.refused);
        if (c.refused) {
            // Not even a query may have gone out, so a bad box late in the sequence cannot leave
            // the controller half written.
            EXPECT_TRUE(sent_.empty());
            ASSERT_EQ(host_.told.size(), 1u);
            EXPECT_NE(host_.told[0].find(c.box), std::string::npos) << host_.told[0];
        }
    }
}

TEST_F(DownTest, DeviceIdAndBaudQuestions)
{
    // Yes to both.
    open("KVR-KQ7-SA", 161);
    sheet_.select("DeviceIDCombo", "07");
    sheet_.select("baudCombo", "115200");
    ASSERT_TRUE(engine_->DownloadSAP()) << (host_.told.empty() ? "" : host_.told.back());
    EXPECT_EQ(host_.asked, (std::vector<std::string>{"Are you sure you want change Device ID to 07?",
                                                     "Are you sure you want change the baudrate?"}));
    // Each change follows its own query, ahead of the first Holdtrue write. The number is sent
    // with the prefix KQ7, and 115200 travels as code 5.
    EXPECT_EQ(between("DN", "SLRX=0"), (Commands{"DN", "DN=KQ707", "DB", "DB=5"}));
    EXPECT_EQ(host_.told, (std::vector<std::string>{
                              "Device ID Set.  Perform store to flash and reset power for new Device ID to take effect.",
                              "Baudrate change done.  Store to flash, exit program, and reset power for new baudrate "
                              "to take effect.",
                              "Downloaded!"}));
    EXPECT_EQ(device_->deviceNumber(), "07");

    // No to both: nothing changes, and the list shows the device's number.
    host_ = {};
    open("KVR-KQ7-SA", 161);
    sheet_.select("DeviceIDCombo", "42");
    sheet_.select("baudCombo", "19200");
    // The answers are used up in order, the first for the device number and the second for the
    // baud rate. An empty list means yes.
    host_.answers = {false, false};
    ASSERT_TRUE(engine_->DownloadSAP());
    EXPECT_EQ(between("DN", "SLRX=0"), (Commands{"DN", "DB"}));
    EXPECT_EQ(sheet_.text("DeviceIDCombo"), "03");
    // Unlike the device number, the baud list keeps the choice that was turned down.
    EXPECT_EQ(sheet_.text("baudCombo"), "19200");

    // A refused new number ends the Down with the writer's message.
    host_ = {};
    open("KVR-KQ7-SA", 161);
    sheet_.select("DeviceIDCombo", "08");
    device_->addFault(sim::SimFault::refusal("DN=KQ708"));
    EXPECT_FALSE(engine_->DownloadSAP());
    EXPECT_EQ(host_.told, (std::vector<std::string>{"Error setting device ID"}));
    EXPECT_EQ(sent_.back(), "DN=KQ708");
}

TEST_F(DownTest, ValuesNeverReadAskFirst)
{
    // Uses connect() and not open(), so no read has filled the sheet. Answering no to the one
    // question ends Down with nothing sent.
    connect("KVR-KQ7-SA", 161);
    host_.answers = {false};
    EXPECT_FALSE(engine_->DownloadSAP());
    EXPECT_TRUE(sent_.empty());
    ASSERT_EQ(host_.asked.size(), 1u);

    // A read that stopped leaves the window not read.
    device_->addFault(sim::SimFault::silence("SLOAD"));
    EXPECT_FALSE(engine_->ReadDeviceParams());
    // The stopped read left its queries in `sent_`. They have to go before the check that Down
    // sent nothing.
    sent_.clear();
    host_ = {};
    host_.answers = {false};
    EXPECT_FALSE(engine_->DownloadSAP());
    EXPECT_TRUE(sent_.empty());
}
