// The graphical programmer's costs: generating program text from a step
// list (every kind in turn), compiling it with the real ProgTranslator, and
// the window's repaint of one page of a 5,000-step list.
//   bench_graphprog [steps...]   (default 1000 2500 5000 10000)
// Run with QT_QPA_PLATFORM=offscreen where there is no display.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/engines/builders/builderlink.h"
#include "common/engines/session/devicesession.h"
#include "common/engines/session/linkreporter.h"
#include "common/engines/program/programops.h"
#include "common/files/textfile.h"
#include "common/graphprog/generator.h"
#include "common/graphprog/gprfile.h"
#include "common/protocol/modelprofile.h"
#include "commonui/graphicalprogrammer.h"
#include "commonui/messageservice.h"

using namespace kinovar;

namespace {

// Each entry is the whole text of one step, its parts separated by carriage returns. Motion steps
// appear both with speeds of their own and with the global speed, so both forms are generated.
const char* const kSteps[] = {
    "SET SPEED\rHSPD:2000 LSPD:200 ACC:250",
    "MOVE TO POS (15)\rX1000Y-250Z30U4\rHSPD:1000 LSPD:100 ACC:300",
    "JOGY-\rUse Global Speed",
    "STOPX",
    "WAIT FOR AXIS X TO FINISH MOVE",
    "DELAY 10 MSEC",
    "WAIT FOR INPUT BIT:1 ON",
    "CHECK FOR INPUT BIT:2 ON THEN\rMOVE U TO 5000 WITH STOP FIRST\rUse Global Speed",
    "SET DIGITAL OUTPUT BIT:3 OFF",
    "SET ENABLE OUTPUT Z ON",
    "CUSTOM CODE: Pen\rV1=5,V2=6,",
    "CIRCLE MOVE CW\rCenter: X=100Y=-50\rUse Global Speed",
    "ARC MOVE CCW\rCenter: X=100Y=-50Degree=90000\rHSPD:1000 LSPD:100 ACC:300",
};

// Walks kSteps round and round with the modulo, so the kinds stay evenly mixed at any length. With
// the 13 entries, 1000 steps are 76 full rounds and then the first 12 entries, ending on the
// CIRCLE step.
std::vector<std::string> stepList(size_t n)
{
    std::vector<std::string> steps;
    for (size_t i = 0; i < n; ++i)
        steps.emplace_back(kSteps[i % std::size(kSteps)]);
    return steps;
}

// Sends what the session reports to the error stream, which keeps the table on standard output
// whole. A request to end the program is ignored and never reported as under way, so the runs go
// on.
class Quiet : public LinkReporter {
public:
    void tell(const QString& text) override { std::fprintf(stderr, "  (told: %s)\n", qPrintable(text)); }
    void endProgram() override {}
    bool programEnding() const override { return false; }
};

// Answers the Open dialog with one file; messages are printed.
class Answers : public MessageService {
public:
    // Path handed out for each Open request; main sets it before OpenProg_Click.
    QString file;
    // Returns at once with Ok, since a modal box would wait for a user who is not there.
    Answer show(QWidget*, const QString& text, const QString&, Buttons) override
    {
        std::fprintf(stderr, "  (shown: %s)\n", qPrintable(text));
        return Answer::Ok;
    }
    QString openFileName(QWidget*, const QString&, const QString&, const QString&) override { return file; }
    QString saveFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::vector<size_t> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::strtoul(argv[i], nullptr, 10));
    if (sizes.empty())
        sizes = {1000, 2500, 5000, 10000};

    QTemporaryDir dir;
    const QString exe = dir.path() + "/EXE";
    QDir().mkpath(exe);
    // The session is pointed at this folder below, so the translator has to be in it before the
    // first compile.
    QFile::copy(QString::fromUtf8(PROGTRANSLATOR_EXE), exe + "/ProgTranslator");

    Quiet reporter;
    DeviceSession session(reporter, SessionPolicies{});
    session.setExeFolder(exe);
    session.ModelName = "KVR-KQ7-SA";
    session.FirmwareVersion = 161;
    ModelFamily family;
    family.modelWord = "KQ7";
    Answers answers;
    // Registered by address, so answers has to stay alive until the service is set back to null at
    // the end.
    setMessageService(&answers);

    std::printf("%8s %12s %14s %12s %14s %12s\n", "steps", "text bytes", "generate ms", "us/step", "compile ms",
                "compiled");
    for (size_t n : sizes) {
        // Built before the timer starts, so making the list is not part of the generation time.
        const auto steps = stepList(n);
        QElapsedTimer t;
        t.start();
        const graphprog::Generation g = graphprog::BuildProgramText(steps);
        const double genMs = double(t.nsecsElapsed()) / 1e6;
        t.restart();
        // A compile that gives no value shows as 0 in the compiled column. Building the
        // ProgramOperations object counts towards the compile time.
        const int32_t lines = ProgramOperations(session, family).compileWhole(g.text).value_or(0);
        const double compileMs = double(t.nsecsElapsed()) / 1e6;
        std::printf("%8zu %12zu %14.2f %12.3f %14.1f %12d\n", n, g.text.size(), genMs, genMs * 1000 / double(n),
                    compileMs, lines);
    }

    // The window's page repaint with a 5,000-step list.
    writeFileBytes((exe + "/bench.gpr").toStdString(), graphprog::gprFileBytes(stepList(5000)));
    answers.file = exe + "/bench.gpr";
    session.LinkType = DeviceSession::LinkUsb;  // no link: the start-up sends nothing
    BuilderLinkRules rules;
    BuilderLink link(session, family, rules);
    GraphicalProgrammer window(link);
    window.show();
    window.OpenProg_Click();
    // Looked up by Qt object name, so renaming the scroll bar in the window leaves a null pointer
    // here.
    auto* selector = window.findChild<QScrollBar*>("VScroll");
    // Read after the file is opened, because the bar's maximum is taken as the page count, with
    // pages numbered from 1.
    const int pages = selector->maximum();
    double total = 0, worst = 0;
    for (int p = 1; p <= pages; ++p) {
        QElapsedTimer t;
        t.start();
        selector->setValue(p);  // redraws the page's rows
        window.repaint();       // and paints the window at once
        const double ms = double(t.nsecsElapsed()) / 1e6;
        total += ms;
        worst = std::max(worst, ms);
    }
    std::printf("page repaint (5000 steps, %d pages): mean %.2f ms, worst %.2f ms\n", pages, total / pages, worst);
    setMessageService(nullptr);
    return 0;
}
