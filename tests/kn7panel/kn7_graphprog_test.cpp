// KN7Panel's graphical programmer against the simulated KN7 over TCP, with
// the real ProgTranslator and ProgTransfer in a private application folder:
// the compile's files and count, the start-up and two-step poll on the
// window's own socket, the run buttons on the wire, and the download.
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include "common/engines/devicesession.h"
#include "common/files/textfile.h"
#include "common/graphprog/gprfile.h"
#include "commonui/graphicalprogrammer.h"
#include "kn7_fixture.h"
#include "kn7panel/graphprog.h"

#ifndef KN7_PROGTRANSLATOR_EXE
#error "KN7_PROGTRANSLATOR_EXE must name the ProgTranslator executable"
#endif

using namespace kinovar;
using namespace kinovar::kn7;
using namespace kinovar::sim;
using Commands = std::vector<std::string>;

namespace {

class Kn7GraphProg : public test::Kn7Case {
protected:
    void SetUp() override
    {
        Kn7Case::SetUp();
        ASSERT_TRUE(exe_.isValid());
        app_.session().setExeFolder(exe_.path());
        for (auto [from, name] : {std::pair{KN7_PROGTRANSLATOR_EXE, "ProgTranslator"},
                                  std::pair{KN7_PROGTRANSFER_EXE, "ProgTransfer"}})
            ASSERT_TRUE(QFile::copy(QString::fromUtf8(from), exe_.filePath(QString::fromLatin1(name))));
    }
    void TearDown() override
    {
        window_.reset();
        link_.reset();
        Kn7Case::TearDown();
    }

    // Loads the window (its Load event runs); it is not shown.
    GraphicalProgrammer& load()
    {
        link_ = std::make_unique<GraphProgSocketLink>(app_);
        window_ = std::make_unique<GraphicalProgrammer>(*link_, QString::fromLatin1(kGraphicalProgrammerCaption));
        return *window_;
    }
    void restart()
    {
        clearSent();
        messages_.shown.clear();
    }
    void click(const char* name)
    {
        auto* b = window_->findChild<QPushButton*>(QString::fromLatin1(name));
        ASSERT_TRUE(b) << name;
        b->click();
    }
    QString text(const char* name) const
    {
        if (auto* box = window_->findChild<QLineEdit*>(QString::fromLatin1(name)))
            return box->text();
        return window_->findChild<QLabel*>(QString::fromLatin1(name))->text();
    }
    void openSteps(const std::vector<std::string>& steps)
    {
        const QString path = exe_.filePath(QStringLiteral("prog.gpr"));
        ASSERT_TRUE(writeFileBytes(path.toStdString(), graphprog::gprFileBytes(steps)));
        messages_.files.push_back(path);
        click("OpenProg");
    }
    std::string file(const char* name) const
    {
        QFile f(exe_.filePath(QString::fromLatin1(name)));
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string("<missing>");
    }
    std::string shown() const { return messages_.shown.join("|").toStdString(); }
    Commands commandsOf(bool ours)
    {
        Commands out;
        for (const auto& e : sim_.transcript().events())
            if (e.kind == EventKind::Exchange && (e.pid == getpid()) == ours)
                out.push_back(e.command);
        return out;
    }

    QTemporaryDir exe_;
    std::unique_ptr<GraphProgSocketLink> link_;
    std::unique_ptr<GraphicalProgrammer> window_;
};

// ---------------------------------------------------------------- compile

TEST_F(Kn7GraphProg, CompileWritesTheKn7SetupAndCountsTheLinesLessOne)
{
    plug(219);
    GraphicalProgrammer& w = load();
    EXPECT_EQ(w.windowTitle(), "Graphical Programmer v122");
    EXPECT_EQ(text("Lines"), "0");
    const bool cwdHadProgram = QFile::exists(QDir::current().filePath("Program.prg"));

    struct Case {
        std::vector<std::string> steps;
        int32_t firmware;
        std::string program;
    } cases[] = {
        {{}, 0, "WHILE 1=1\r\nENDWHILE\r\nEND\r\n"},
        {{"SET SPEED\rHSPD:2000 LSPD:200 ACC:250", "DELAY 5 MSEC"},
         224,
         "WHILE 1=1\r\n'**** SET SPEED HSPD:2000 LSPD:200 ACC:250\r\nV31=2000 \r\nV32=200 \r\nV33=250\r\n"
         "'**** DELAY 5 MSEC\r\nDELAY= 5 \r\nENDWHILE\r\nEND\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        app_.session().FirmwareVersion = c.firmware;
        w.NewProg_Click();
        if (!c.steps.empty())
            openSteps(c.steps);
        restart();
        click("Compile");
        ASSERT_EQ(shown(), "Done!") << file("CompileOut.txt");
        EXPECT_EQ(w.ProgText(), c.program);
        EXPECT_EQ(file("Program.prg"), c.program);
        EXPECT_EQ(file("progtranslator_setup.txt"),
                  "MOD:KVR-KN7-SA\r\nOPE:COMPILE\r\nFIL:Program.prg\r\nVER:" + std::to_string(c.firmware) + "\r\n");
        const std::string compiled = file("CompileOut.txt");
        const auto lines = std::count(compiled.begin(), compiled.end(), '\n');
        EXPECT_EQ(text("Lines"), QString::number(lines - 1));
        EXPECT_EQ(w.CurrentMajor(), -1);
        EXPECT_EQ(w.CurrentMinor(), -1);
    }
    EXPECT_TRUE(sent().empty()) << "a compile does not talk to the controller";
    EXPECT_EQ(QFile::exists(QDir::current().filePath("Program.prg")), cwdHadProgram)
        << "only the tool folder's Program.prg is written";

    // A failed compile shows the translator's text and keeps the count.
    const QString before = text("Lines");
    openSteps({"CUSTOM CODE:bad\rNOSUCHSTATEMENT 12"});
    restart();
    click("Compile");
    EXPECT_NE(shown().find("ailed"), std::string::npos) << shown();
    EXPECT_EQ(text("Lines"), before);
}

}  // namespace
