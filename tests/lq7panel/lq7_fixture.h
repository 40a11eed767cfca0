#pragma once
// The 2-axis main screen of either edition in a private application folder
// that holds copies of the real ProgTranslator and ProgTransfer, against a
// simulated controller over RS-485 (a pseudo-terminal) or USB (the simulated
// library, which the tools reach too). Messages are recorded; questions and
// file dialogs are answered from queues.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <deque>
#include <memory>
#include <ostream>

#include "common/link/kinovarcom_api.h"
#include "lq7panel/frmmain.h"
#include "lq7panel/twoaxisapp.h"
#include "sim/core/sim.h"
#include "uitest.h"

#ifndef LQ7_PROGTRANSLATOR_EXE
#error "LQ7_PROGTRANSLATOR_EXE must name the ProgTranslator executable"
#endif

namespace kinovar::test {

struct TwoAxisCase {
    const char* name;
    const TwoAxisEdition& edition;
    sim::ModelProfile (*model)();
    bool usb;
};
inline void PrintTo(const TwoAxisCase& c, std::ostream* os) { *os << c.name; }

inline const TwoAxisCase kTwoAxisCases[] = {
    {"Lq7OverRs485", lq7Edition(), &sim::lq7Model, false},
    {"Lq7OverUsb", lq7Edition(), &sim::lq7Model, true},
    {"Lf3OverRs485", lf3Edition(), &sim::lf3Model, false},
    {"Lf3OverUsb", lf3Edition(), &sim::lf3Model, true},
};

// Records messages; answers questions (no answer left: OK) and file
// dialogs (no name left: Cancel) from queues.
class AnsweringMessages : public RecordingMessages {
public:
    std::deque<QString> files;
    std::deque<Answer> answers;
    QStringList titles;  // of questions and file dialogs
    Answer show(QWidget* parent, const QString& text, const QString& title, Buttons buttons) override
    {
        RecordingMessages::show(parent, text, title, buttons);
        if (buttons == Buttons::Ok)
            return Answer::Ok;
        titles << title;
        if (answers.empty())
            return Answer::Ok;
        const Answer a = answers.front();
        answers.pop_front();
        return a;
    }
    QString openFileName(QWidget*, const QString& title, const QString&, const QString&) override { return next(title); }
    QString saveFileName(QWidget*, const QString& title, const QString&, const QString&) override { return next(title); }

private:
    QString next(const QString& title)
    {
        titles << title;
        if (files.empty())
            return {};
        QString f = files.front();
        files.pop_front();
        return f;
    }
};

class TwoAxisScreenTest : public ::testing::TestWithParam<TwoAxisCase> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        QDir(dir_.path()).mkpath("EXE/ports");
        session().setExeFolder(exeDir());
        beginWindowCase(messages_);
        for (auto [from, name] : {std::pair{LQ7_PROGTRANSLATOR_EXE, "ProgTranslator"},
                                  std::pair{LQ7_PROGTRANSFER_EXE, "ProgTransfer"}})
            ASSERT_TRUE(QFile::copy(QString::fromUtf8(from), exeFile(QString::fromLatin1(name))));
    }
    void TearDown() override
    {
        screen_.reset();
        endWindowCase();
    }
    const TwoAxisEdition& edition() const { return GetParam().edition; }
    bool usb() const { return GetParam().usb; }
    DeviceSession& session() { return app_.session(); }
    QString exeDir() const { return dir_.path() + "/EXE"; }
    QString exeFile(const QString& name) const { return exeDir() + "/" + name; }
    std::string file(const char* name) const
    {
        QFile f(exeFile(QString::fromLatin1(name)));
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
    }
    void writeFile(const char* name, const QByteArray& bytes) const
    {
        QFile f(exeFile(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    // The case's controller, number "05", at `firmware`, on its link; on USB
    // the tools reach the same bus, and the screen opens device `usbIndex`.
    void plug(int firmware = 120, int usbIndex = 0)
    {
        sim::ModelProfile model = GetParam().model();
        model.firmware = firmware;
        device_ = sim_.device(model, "05");
        DeviceSession& s = session();
        if (!usb()) {
            sim::SimSerialLine& line = sim_.serialLine(38400, device_);
            sim::SimHarness::mapComPort(dir_.path().toStdString(), 4, line.path());
            s.LinkType = DeviceSession::LinkRs485;
            s.DeviceAddress = "05";
            s.ComPort = 4;
            s.BaudText = "38400";
            s.setLinkUp(true);
            return;
        }
        usbSlot_ = sim_.plugUsb(device_);
        for (const auto& [key, value] : sim_.childEnvironment())
            qputenv(key.c_str(), QByteArray::fromStdString(value));
        auto& lib = KinovarComApi::instance();
        lib.setTimeouts(5000, 5000);
        int32_t handle = 1;
        ASSERT_NE(lib.open(usbIndex, handle), 0) << lib.loadError();
        s.LinkType = DeviceSession::LinkUsb;
        s.UsbHandle = handle;
        s.attachUsbLink();
        s.setLinkUp(true);
    }
    // The main screen with its polling timer held: ticks run when a test asks.
    frmMain& open()
    {
        screen_ = std::make_unique<frmMain>(edition(), session());
        screen_->findChild<QTimer*>("Timer1")->stop();
        restart();
        return *screen_;
    }
    void restart()
    {
        sim_.transcript().clear();
        messages_.shown.clear();
    }
    void click(const char* name)
    {
        auto* b = screen_->findChild<QPushButton*>(QString::fromLatin1(name));
        ASSERT_TRUE(b) << name;
        ASSERT_TRUE(b->isEnabled()) << name;
        b->click();
    }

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
    std::string shown() const { return messages_.shown.join("|").toStdString(); }

    QTemporaryDir dir_;
    AnsweringMessages messages_;
    TwoAxisApp app_{GetParam().edition};
    mutable sim::SimHarness sim_;
    std::shared_ptr<sim::SimDevice> device_;
    int usbSlot_ = -1;  // the bus slot of the device plugged over USB
    std::unique_ptr<frmMain> screen_;
};

}  // namespace kinovar::test
