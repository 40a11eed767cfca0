#pragma once
// Shared fixtures of the KQ7Panel device tests: a message service that
// records what was shown, a private EXE folder with a ports/ map, and a
// clean link state for each case.
#include <QEvent>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <gtest/gtest.h>

#include "common/engines/session/devicesession.h"
#include "common/engines/program/programops.h"
#include "commonui/messageservice.h"
#include "kq7panel/kq7app.h"
#include "kq7panel/kq7models.h"
#include "sim/core/simdevice.h"
#include "uitest.h"

namespace kinovar::test {

// A scheduled fault of a simulated device.
inline sim::SimFault fault(sim::FaultKind kind, std::string onCommand, int times = 1,
                           std::string text = {}, int gapMs = 0, size_t splitAt = 1)
{
    sim::SimFault f;
    f.kind = kind;
    f.onCommand = std::move(onCommand);
    f.times = times;
    f.text = std::move(text);
    f.gapMs = gapMs;
    f.splitAt = splitAt;
    return f;
}

// Notes the objectName of each watched window as it closes.
class CloseRecorder : public QObject {
public:
    explicit CloseRecorder(QStringList& order) : order_(order) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Close)
            order_ << watched->objectName();
        return QObject::eventFilter(watched, event);
    }

private:
    QStringList& order_;
};

// A pseudo-terminal on which something keeps sending `text` over and over
// and never falls silent, until stop() (or the end of the object). So that a
// reader that waits for silence cannot hang a test, the stream gives up by
// itself after `limitMs`; ranOut() then tells.
class StreamingLine {
public:
    explicit StreamingLine(std::string text, int limitMs = 20000);
    ~StreamingLine();
    StreamingLine(const StreamingLine&) = delete;
    StreamingLine& operator=(const StreamingLine&) = delete;
    // The end the program opens ("/dev/pts/N"); empty when none could be made.
    QString path() const { return path_; }
    void stop();
    bool ranOut() const { return ranOut_; }

private:
    std::string text_;
    int limitMs_;
    std::atomic<bool> ranOut_{false};
    QString path_;
    int master_ = -1;
    int slave_ = -1;  // keeps the line up while the program has it closed
    std::atomic<bool> stop_{false};
    std::thread writer_;
};

// A private EXE folder (so cases run in parallel), the recording message
// service, and the link state as at program start.
class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QString exeDir() const;
    QString exeFile(const QString& name) const { return exeDir() + "/" + name; }
    // Maps COM<n> to a device path (creates EXE/ports/).
    void mapPort(int n, const QString& target);
    // Creates an empty EXE/ports/, so no port number reaches a real device.
    void emptyPortMap();
    QByteArray readFile(const QString& name) const;
    // The shared waits (uitest.h), for the cases' own use.
    static bool processUntil(const std::function<bool()>& ready, int timeoutMs = 10000)
    {
        return test::processUntil(ready, timeoutMs);
    }
    static QWidget* waitForModal(int timeoutMs = 2000) { return test::waitForModal(timeoutMs); }
    static void whenModal(std::function<void(QWidget*)> action) { test::whenModal(std::move(action)); }
    void writeFile(const QString& name, const QByteArray& bytes) const;

    // The program operations over this case's session.
    ProgramOperations ops() { return ProgramOperations(session_, kq7Family()); }

    QTemporaryDir dir_;
    RecordingMessages messages_;
    Kq7App kq7_;  // the session and start data of a KQ7Panel
    DeviceSession& session_ = kq7_.session();
};

}  // namespace kinovar::test
