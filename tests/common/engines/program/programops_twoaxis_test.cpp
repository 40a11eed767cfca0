// The program operations on the data of another family than KQ7: compile,
// download and clear for the LF3 edition of the 2-axis family, with the real tools
// in a private EXE folder, over RS-485 to the simulated 2-axis controller.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "common/engines/session/devicesession.h"
#include "common/engines/session/linkreporter.h"
#include "common/engines/program/programops.h"
#include "common/files/textfile.h"
#include "common/files/toolsetup.h"
#include "common/protocol/modelgates.h"
#include "common/protocol/modelprofile.h"
#include "sim/core/sim.h"
#include "lq7panel/twoaxisedition.h"

#if !defined(PROGTRANSFER_EXE) || !defined(PROGTRANSLATOR_EXE)
#error "PROGTRANSFER_EXE and PROGTRANSLATOR_EXE must name the tools"
#endif

using namespace kinovar;
using namespace kinovar::sim;

namespace {

using Commands = std::vector<std::string>;

void ensureApp()
{
    static int argc = 1;
    static char name[] = "engines_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

// Keeps what the operator would have been told.
class ToldTexts : public LinkReporter {
public:
    QStringList told;
    void tell(const QString& text) override { told << text; }
    void endProgram() override { ending_ = true; }
    bool programEnding() const override { return ending_; }

private:
    bool ending_ = false;
};

class TextBox : public ProgramTextBox {
public:
    explicit TextBox(std::string text) : text_(std::move(text)) {}
    std::string text() const override { return text_; }
    void setText(const std::string& text) override { text_ = text; }
    void append(const std::string& text) override { text_ += text; }
    void selectLine(int16_t) override {}

private:
    std::string text_;
};

Commands commandsOf(const std::vector<SimEvent>& events, bool ours)
{
    Commands out;
    for (const auto& e : events)
        if (e.kind == EventKind::Exchange && (e.pid == getpid()) == ours)
            out.push_back(e.command);
    return out;
}

}  // namespace

TEST(TwoAxisProgramOperations, DownloadAndClearWorkOnTheFamilysData)
{
    ensureApp();
    SimHarness sim;
    auto device = sim.device(lf3Model(), "05");
    sim.serialOnComPort(sim.tempDir(), 4, 38400, device);
    const QString exe = QString::fromStdString(sim.tempDir()) + "/EXE";
    for (auto [from, name] : {std::pair{PROGTRANSFER_EXE, "ProgTransfer"},
                              std::pair{PROGTRANSLATOR_EXE, "ProgTranslator"}})
        ASSERT_TRUE(QFile::copy(QString::fromUtf8(from), exe + "/" + name));

    ToldTexts reporter;
    DeviceSession session(reporter, SessionPolicies{});
    session.setExeFolder(exe);
    session.LinkType = DeviceSession::LinkRs485;
    session.ComPort = 4;
    session.BaudText = "38400";
    session.DeviceAddress = "05";
    ASSERT_TRUE(session.openSerialLink());
    session.setLinkUp(true);

    // The model and firmware as a start-up finds them, from the family's data.
    const ModelFamily& family = lf3Edition().family;
    std::string reply;
    ASSERT_EQ(session.SendCommand("ID", reply), 0) << reporter.told.join('|').toStdString();
    const auto id = identifyModel(family, reply);
    ASSERT_TRUE(id) << reply;
    ASSERT_EQ(id->model, "KVR-LF3-SA");
    session.ModelName = QString::fromStdString(id->model);
    ASSERT_EQ(session.SendCommand("VER", reply), 0);
    const auto firmware = firmwareFromVersionReply(reply);
    ASSERT_TRUE(firmware) << reply;
    session.FirmwareVersion = *firmware;

    ProgramOperations ops(session, family);
    TextBox box("V1 = 5\r\nX1000\r\nY-200\r\nEND\r\n");
    ASSERT_GT(ops.CompileProgramText(box), 0) << reporter.told.join('|').toStdString();
    const auto compiled = splitLines(readFileBytes((exe + "/CompileOut.txt").toStdString()).value_or(""));
    ASSERT_FALSE(compiled.empty());

    // A line left from an earlier program, past the new one.
    device->withState([](SimState& s) { s.program[1200] = "V2=1"; });
    auto memory = [&] { return device->withState([](SimState& s) { return s.program; }); };

    const struct {
        const char* operation;
        std::function<int16_t()> run;
        std::function<void()> memoryAfter;
    } steps[] = {
        {"DOWNLOAD", [&] { return ops.DownloadProgram(id->programLines); },
         [&] {
             const auto mem = memory();
             for (size_t i = 0; i < compiled.size(); ++i)
                 if (!compiled[i].empty()) {
                     ASSERT_TRUE(mem.count(long(i))) << i;
                     EXPECT_EQ(mem.at(long(i)), compiled[i]) << i;
                 }
         }},
        {"CLEAR", [&] { return ops.ClearProgramSpace(id->programLines); },
         [&] { EXPECT_TRUE(memory().empty()) << memory().size() << " lines left"; }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.operation);
        sim.transcript().clear();
        reporter.told.clear();

        EXPECT_EQ(step.run(), 1);
        EXPECT_EQ(reporter.told, QStringList{"Done!"});

        // Only the family's two program threads are stopped, then the device
        // number is read from a reply that carries the family's model word.
        auto events = sim.transcript().events();
        EXPECT_EQ(commandsOf(events, true), (Commands{"SR0=0", "SR1=0", "DN"})) << sim.transcript().dump();
        EXPECT_TRUE(std::any_of(events.begin(), events.end(), [](const SimEvent& e) {
            return e.kind == EventKind::Exchange && e.command == "DN" && e.reply == "LF305";
        }));
        EXPECT_FALSE(commandsOf(events, false).empty()) << "the tool did not talk to the controller";
        for (const auto& e : events)
            EXPECT_FALSE(e.command.starts_with("SR2") || e.command.starts_with("SR3")) << e.command;

        // The tool was told the family's model and the number from "DN".
        const auto setup = ToolSetupFile::load((exe + "/progtransfer_setup.txt").toStdString());
        ASSERT_TRUE(setup);
        EXPECT_EQ(setup->value("OPE"), step.operation);
        EXPECT_EQ(setup->value("MOD"), "KVR-LF3-SA");
        EXPECT_EQ(setup->value("DEV"), "05");
        EXPECT_EQ(setup->value("LIN"), " 1275");  // the 2-axis size goes out after a blank

        step.memoryAfter();

        // The link is back and carries exchanges again.
        EXPECT_TRUE(sim.transcript().waitFor([](const auto& e) { return linkHandedToToolAndBack(e, getpid()); },
                                               std::chrono::seconds(30)))
            << sim.transcript().dump();
        EXPECT_TRUE(session.LinkUp());
        EXPECT_FALSE(session.PollingSuspended);
        reply.clear();
        EXPECT_EQ(session.SendCommand("DN", reply), 0) << reporter.told.join('|').toStdString();
        EXPECT_EQ(reply, "LF305");
    }
}
