#pragma once
// A KN7Panel test case: a simulated KN7 on TCP port 5001 of its own
// loopback address, the program's shared state pointed at it, and the
// messages the program shows.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "kn7panel/kn7app.h"
#include "kn7panel/kn7models.h"
#include "sim/core/sim.h"
#include "uitest.h"

namespace kinovar::test {

// Records messages and answers file dialogs from a queue (none left:
// Cancel) and questions from another (none left: Yes).
class Kn7Messages : public RecordingMessages {
public:
    std::deque<QString> files;
    std::deque<Answer> answers;
    QStringList titles;  // file dialogs and questions
    Answer show(QWidget* parent, const QString& text, const QString& title, Buttons buttons) override
    {
        RecordingMessages::show(parent, text, title, buttons);
        if (buttons == Buttons::Ok)
            return Answer::Ok;
        titles << title;
        if (answers.empty())
            return Answer::Yes;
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

class Kn7Case : public ::testing::Test {
protected:
    void SetUp() override { beginWindowCase(messages_); }
    void TearDown() override { endWindowCase(); }

    // A KN7 of firmware `firmware`, with the dialog's address and port set.
    std::shared_ptr<sim::SimDevice> plug(int firmware = 218)
    {
        sim::ModelProfile model = sim::kn7Model();
        model.firmware = firmware;
        device_ = sim_.device(model);
        server_ = &sim_.tcp(device_);
        app_.shared().DeviceIP = QString::fromStdString(server_->address());
        app_.shared().SocketPort = QStringLiteral("5001");
        app_.session().SoftwareVersion = QString::fromLatin1(kn7::kSoftwareVersion);
        return device_;
    }

    std::vector<std::string> sent() { return sim_.transcript().commands(sim::Transport::Tcp); }
    void clearSent() { sim_.transcript().clear(); }

    sim::SimHarness sim_;
    std::shared_ptr<sim::SimDevice> device_;
    sim::SimTcpServer* server_ = nullptr;
    kn7::Kn7App app_;
    Kn7Messages messages_;
};

inline QString noReply(const std::string& command)
{
    return QStringLiteral("Comm Error! No resposne to command: ") + QString::fromStdString(command) +
           QLatin1Char('.');
}

}  // namespace kinovar::test
