#pragma once
// The main control screen with its program panel, in a private application
// folder that holds copies of the real ProgTranslator and ProgTransfer,
// against a simulated controller over RS-485 (a pseudo-terminal) or USB (the
// simulated library, which the tools reach too).
#include <gtest/gtest.h>

#include <unistd.h>

#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <deque>
#include <memory>

#include "common/link/kinovarcom_api.h"
#include "kq7_test_support.h"
#include "common/engines/session/devicesession.h"
#include "commonui/programtextbox.h"
#include "kq7panel/main/frmmain.h"
#include "sim/core/sim.h"

#ifndef KQ7_PROGTRANSLATOR_EXE
#error "KQ7_PROGTRANSLATOR_EXE must name the ProgTranslator executable"
#endif

namespace kinovar::test {

enum class Via { Serial, Usb };

// Records messages, answers questions and file dialogs from queues (no
// file left: Cancel; no answer left: OK).
class DialogAnswers : public RecordingMessages {
public:
    std::deque<QString> files;
    std::deque<Answer> answers;
    QStringList dialogTitles;   // file dialogs
    QStringList messageTitles;  // messages and questions
    Answer show(QWidget* parent, const QString& text, const QString& title, Buttons buttons) override
    {
        RecordingMessages::show(parent, text, title, buttons);
        messageTitles << title;
        if (answers.empty())
            return Answer::Ok;
        const Answer a = answers.front();
        answers.pop_front();
        return a;
    }
    QString openFileName(QWidget*, const QString& title, const QString&, const QString&) override
    {
        return next(title);
    }
    QString saveFileName(QWidget*, const QString& title, const QString&, const QString&) override
    {
        return next(title);
    }

private:
    QString next(const QString& title)
    {
        dialogTitles << title;
        if (files.empty())
            return {};
        QString f = files.front();
        files.pop_front();
        return f;
    }
};

class ProgramScreenTest : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        setMessageService(&dialogs_);
        for (auto [from, name] : {std::pair{KQ7_PROGTRANSLATOR_EXE, "ProgTranslator"},
                                  std::pair{KQ7_PROGTRANSFER_EXE, "ProgTransfer"}})
            ASSERT_TRUE(QFile::copy(QString::fromUtf8(from), exeFile(QString::fromLatin1(name))));
    }
    void TearDown() override
    {
        screen_.reset();
        DeviceTest::TearDown();
    }

    // A controller of `model`, number "05", on the link `via`; on USB it is
    // opened as the USB choice leaves it, and the tools reach the same bus.
    void plug(sim::ModelProfile model, Via via)
    {
        via_ = via;
        device_ = sim_.device(std::move(model), "05");
        session_.SoftwareVersion = "147";
        if (via == Via::Serial) {
            sim::SimSerialLine& line = sim_.serialLine(38400, device_);
            mapPort(4, QString::fromStdString(line.path()));
            session_.LinkType = DeviceSession::LinkRs485;
            session_.DeviceAddress = "05";
            session_.ComPort = 4;
            session_.BaudText = "38400";
            return;
        }
        sim_.plugUsb(device_);
        for (const auto& [key, value] : sim_.childEnvironment())
            qputenv(key.c_str(), QByteArray::fromStdString(value));
        auto& usb = KinovarComApi::instance();
        usb.setTimeouts(5000, 5000);
        int32_t handle = 1;
        ASSERT_NE(usb.open(0, handle), 0) << usb.loadError();
        session_.LinkType = DeviceSession::LinkUsb;
        session_.UsbHandle = handle;
        session_.UsbDeviceIndex = 0;
        session_.attachUsbLink();
        session_.setLinkUp(true);
    }

    // Loads the screen with its timers held: ticks run only when a test asks.
    frmMain& open()
    {
        screen_ = std::make_unique<frmMain>(session_);
        screen_->findChild<QTimer*>("Timer1")->stop();
        screen_->findChild<QTimer*>("Timer2")->stop();
        sim_.transcript().clear();
        dialogs_.shown.clear();
        return *screen_;
    }

    void click(const char* name)
    {
        auto* b = screen_->findChild<QPushButton*>(name);
        ASSERT_TRUE(b) << name;
        ASSERT_TRUE(b->isEnabled()) << name;
        b->click();
    }
    QPlainTextEdit& box() const { return *screen_->findChild<QPlainTextEdit*>("OrgProgram"); }
    std::string boxText() const { return programBoxText(box()); }
    void setBox(const std::string& text) { setProgramBoxText(box(), text); }
    QString label(const char* name) const { return screen_->findChild<QLabel*>(name)->text(); }
    std::string file(const char* name) const { return readFile(QString::fromLatin1(name)).toStdString(); }

    // What the screen's own process sent, and what others (the tools) sent.
    std::vector<std::string> sentByUs() const { return commandsOf(true); }
    std::vector<std::string> sentByTools() const { return commandsOf(false); }
    std::vector<std::string> commandsOf(bool ours) const
    {
        std::vector<std::string> out;
        for (const auto& e : sim_.transcript().events())
            if (e.kind == sim::EventKind::Exchange && (e.pid == getpid()) == ours)
                out.push_back(e.command);
        return out;
    }
    std::string shown() const { return dialogs_.shown.join("|").toStdString(); }

    std::map<long, std::string> memory() { return device_->withState([](sim::SimState& s) { return s.program; }); }

    DialogAnswers dialogs_;
    mutable sim::SimHarness sim_;
    std::shared_ptr<sim::SimDevice> device_;
    Via via_ = Via::Serial;
    std::unique_ptr<frmMain> screen_;
};

}  // namespace kinovar::test
