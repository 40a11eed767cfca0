// The read of every parameter: the queries sent for each model, firmware
// and version text, what the replies fill, and how a read stops.
#include "params_fixture.h"

using namespace kinovar;
using Queries = std::vector<std::string>;

namespace {

// The axis order of the queries. Box names with an index use the same order, so 0 is X and 3 is U.
const char* const kAxes[] = {"X", "Y", "Z", "U"};

// Finishes one axis before the next: {"JMAX", "JMIN"} gives JMAXX, JMINX, JMAXY and so on.
// Swapping the loops would give the same queries in an order that the exact comparison rejects.
Queries perAxis(std::initializer_list<const char*> names, const char* suffix = "")
{
    Queries q;
    for (const char* a : kAxes)
        for (const char* n : names)
            q.push_back(std::string(n) + a + suffix);
    return q;
}
// Counts from 1, so ("JV", 12) gives JV1 to JV12.
Queries numbered(const char* name, int count)
{
    Queries q;
    for (int i = 1; i <= count; ++i)
        q.push_back(name + std::to_string(i));
    return q;
}
void add(Queries& q, const Queries& more) { q.insert(q.end(), more.begin(), more.end()); }

// One row of the table: a device and the query groups expected from it. The flags are written by
// hand and not worked out from the firmware, so a wrong gate in the engine shows up as a
// difference. Rows are filled by position, so a new flag needs its place in each row.
struct ReadCase {
    const char* model;
    int firmware;
    const char* version;
    bool dipSap, iacc, ierr, doboot, eoboot, edec, holdtrue, joystick, volts, board;
};

// Lays out the read in its fixed order, with optional groups switched by the flags. With no flag
// set 32 queries remain: "VER" and "DN", the 14 from "DB" to "SCVU", and 16 for sync.
Queries expectedRead(const ReadCase& c)
{
    Queries q{"VER", "DN"};
    if (c.dipSap) add(q, {"DIP", "SAP"});
    if (c.iacc) q.push_back("IACC");
    if (c.ierr) q.push_back("IERR");
    if (c.doboot) q.push_back("DOBOOT");
    if (c.eoboot) add(q, {"EOBOOT", "EOP", "DOP"});
    if (c.edec) q.push_back("EDEC");
    // The four polarity words are asked for twice, in two passes, so a reply that fails stops the
    // read in the first pass.
    add(q, {"DB", "SLOAD", "POX", "POY", "POZ", "POU", "POX", "POY", "POZ", "POU", "SCVX", "SCVY", "SCVZ", "SCVU"});
    // Here "SLA" comes before "SLE". The Down writes them the other way round, so the two lists
    // cannot be shared.
    if (c.holdtrue) add(q, perAxis({"SLR", "SLT", "SLA", "SLE", "SL"}));
    if (c.joystick) {
        add(q, numbered("JV", 12));
        add(q, numbered("JL", 16));
        q.push_back("JE");
    }
    // Has its own flag because firmware 138 and 139 have the joystick queries without these eight.
    if (c.volts) add(q, perAxis({"JMAX", "JMIN"}));
    // Needs no flag, as each model and firmware in the table is asked for sync. The state is read
    // with S, while Down sets it with O or F.
    for (const char* a : kAxes)
        for (const char* s : {"C", "P", "T", "S"})
            q.push_back(std::string("SYN") + a + s);
    if (c.board) add(q, {"PM", "CFGIO", "ES", "TCHE"});
    return q;
}

using ReadTest = test::ParamsTest;

}  // namespace

TEST_F(ReadTest, ReadSendsTheQueriesOfModelFirmwareAndVersion)
{
    // Neighbouring rows mostly differ by one gate, such as 158 and 159 for "DIP" and "SAP". The
    // two rows at 161 differ only in the version text, and "V161QXT" drops both joystick groups.
    // "IERR" is not read at 139, although Down writes it there.
    const ReadCase cases[] = {
        // model           fw   version    dip   iacc  ierr  dob   eob   edec  hold  joy   volts board
        {"KVR-KQ7-SA", 135, "", false, false, false, false, false, false, false, false, false, false},
        {"KVR-KQ7-SA", 136, "", false, true, false, false, false, false, false, false, false, false},
        {"KVR-KQ7-SA", 138, "", false, true, false, false, false, false, false, true, false, false},
        {"KVR-KQ7-SA", 139, "", false, true, false, false, false, false, true, true, false, false},
        {"KVR-KQ7-SA", 144, "", false, true, true, false, false, false, true, true, true, false},
        {"KVR-KQ7-SA", 148, "", false, true, true, true, false, false, true, true, true, false},
        {"KVR-KQ7-SA", 149, "", false, true, true, true, true, false, true, true, true, false},
        {"KVR-KQ7-SA", 156, "", false, true, true, true, true, true, true, true, true, false},
        {"KVR-KQ7-SA", 158, "", false, true, true, true, true, true, true, true, true, false},
        {"KVR-KQ7-SA", 159, "", true, true, true, true, true, true, true, true, true, false},
        {"KVR-KQ7-SA", 161, "V161QXT", true, true, true, true, true, true, true, false, false, false},
        {"KVR-KQ7-SA", 161, "V161", true, true, true, true, true, true, true, true, true, false},
        {"KVR-KQ7-QZV", 110, "", true, true, true, true, true, false, true, false, false, true},
        {"KVR-KQ7-QZV-F", 104, "", true, true, true, true, true, false, true, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " " + std::to_string(c.firmware) + " " + c.version);
        // Cleared before connect(), so the comparison also proves that building the engine and
        // applying its opening gates sends nothing.
        sent_.clear();
        host_ = {};
        connect(c.model, c.firmware, c.version);
        EXPECT_TRUE(engine_->ReadDeviceParams());
        EXPECT_EQ(sent_, expectedRead(c));
        EXPECT_TRUE(host_.told.empty());
        EXPECT_TRUE(sheet_.loaded);
    }
}

// The first part checks the gates after a read. The later ones call connect() alone, so what they
// see comes from the opening gates.
TEST_F(ReadTest, OpeningAndReadGatesDisableControls)
{
    connect("KVR-KQ7-SA", 135);
    ASSERT_TRUE(engine_->ReadDeviceParams());
    for (const char* off : {"iacc", "ignore", "DOBOOT", "Label51", "EOBOOT", "Label52", "DOPOL", "EOPOL", "EDEC",
                            "Sload(1)", "Sload(3)", "EncPol(0)", "PollingMask(6)", "PolYLim", "CFGIO", "TCHE", "ES"})
        EXPECT_FALSE(sheet_.enabled(off)) << off;
    for (const char* on : {"DIPOL", "SAErrPol", "Sload(0)", "LimitPol", "maxSpeedX", "enableU"})
        EXPECT_TRUE(sheet_.enabled(on)) << on;
    EXPECT_EQ(sheet_.field("XSel").items, (std::vector<std::string>{"=", "<", ">"}));
    // Two-digit numbers from a list of 100, ending with "99".
    EXPECT_EQ(sheet_.field("DeviceIDCombo").items.size(), 100u);
    EXPECT_EQ(sheet_.field("DeviceIDCombo").items.back(), "99");

    connect("KVR-KQ7-SA", 151);
    EXPECT_TRUE(sheet_.enabled("Sload(3)"));
    EXPECT_FALSE(sheet_.enabled("EncPol(3)"));
    connect("KVR-KQ7-SA", 177);
    EXPECT_TRUE(sheet_.enabled("EncPol(3)"));

    connect("KVR-KQ7-QZV-F", 110);
    EXPECT_EQ(sheet_.field("USel").items, (std::vector<std::string>{"=", "<", ">", "I"}));
    for (const char* off : {"maxSpeedX", "posOutU", "enableZ", "EDEC", "LimitPol", "maxjoy(2)", "minjoy(0)"})
        EXPECT_FALSE(sheet_.enabled(off)) << off;
    EXPECT_TRUE(sheet_.enabled("PollingMask(0)"));
}

// Each value is chosen so that a wrong bit or index shows. "POX" 31 sets five bits, yet the
// encoder box stays clear at this firmware. "POY" 6 is 4 + 2, so alarm is ticked and home is not.
TEST_F(ReadTest, RepliesFillTheControls)
{
    connect("KVR-KQ7-SA", 150);
    // 9 is 8 + 1, the first and the fourth slot. Firmware 150 takes only the first.
    setParam("SLOAD", "9");
    setParam("POX", "31");
    setParam("POY", "6");
    setParam("SCVY", "1");
    setParam("DB", "3");
    setParam("SLRY", "250");
    setParam("SLY", "1");
    setParam("JL6", "-40");
    // 5 is 1 + 4, so X and Z are enabled and Y is not.
    setParam("JE", "5");
    setParam("SYNXC", "4");   // "I" is not offered on this model: the list stays
    setParam("SYNYC", "2");
    setParam("SYNZP", "-1200");
    // The simulator keeps the sync state among its `values` and not its `params`, so setParam()
    // would not reach it.
    device_->withState([](sim::SimState& s) { s.values["sync.U"] = "2"; });
    // Cleared first, so a tick found afterwards could only have come from the read.
    sheet_.setChecked("Sload(3)", false);
    ASSERT_TRUE(engine_->ReadDeviceParams());
    EXPECT_EQ(sheet_.text("DeviceIDCombo"), "03");
    EXPECT_TRUE(sheet_.checked("Sload(0)"));
    EXPECT_FALSE(sheet_.checked("Sload(3)"));  // firmware 150 reads only the first slot
    EXPECT_TRUE(sheet_.checked("PolXHome") && sheet_.checked("PolXAlarm") && sheet_.checked("LimitPol"));
    EXPECT_TRUE(sheet_.checked("dir(0)"));
    EXPECT_FALSE(sheet_.checked("EncPol(0)"));  // not read below 177
    EXPECT_FALSE(sheet_.checked("PolYHome"));
    EXPECT_TRUE(sheet_.checked("PolYAlarm"));
    EXPECT_FALSE(sheet_.checked("PolYLim"));    // bit 4 of "POY" is not the base model's
    EXPECT_TRUE(sheet_.checked("scvy"));
    EXPECT_EQ(sheet_.text("baudCombo"), "38400");
    EXPECT_EQ(sheet_.text("HDTR(1)"), "250");
    EXPECT_TRUE(sheet_.checked("HDTENA(1)"));
    EXPECT_EQ(sheet_.text("negInY"), "-40");
    EXPECT_TRUE(sheet_.checked("enableX") && sheet_.checked("enableZ") && !sheet_.checked("enableY"));
    EXPECT_EQ(sheet_.text("XSel"), "=");
    EXPECT_EQ(sheet_.text("YSel"), ">");
    EXPECT_EQ(sheet_.text("SyncPosZ"), "-1200");
    EXPECT_TRUE(sheet_.checked("SyncEnableU"));
    EXPECT_EQ(sheet_.text("DOBOOT"), "0");

    // On a board model the fourth condition is offered and read back.
    connect("KVR-KQ7-QZV", 110);
    setParam("SYNXC", "4");
    setParam("PM", "65");
    setParam("ES", "2");
    ASSERT_TRUE(engine_->ReadDeviceParams());
    EXPECT_EQ(sheet_.text("XSel"), "I");
    EXPECT_TRUE(sheet_.checked("PollingMask(0)") && sheet_.checked("PollingMask(6)"));
    EXPECT_FALSE(sheet_.checked("PollingMask(1)"));
    EXPECT_EQ(sheet_.state("ES"), 2);
}

// A refused first sync query is not a failure. The other 15 are skipped, the board queries still
// follow up to "TCHE", and the sheet counts as loaded.
TEST_F(ReadTest, SyncRefusalSkipsTheSyncPart)
{
    connect("KVR-KQ7-QZV", 110);
    device_->addFault(sim::SimFault::refusal("SYNXC"));
    ASSERT_TRUE(engine_->ReadDeviceParams());
    EXPECT_TRUE(sentWith("SYN") == std::vector<std::string>{"SYNXC"});
    EXPECT_EQ(sent_.back(), "TCHE");
    EXPECT_TRUE(sheet_.loaded);
}

TEST_F(ReadTest, AFailedOrRefusedReadStopsAndLeavesTheRest)
{
    connect("KVR-KQ7-SA", 161);
    // "IACC" is asked for before "DB" and "SLOAD" right after it. One value on each side of the
    // fault shows that boxes are filled as replies arrive and are not undone when the read stops.
    setParam("IACC", "1");
    setParam("SLOAD", "15");
    device_->addFault(sim::SimFault::silence("DB"));
    EXPECT_FALSE(engine_->ReadDeviceParams());
    EXPECT_EQ(sent_.back(), "DB");
    EXPECT_TRUE(host_.lost);
    EXPECT_EQ(host_.told, (std::vector<std::string>{"Communication Error!"}));
    EXPECT_TRUE(sheet_.checked("iacc"));        // reached before the failure
    EXPECT_FALSE(sheet_.checked("Sload(0)"));   // not reached
    EXPECT_FALSE(sheet_.loaded);

    // A refusal or a reply that is not a number stops the read the same way.
    for (const char* query : {"EOP", "POZ"}) {
        // The new device drops the fault from the round before, and the new sheet starts as not
        // loaded.
        connect("KVR-KQ7-SA", 161);
        host_ = {};
        sent_.clear();
        // The first letter picks the kind of failure: "EOP" is refused, while "POZ" answers with
        // text that is not a number.
        if (query[0] == 'E')
            device_->addFault(sim::SimFault::refusal(query));
        else
            setParam(query, "abc");
        EXPECT_FALSE(engine_->ReadDeviceParams()) << query;
        EXPECT_EQ(sent_.back(), query);
        ASSERT_EQ(host_.told.size(), 1u);
        EXPECT_TRUE(host_.told[0].starts_with(std::string("Unexpected reply to ") + query)) << host_.told[0];
        EXPECT_FALSE(sheet_.loaded);
    }
}
