// KN7Panel's terminal and variables windows against the simulated KN7 over
// TCP: the log lines, an empty reply, Enter on an empty box, F1 recall kept
// across openings, the variables read one a tick and round again, and the
// main screen's poll silent while a window is open.
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include "commonui/terminalwindow.h"
#include "commonui/variablewindow.h"
#include "kn7_fixture.h"
#include "kn7panel/auxlaunchers.h"
#include "kn7panel/form1.h"

using namespace kinovar;
using namespace kinovar::kn7;
using namespace kinovar::sim;
using Commands = std::vector<std::string>;

namespace {

void press(QWidget* w, int key)
{
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

class Kn7AuxWindows : public test::Kn7Case {
protected:
    void TearDown() override
    {
        screen_.reset();
        Kn7Case::TearDown();
    }
    // The main screen loaded (the link open) with its poll off.
    Form1& open()
    {
        plug();
        screen_ = std::make_unique<Form1>(app_);
        screen_->StopPolling();
        clearSent();
        messages_.shown.clear();
        return *screen_;
    }
    static QLineEdit* box(QWidget* w, const char* name) { return w->findChild<QLineEdit*>(QString::fromLatin1(name)); }
    // Types `text` into the window's command box and presses `key`.
    static void type(QWidget* w, const char* name, const QString& text, int key = Qt::Key_Return)
    {
        box(w, name)->setText(text);
        press(box(w, name), key);
    }

    std::unique_ptr<Form1> screen_;
};

TEST_F(Kn7AuxWindows, TerminalLogsCommandsAndReplies)
{
    Form1& screen = open();
    device_->addFault(SimFault::emptyReply("ID"));
    const QString address = screen.findChild<QLabel*>("SN")->text();
    ASSERT_FALSE(address.isEmpty());
    auto* button = screen.findChild<QPushButton*>("ManualTerminal");
    ASSERT_TRUE(button->isEnabled());
    QString log, shownId;
    bool idEnabled = true, silent = false;
    test::whenModal([&](QWidget* w) {
        silent = app_.session().PollingSuspended;
        shownId = box(w, "DeviceID")->text();
        idEnabled = box(w, "DeviceID")->isEnabled();
        type(w, "SendText", "VER");
        type(w, "SendText", "ID");  // an empty reply: told by the link
        log = w->findChild<QPlainTextEdit*>("Pad")->toPlainText();
        w->findChild<QPushButton*>("Close")->click();
    });
    button->click();
    EXPECT_TRUE(silent);
    EXPECT_FALSE(app_.session().PollingSuspended);
    EXPECT_EQ(shownId, address);
    EXPECT_FALSE(idEnabled);
    EXPECT_EQ(log, ">VER\nV218\n>ID\n\n");
    EXPECT_EQ(sent(), (Commands{"VER", "ID"}));
    EXPECT_EQ(messages_.shown, QStringList{test::noReply("ID")});

    // Enter on an empty box sends and logs nothing, and F1 then brings back
    // an empty text; a new opening recalls the last command of an earlier
    // one.
    clearSent();
    {
        TerminalForm w(app_.session(), kn7AuxWindowData());
        type(&w, "SendText", "HSPD");
        w.findChild<QPushButton*>("Close")->click();
    }
    {
        TerminalForm w(app_.session(), kn7AuxWindowData());
        EXPECT_EQ(w.log(), "");
        press(box(&w, "SendText"), Qt::Key_F1);
        EXPECT_EQ(box(&w, "SendText")->text(), "HSPD");
        type(&w, "SendText", "");
        EXPECT_EQ(w.log(), "");
        press(box(&w, "SendText"), Qt::Key_F1);
        EXPECT_EQ(box(&w, "SendText")->text(), "");
    }
    EXPECT_EQ(sent(), Commands{"HSPD"});
}

TEST_F(Kn7AuxWindows, VariablesReadOneATickAndRoundAgain)
{
    open();
    device_->withState([](SimState& s) {
        s.values["v.0"] = "11";
        s.values["v.99"] = "-7";
    });
    device_->addFault(SimFault::emptyReply("V3"));
    VariableForm w(app_.session(), kn7AuxWindowData());
    w.timer()->stop();
    EXPECT_EQ(w.variableBox(99)->text(), "0");
    for (int n = 0; n < 101; ++n)
        w.Timer1_Timer();
    Commands expected;
    for (int n = 0; n < 100; ++n)
        expected.push_back("V" + std::to_string(n));
    expected.push_back("V0");
    EXPECT_EQ(sent(), expected);
    EXPECT_EQ(w.variableBox(0)->text(), "11");
    EXPECT_EQ(w.variableBox(99)->text(), "-7");
    // No reply: the link told it, the box is empty and the poll went on.
    EXPECT_EQ(w.variableBox(3)->text(), "");
    EXPECT_EQ(messages_.shown, QStringList{test::noReply("V3")});

    // A typed command goes out unseen; F1 brings it back; Enter on an empty
    // box sends nothing.
    clearSent();
    type(&w, "CommandText", "V5=42");
    EXPECT_EQ(box(&w, "CommandText")->text(), "");
    type(&w, "CommandText", "");
    press(box(&w, "CommandText"), Qt::Key_F1);
    EXPECT_EQ(box(&w, "CommandText")->text(), "");
    type(&w, "CommandText", "V6=1");
    press(box(&w, "CommandText"), Qt::Key_F1);
    EXPECT_EQ(box(&w, "CommandText")->text(), "V6=1");
    EXPECT_EQ(sent(), (Commands{"V5=42", "V6=1"}));
    EXPECT_EQ(device_->withState([](SimState& s) { return s.values["v.5"]; }), "42");
}

TEST_F(Kn7AuxWindows, VariablesButtonPollsWithTheScreenSilentAndNeedsTheLink)
{
    Form1& screen = open();
    auto* button = screen.findChild<QPushButton*>("Command6");
    ASSERT_TRUE(button->isEnabled());
    bool silent = false;
    test::whenModal([&](QWidget* w) {
        silent = app_.session().PollingSuspended;
        auto* v = qobject_cast<VariableForm*>(w);
        ASSERT_NE(v, nullptr);
        EXPECT_TRUE(test::processUntil([&] { return sent().size() >= 3; }));
        v->findChild<QPushButton*>("Close")->click();
    });
    button->click();
    EXPECT_TRUE(silent);
    EXPECT_FALSE(app_.session().PollingSuspended);
    const Commands got = sent();
    ASSERT_GE(got.size(), 3u);
    EXPECT_EQ((Commands{got[0], got[1], got[2]}), (Commands{"V0", "V1", "V2"}));

    // With the link down the window does not open.
    app_.session().setLinkUp(false);
    clearSent();
    button->click();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(sent().empty());
}

}  // namespace
