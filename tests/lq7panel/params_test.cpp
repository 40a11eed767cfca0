// The 2-axis parameter tables of both editions on the shared parameter
// engine, against the simulated 2-axis controller: the read and Down logs
// at the firmware steps of each edition, the controls the gates disable,
// the failures, Store, and the 43-line parameter file.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <string>
#include <vector>

#include "common/params/paramengine.h"
#include "common/params/parfile.h"
#include "lq7panel/twoaxisparams.h"
#include "sim/core/sim.h"

using namespace kinovar;
using namespace kinovar::sim;

namespace {

using Commands = std::vector<std::string>;

Commands operator+(Commands a, const Commands& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const Commands kHoldtrueReads = {"SLRX", "SLTX", "SLAX", "SLEX", "SLX", "SLRY", "SLTY", "SLAY", "SLEY", "SLY"};
const Commands kJoystickReads = {"JV1", "JV2", "JV3", "JV4", "JV5", "JV6", "JL1", "JL2",
                                 "JL3", "JL4", "JL5", "JL6", "JL7", "JL8", "JS"};

class Host : public ParamHost {
public:
    Commands told;
    bool answer = true;
    int lost = 0;
    void tell(const std::string& text) override { told.push_back(text); }
    bool ask(const std::string&, const std::string&) override { return answer; }
    void linkLost() override { ++lost; }
};

// One edition's window as data and engine over a simulated controller at
// `firmware`; an exchange the controller does not answer fails.
class TwoAxisParams {
public:
    TwoAxisParams(const TwoAxisEdition& edition, int firmware)
        : edition_(edition),
          table_(twoAxisParamTable(edition)),
          sheet_(twoAxisParamSheet(edition)),
          device_(harness_.device(model(edition), "07")),
          engine_(table_, sheet_, twoAxisParamContext(firmware),
                  [this](const std::string& c, std::string& r) {
                      sent.push_back(c);
                      const SimOutcome out = device_->exchange(c);
                      r = out.text;
                      return out.replies ? 0 : -1;
                  },
                  host)
    {
        engine_.applyOpening();
    }
    static sim::ModelProfile model(const TwoAxisEdition& e) { return e.programName == "LF3Panel" ? lf3Model() : lq7Model(); }
    Commands take()
    {
        Commands out;
        out.swap(sent);
        return out;
    }
    void preset(const std::map<std::string, std::string>& params)
    {
        device_->withState([&](SimState& s) {
            for (const auto& [k, v] : params)
                s.params[k] = v;
        });
    }
    std::string param(const std::string& name)
    {
        return device_->withState([&](SimState& s) { return s.params[name]; });
    }

    const TwoAxisEdition& edition_;
    ParamTable table_;
    ParamSheet sheet_;
    SimHarness harness_;
    std::shared_ptr<SimDevice> device_;
    Host host;
    Commands sent;
    ParamEngine engine_;
};

}  // namespace

// The read at the firmware steps of each edition: what is sent, in order,
// and what stays enabled.
TEST(TwoAxisParamRead, FirmwareStepsOfBothEditions)
{
    const Commands lq7Homing = {"HCAX", "LCAX", "HCAY", "LCAY", "LCA", "HCA", "RZ", "EDEC"};
    const Commands lf3Homing = {"HCAX", "LCAX", "HCAY", "LCAY", "HCA", "LCA", "RZ", "EDEC"};
    const Commands boot = {"DOBOOT", "EOBOOT", "IERR"};
    const Commands rest = Commands{"SLOAD", "DN", "SCVX", "SCVY"} + kHoldtrueReads + kJoystickReads +
                          Commands{"POLX", "POLY"};
    const struct {
        const TwoAxisEdition& edition;
        int firmware;
        Commands sent;
        std::vector<std::string> disabled;
    } cases[] = {
        {lq7Edition(), 117, rest,
         {"DOBOOT", "EOBOOT", "ignore", "LabelIgnore", "LCA", "HCAY", "LabelGlobal", "RZ", "EnaDec", "Sload1"}},
        {lq7Edition(), 118, boot + rest, {"LCA", "RZ", "EnaDec", "Sload1"}},
        {lq7Edition(), 120, boot + lq7Homing + rest, {"Sload1", "LabelAutoRun1"}},
        {lq7Edition(), 122, boot + lq7Homing + rest, {}},
        {lf3Edition(), 113, rest,
         {"EOPOL", "DOPOL", "DIPOL", "SAErrPolHigh", "DOBOOT", "EOBOOT", "ignore", "LCAX", "HCAY", "RZ", "EnaDec",
          "Sload1", "LabelAutoRun1"}},
        {lf3Edition(), 114, boot + rest, {"SAErrPolHigh", "LCAX", "Sload1"}},
        {lf3Edition(), 115, boot + lf3Homing + rest, {"SAErrPolHigh"}},
        {lf3Edition(), 119, boot + lf3Homing + rest, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edition.programName + " " + std::to_string(c.firmware));
        TwoAxisParams p(c.edition, c.firmware);
        p.preset({{"SLOAD", "2"}, {"HCA", "250"}});
        EXPECT_TRUE(p.engine_.ReadDeviceParams());
        EXPECT_EQ(p.take(), c.sent);
        EXPECT_TRUE(p.host.told.empty());
        for (const auto& name : c.disabled)
            EXPECT_FALSE(p.sheet_.enabled(name)) << name;
        if (c.disabled.empty()) {
            for (const auto& [name, field] : p.sheet_.fields())
                EXPECT_TRUE(field.enabled) << name;
        }
        if (c.edition.params.zeroShut) {  // LF3 keeps the global pair enabled
            EXPECT_TRUE(p.sheet_.enabled("LCA") && p.sheet_.enabled("HCA"));
        }
        // A non-zero word checks "Auto Run 0" before the two-bit form; bit 2
        // alone checks only "Auto Run 1" after it.
        const bool word = c.firmware >= c.edition.params.autoRunWordReadFrom;
        EXPECT_EQ(p.sheet_.checked("Sload"), !word);
        EXPECT_EQ(p.sheet_.checked("Sload1"), word);
        EXPECT_EQ(p.sheet_.text("DeviceName"), "07");
        // The global homing pair: read, or shut with its design text.
        const bool homing = c.firmware >= c.edition.params.homingFrom;
        EXPECT_EQ(p.sheet_.text("HCA"), homing ? "250" : c.edition.params.homingDefault);
        if (c.edition.params.zeroShut && !homing) {
            EXPECT_EQ(p.sheet_.text("LCAX"), "0");
        }
    }
}

// Bits of the polarity words, the "4X" precedence of the controller's word,
// "JS" exactly 1, the LF3 device number by its number, and the S-curve box
// that the read changes sending its command at once.
TEST(TwoAxisParamRead, WordsFlagsAndTheSCurveEcho)
{
    for (const TwoAxisEdition* e : {&lq7Edition(), &lf3Edition()}) {
        SCOPED_TRACE(e->programName);
        TwoAxisParams p(*e, 122);
        p.preset({{"POLX", "16099"}, {"POLY", "768"}, {"SCVY", "1"}, {"JS", "2"}, {"SLX", "3"}});
        p.device_->withState([](SimState& s) { s.deviceNumber = "12"; });
        EXPECT_TRUE(p.engine_.ReadDeviceParams());
        for (const char* box : {"PulsePolHigh", "DirPolHigh", "HomePolHigh", "LimitPolHigh", "ZIndexPolHigh", "DIPOL",
                                "DOPOL", "EOPOL", "SAErrPolHigh", "ClosedLoopEnable"})
            EXPECT_TRUE(p.sheet_.checked(box)) << box;
        EXPECT_FALSE(p.sheet_.checked("Check4"));
        EXPECT_EQ(p.sheet_.text("Encoder"), "4X");
        EXPECT_EQ(p.sheet_.text("EncoderY"), "4X");  // both bits
        EXPECT_FALSE(p.sheet_.checked("JoyEn"));
        EXPECT_EQ(p.sheet_.text("DeviceName"), "12");
        const Commands sent = p.take();
        const auto at = std::find(sent.begin(), sent.end(), "SCVX");
        ASSERT_NE(at, sent.end());
        EXPECT_EQ(Commands(at, at + 3), (Commands{"SCVX", "SCVY", "SCVY=1"}));
    }
}

// A failed "SCVY" ends the read with one message; the Holdtrue, joystick
// and polarity controls keep their values; "Upload" would not say
// "Uploaded!".
TEST(TwoAxisParamRead, LostRepliesEndTheReadUnusableOnesOnlyWhereExamined)
{
    TwoAxisParams p(lq7Edition(), 122);
    p.preset({{"SLRX", "9"}, {"POLX", "1"}});
    p.device_->addFault(SimFault::silence("SCVY"));
    EXPECT_FALSE(p.engine_.ReadDeviceParams());
    EXPECT_EQ(p.host.told, Commands{"Communication Error!"});
    EXPECT_EQ(p.host.lost, 1);
    EXPECT_EQ(p.take().back(), "SCVY");
    EXPECT_EQ(p.sheet_.text("ClosedRatio"), "0");
    EXPECT_FALSE(p.sheet_.checked("PulsePolHigh"));

    // A lost reply ends the read even where the reply would not be
    // examined: nothing after it is read.
    p.host.told.clear();
    p.device_->clearFaults();
    p.device_->addFault(SimFault::silence("EOBOOT"));
    EXPECT_FALSE(p.engine_.ReadDeviceParams());
    EXPECT_EQ(p.host.told, Commands{"Communication Error!"});
    EXPECT_EQ(p.host.lost, 2);
    EXPECT_EQ(p.take(), (Commands{"DOBOOT", "EOBOOT"}));
    EXPECT_EQ(p.sheet_.text("ClosedRatio"), "0");

    // An unusable reply where the reply is not examined goes on unsaid.
    p.host.told.clear();
    p.device_->clearFaults();
    p.device_->addFault(SimFault::refusal("EOBOOT"));
    p.device_->addFault(SimFault::refusal("JS"));
    EXPECT_FALSE(p.engine_.ReadDeviceParams());  // complete but for two unexamined reads
    EXPECT_TRUE(p.host.told.empty());
    EXPECT_EQ(p.sheet_.text("ClosedRatio"), "9");
    EXPECT_TRUE(p.sheet_.checked("PulsePolHigh"));
    EXPECT_EQ(p.take().size(), 42u);
}

// Down at the firmware steps: the procedures in order, the gated values
// after them, "Downloaded!" when every write was accepted; nothing stored.
TEST(TwoAxisParamDown, FirmwareStepsOfBothEditions)
{
    const Commands joystick = {"JV1=1", "JV2=0", "JV3=0", "JV4=0", "JV5=0", "JV6=0", "JL1=0", "JL2=0",
                               "JL3=0", "JL4=0", "JL5=0", "JL6=0", "JL7=-5", "JL8=0", "JO"};
    const Commands holdtrue = {"SLRX=2.5", "SLTX=0", "SLEX=0", "SLAX=0", "SLX=1",
                               "SLRY=0",   "SLTY=0", "SLEY=0", "SLAY=0", "SLY=0"};
    const struct {
        const TwoAxisEdition& edition;
        int firmware;
        Commands autoRun;
        Commands gated;
        bool greyed = false;  // "Auto Run 0" and the X S-curve box greyed, as a file's 2 leaves them
    } cases[] = {
        {lq7Edition(), 117, {"SLOAD", "SLOAD=0"}, {}},
        {lq7Edition(), 117, {"SLOAD", "SLOAD=1"}, {}, true},
        {lq7Edition(), 118, {"SLOAD", "SLOAD=0"}, {"DOBOOT=3", "EOBOOT=0", "IERR=1"}},
        {lq7Edition(), 120, {"SLOAD= 2"},
         {"DOBOOT=3", "EOBOOT=0", "IERR=1", "LCAX=100", "LCAY=100", "LCA=100", "HCAX=100", "HCAY=100", "HCA=7",
          "RZ=0", "EDEC=1"}},
        {lf3Edition(), 113, {"SLOAD", "SLOAD=0"}, {}},
        {lf3Edition(), 115, {"SLOAD= 2"},
         {"DOBOOT=3", "EOBOOT=0", "IERR=1", "LCAX=1", "LCAY=1", "HCAX=1", "HCAY=1", "HCA=7", "LCA=1", "RZ=0",
          "EDEC=1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edition.programName + " " + std::to_string(c.firmware) + (c.greyed ? " greyed" : ""));
        TwoAxisParams p(c.edition, c.firmware);
        ParamSheet& s = p.sheet_;
        s.loaded = true;
        s.select("DeviceName", "07");
        s.setChecked("Sload1", true);  // counts in the mask even where disabled
        for (const char* box : {"LCAX", "LCAY", "LCA", "HCAX", "HCAY"})
            if (c.edition.params.homingDefault == "Text1")
                s.setText(box, "1");
        s.setText("HCA", "7");
        s.setText("DOBOOT", "3");
        s.setText("EOBOOT", "0");
        s.setText("JoyMaxSpdX", "1");
        s.setText("PosInnerY", "-5");
        s.setText("ClosedRatio", "2.5");
        for (const char* box : {"ignore", "EnaDec", "JoyEn", "ClosedLoopEnable", "scvx", "PulsePolHigh",
                                "LimitPolHigh", "SAErrPolHigh", "Check4", "DirPolHighY", "HomePolHighY", "ZIndexPolHighY"})
            s.setChecked(box, true);
        s.select("Encoder", "4X");
        s.select("EncoderY", "2X");
        if (c.greyed) {
            s.setState("Sload", 2);
            s.setState("scvx", 2);
        }
        EXPECT_TRUE(p.engine_.DownloadSAP());
        EXPECT_EQ(p.host.told, Commands{"Downloaded!"});
        const std::string dn = "DN=" + c.edition.family.modelWord + "07";
        const Commands expected = c.autoRun + Commands{"SCVX", "SCVX=1", "SCVX", "SCVY", "SCVY=0", dn} + joystick +
                                  holdtrue + Commands{"POLX=8769", "POLY=419"} + c.gated;
        EXPECT_EQ(p.take(), expected);
        EXPECT_EQ(p.param("POLX"), "8769");
        EXPECT_TRUE(p.device_->withState([](SimState& st) { return st.flash.empty(); }));
    }
}

// The first failure ends Down, and its one message names it and every
// command not sent after it; a device number that is not selected leaves
// only its own command out. Nothing is stored; Store is its own button.
TEST(TwoAxisParamDown, FirstFailureEndsDownAndStoreIsItsOwn)
{
    const std::string head = "Not every parameter was written:\r\n";
    const std::string gated = "DOBOOT=0, EOBOOT=0, IERR=0, LCAX=100, LCAY=100, LCA=100, HCAX=100, HCAY=100, HCA=100, "
                              "RZ=0, EDEC=0";
    const struct {
        const char* name;
        SimFault fault;
        const char* deviceNumber;  // "" leaves none selected
        std::string lastSent;
        std::string told;
        int lost;
    } cases[] = {
        {"lost reply", SimFault::silence("JV3="), "", "JV3=0",
         head + "DN= (no device number is selected)\r\nNo Reply to Command: JV3=0\r\nDown stopped there; not sent: "
                "JV4=0, JV5=0, JV6=0, JL1=0, JL2=0, JL3=0, JL4=0, JL5=0, JL6=0, JL7=0, JL8=0, JF, SLRX=0, SLTX=0, "
                "SLEX=0, SLAX=0, SLX=0, SLRY=0, SLTY=0, SLEY=0, SLAY=0, SLY=0, POLX=0, POLY=0, " + gated,
         1},
        {"refusal", SimFault::refusal("POLY=", "?POLY", 1), "07", "POLY=0",
         head + "The controller refused POLY=0 (\"?POLY\").\r\nDown stopped there; not sent: " + gated, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TwoAxisParams p(lq7Edition(), 120);
        p.sheet_.loaded = true;
        if (*c.deviceNumber)
            p.sheet_.select("DeviceName", c.deviceNumber);
        p.device_->addFault(c.fault);
        EXPECT_FALSE(p.engine_.DownloadSAP());
        EXPECT_EQ(p.take().back(), c.lastSent);
        EXPECT_EQ(p.host.told, Commands{c.told});
        EXPECT_EQ(p.host.lost, c.lost);
    }

    TwoAxisParams p(lq7Edition(), 120);
    p.sheet_.loaded = true;
    // A box that is not a number stops Down before anything is sent.
    p.sheet_.setText("ClosedLoopTolerance", "1\rSTORE");
    EXPECT_FALSE(p.engine_.DownloadSAP());
    EXPECT_TRUE(p.take().empty());

    p.preset({{"HCA", "9"}});
    EXPECT_TRUE(p.engine_.StoreFlash());
    EXPECT_EQ(p.take(), Commands{"STORE"});
    EXPECT_EQ(p.device_->withState([](SimState& s) { return s.flash["HCA"]; }), "9");
}

// The 43-line file: every line in its place, the round trip, the "2X"
// precedence of a file's word, LF3's device number by its number, and a
// short file refused whole.
TEST(TwoAxisParFile, LinesRoundTripAndRefusals)
{
    for (const TwoAxisEdition* e : {&lq7Edition(), &lf3Edition()}) {
        SCOPED_TRACE(e->programName);
        const ParLayout layout = twoAxisParLayout(*e);
        ASSERT_EQ(layout.size(), 43u);
        TwoAxisParams p(*e, 122);
        ParamSheet& s = p.sheet_;
        for (const char* box : {"PulsePolHigh", "DirPolHigh", "HomePolHigh", "LimitPolHigh", "ZIndexPolHigh", "DIPOL",
                                "DOPOL", "EOPOL", "SAErrPolHigh", "Check4", "DirPolHighY", "HomePolHighY",
                                "ZIndexPolHighY", "scvy", "Sload1", "ignore", "ClosedLoopEnableY", "JoyEn"})
            s.setChecked(box, true);
        s.select("Encoder", "4X");
        s.select("EncoderY", "2X");
        s.select("DeviceName", "07");
        const char* boxes[] = {"DOBOOT", "EOBOOT", "LCAX", "LCAY", "LCA", "HCAX", "HCAY", "HCA", "ClosedRatio",
                               "ClosedLoopTolerance", "ClosedLoopMax", "ClosedLoopError", "ClosedRatioY",
                               "ClosedLoopToleranceY", "ClosedLoopMaxY", "ClosedLoopErrorY", "JoyMaxSpdX",
                               "JoyMaxSpdY", "JoyMaxDeltaX", "JoyMaxDeltaY", "JoyZeroTolX", "JoyZeroTolY",
                               "NegOuterX", "NegInnerX", "PosInnerX", "PosOuterX", "NegOuterY", "NegInnerY",
                               "PosInnerY", "PosOuterY"};
        int n = 10;
        for (const char* box : boxes)
            s.setText(box, std::to_string(n++));
        const auto lines = parLines(s, layout, p.engine_.context());
        const Commands expected = {"16099", "419", "0", "1", "07", "10", "11", "0", "1", "12", "13", "14", "15",
                                   "16", "17", "0", "1", "0", "18", "19", "20", "21", "0", "22", "23", "24", "25",
                                   "1", "26", "27", "28", "29", "30", "31", "32", "33", "34", "35", "36", "37",
                                   "38", "39", "1"};
        EXPECT_EQ(lines, expected);

        QTemporaryDir dir;
        const QString path = dir.path() + "/a.par";
        QString error;
        ASSERT_TRUE(writeParFile(path, lines, error)) << error.toStdString();
        std::vector<std::string> back;
        ASSERT_TRUE(readParFile(path, back));
        ParamSheet fresh = twoAxisParamSheet(*e);
        fresh.setItems("DeviceName", s.field("DeviceName").items);
        EXPECT_EQ(applyParLines(fresh, layout, p.engine_.context(), back), 0);
        for (const auto& [name, field] : s.fields()) {
            EXPECT_EQ(fresh.field(name).text, field.text) << name;
            EXPECT_EQ(fresh.field(name).state, field.state) << name;
        }

        // Both encoder bits read "2X" from a file; LF3 takes "7" as "07";
        // lines past the 43rd are not read; 20 lines change nothing.
        auto edited = back;
        edited[0] = "768";
        edited[4] = "7";
        edited.push_back("extra");
        const int bad = applyParLines(fresh, layout, p.engine_.context(), edited);
        if (e->params.deviceNumberAsIndex) {
            EXPECT_EQ(bad, 0);
            EXPECT_EQ(fresh.text("DeviceName"), "07");
            EXPECT_EQ(fresh.text("Encoder"), "2X");
        } else {
            EXPECT_EQ(bad, 5);
        }
        ParamSheet before = fresh;
        EXPECT_EQ(applyParLines(fresh, layout, p.engine_.context(), Commands(back.begin(), back.begin() + 20)), 21);
        EXPECT_EQ(fresh.text("JoyMaxSpdX"), before.text("JoyMaxSpdX"));
    }
}
