// The KQ7 parameter file: the 103 lines after a read, Save then Open,
// the model gate of the limit bits, files that are refused whole, and the
// lines past the 103rd that are not read.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "params_fixture.h"

using namespace kinovar;
using Lines = std::vector<std::string>;

namespace {

class ParFileTest : public test::ParamsTest {
protected:
    ParamSheet freshSheet(const std::string& model, int firmware)
    {
        ParamSheet s = kq7ParamSheet();
        test::RecordingHost host;
        ParamEngine(kq7ParamTable(), s, kq7ParamContext(model, firmware), send(), host).applyOpening();
        return s;
    }
    static void expectSameValues(const ParamSheet& a, const ParamSheet& b)
    {
        for (const auto& [name, f] : a.fields()) {
            EXPECT_EQ(f.text, b.field(name).text) << name;
            EXPECT_EQ(f.state, b.field(name).state) << name;
        }
    }
};

}  // namespace

TEST_F(ParFileTest, SaveAfterAReadGivesTheLayoutsLines)
{
    connect("KVR-KQ7-SA", 161);
    for (const auto& [k, v] : std::vector<std::pair<std::string, std::string>>{
             {"IACC", "1"}, {"DOBOOT", "5"}, {"DB", "4"}, {"SLOAD", "3"}, {"POX", "13"}, {"POY", "6"},
             {"SCVZ", "1"}, {"SLRX", "250"}, {"SLU", "1"}, {"JV1", "100"}, {"JL16", "-5"}, {"JE", "9"},
             {"JMAXU", "4.5"}, {"SYNYC", "3"}, {"SYNYP", "77"}, {"SYNUT", "20"}})
        setParam(k, v);
    device_->withState([](sim::SimState& s) { s.values["sync.X"] = "1"; });
    ASSERT_TRUE(engine_->ReadDeviceParams());

    const std::string z = " 0 ";
    Lines expected{"03", " 1 ", z, "5", "0", z, z, z, z, z, " 4 ", " 3 ", " 13 ", " 2 ", z, z, z, z, " 1 ", z};
    expected.insert(expected.end(), {"250", "0", "0", "0"});
    expected.insert(expected.end(), 12, "0");            // tolerance, attempts, error range
    expected.insert(expected.end(), {z, z, z, " 1 "});   // Holdtrue enable
    expected.push_back("100");
    expected.insert(expected.end(), 11 + 15, "0");       // the rest of JV, and JL1..JL15
    expected.push_back("-5");
    expected.push_back(" 9 ");
    expected.insert(expected.end(), {"0", "0", "0", "4.5", "0", "0", "0", "0"});
    expected.insert(expected.end(), {" 1 ", "0", "0", " 1 ", " 3 ", "77", "0", z, " 1 ", "0", "0", z, " 1 ", "0",
                                     "20", z});
    expected.insert(expected.end(), 7, z);
    expected.insert(expected.end(), {"0", z, z});
    ASSERT_EQ(expected.size(), 103u);
    EXPECT_EQ(parLines(sheet_, kq7ParLayout(), engine_->context()), expected);

    // On disk: Latin-1 lines each ended by CR LF, nothing after the last.
    QTemporaryDir dir;
    const QString path = dir.filePath("setup");  // no extension added
    QString error;
    ASSERT_TRUE(writeParFile(path, expected, error)) << error.toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("03\r\n 1 \r\n 0 \r\n5\r\n"));
    EXPECT_TRUE(bytes.endsWith("\r\n 0 \r\n 0 \r\n"));
    EXPECT_EQ(bytes.count("\r\n"), 103);
    Lines back;
    ASSERT_TRUE(readParFile(path, back));
    EXPECT_EQ(back, expected);

    // A folder that is not there: the save fails and says why.
    EXPECT_FALSE(writeParFile(dir.filePath("none/setup.par"), expected, error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(ParFileTest, SaveThenOpenRestoresEveryControl)
{
    struct Case {
        const char* model;
        int firmware;
    } cases[] = {{"KVR-KQ7-SA", 177}, {"KVR-KQ7-QZV", 110}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        connect(c.model, c.firmware);
        const ParamContext ctx = kq7ParamContext(c.model, c.firmware);
        // Every box a value of its own, every check box set in turn.
        int n = 0;
        for (auto& [name, f] : const_cast<std::map<std::string, ParamField>&>(sheet_.fields())) {
            ++n;
            if (f.kind == ParamField::Kind::Text)
                f.text = std::to_string(n * 7);
            else if (f.kind == ParamField::Kind::Check)
                f.state = n % 2;
        }
        // The limit boxes that the model's layout does not hold keep their default.
        for (const char* box : ctx.base ? std::vector<const char*>{"PolXLim", "PolYLim", "PolZLim", "PolULim"}
                                        : std::vector<const char*>{"LimitPol"})
            sheet_.setChecked(box, false);
        sheet_.setText("SyncPosY", "");                  // an empty box comes back empty
        sheet_.select("XSel", ctx.board ? "I" : ">");    // "I" travels as 4
        sheet_.select("YSel", "<");
        sheet_.select("DeviceIDCombo", "42");
        sheet_.select("baudCombo", "57600");
        sheet_.setState("ES", 2);
        const Lines lines = parLines(sheet_, kq7ParLayout(), ctx);
        ASSERT_EQ(lines.size(), 103u);

        ParamSheet opened = freshSheet(c.model, c.firmware);
        EXPECT_EQ(applyParLines(opened, kq7ParLayout(), ctx, lines), 0);
        EXPECT_TRUE(opened.loaded);
        expectSameValues(sheet_, opened);
    }
}

TEST_F(ParFileTest, LimitBitsFollowTheModel)
{
    connect("KVR-KQ7-SA", 161);
    sheet_.setChecked("LimitPol", true);
    sheet_.setChecked("PolYLim", true);  // not the base model's: not written
    const Lines fromBase = parLines(sheet_, kq7ParLayout(), kq7ParamContext("KVR-KQ7-SA", 161));
    EXPECT_EQ(fromBase[12], " 4 ");
    EXPECT_EQ(fromBase[13], " 0 ");

    const auto board = kq7ParamContext("KVR-KQ7-QZV", 110);
    ParamSheet s = freshSheet("KVR-KQ7-QZV", 110);
    s.setChecked("PolYLim", true);
    ASSERT_EQ(applyParLines(s, kq7ParLayout(), board, fromBase), 0);
    EXPECT_TRUE(s.checked("PolXLim"));
    EXPECT_FALSE(s.checked("PolYLim"));

    // A board file opened on the base model: "Limit" from line 13, the
    // other axes' bit 4 ignored.
    s.setChecked("PolXLim", false);
    s.setChecked("PolZLim", true);
    const Lines fromBoard = parLines(s, kq7ParLayout(), board);
    ParamSheet base = freshSheet("KVR-KQ7-SA", 161);
    base.setChecked("LimitPol", true);
    base.setChecked("PolZLim", true);
    ASSERT_EQ(applyParLines(base, kq7ParLayout(), kq7ParamContext("KVR-KQ7-SA", 161), fromBoard), 0);
    EXPECT_FALSE(base.checked("LimitPol"));
    EXPECT_TRUE(base.checked("PolZLim"));
}

TEST_F(ParFileTest, AWrongFileChangesNothingAndNamesItsLineAndExtraLinesAreNotRead)
{
    connect("KVR-KQ7-SA", 161);
    const auto ctx = kq7ParamContext("KVR-KQ7-SA", 161);
    ParamSheet source = freshSheet("KVR-KQ7-SA", 161);
    source.setChecked("TCHE", true);
    source.setText("DOBOOT", "9");
    const Lines good = parLines(source, kq7ParLayout(), ctx);

    struct Case {
        const char* name;
        int line;       // 1-based line to change, 0 for none
        std::string text;
        int size;       // lines in the file
        int wrongLine;  // 0: the file opens
    } cases[] = {
        {"short", 0, {}, 102, 103},
        {"long", 0, {}, 104, 0},
        {"long, a wrong line past the last", 0, {}, 110, 0},
        {"empty", 0, {}, 0, 1},
        {"empty check line", 2, "", 103, 2},
        {"check line 3", 3, " 3 ", 103, 3},
        {"one-digit device number", 1, "7", 103, 1},
        {"mask not a number", 13, "x", 103, 13},
        {"condition not a number", 78, "=", 103, 78},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Lines lines = good;
        lines.resize(size_t(c.size), "x");
        if (c.line)
            lines[size_t(c.line - 1)] = c.text;
        ParamSheet target = freshSheet("KVR-KQ7-SA", 161);
        const ParamSheet before = target;
        EXPECT_EQ(applyParLines(target, kq7ParLayout(), ctx, lines), c.wrongLine);
        expectSameValues(c.wrongLine ? before : source, target);
        EXPECT_EQ(target.loaded, c.wrongLine == 0);
    }

    // Blanks around a number do not matter; a bare digit reads the same.
    Lines bare = good;
    bare[101] = "2";
    bare[102] = "1";
    ParamSheet target = freshSheet("KVR-KQ7-SA", 161);
    ASSERT_EQ(applyParLines(target, kq7ParLayout(), ctx, bare), 0);
    EXPECT_EQ(target.state("ES"), 2);
    EXPECT_TRUE(target.checked("TCHE"));
    EXPECT_EQ(target.text("DOBOOT"), "9");
    EXPECT_EQ(splitParText("a\r\n\r\nb"), (Lines{"a", "", "b"}));
}
