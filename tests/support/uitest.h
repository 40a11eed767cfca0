#pragma once
// What the window tests of every program share: one headless application,
// a message service that records what was shown, bounded waits for a
// condition, and the per-case set-up of the message service and program end.
#include <QApplication>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <string>

#include "commonui/messageservice.h"

namespace kinovar::test {

// The test binary's application (offscreen unless QT_QPA_PLATFORM says
// otherwise); made on first use when the binary's main made none.
QApplication& testApplication();

// Records every message and answers OK. A hook can act while a message is
// "open", as an operator would.
class RecordingMessages : public MessageService {
public:
    QStringList shown;
    std::function<void(const QString&)> onShow;
    Answer show(QWidget*, const QString& text, const QString&, Buttons) override;
    QString openFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QString saveFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
};

// Processes events until `ready` holds; false when it still does not after
// `timeoutMs`.
bool processUntil(const std::function<bool()>& ready, int timeoutMs = 10000);
// The modal window on top, once there is one (nullptr after the wait).
QWidget* waitForModal(int timeoutMs = 2000);
// Runs `action` on the modal window on top as soon as the event loop runs
// (that is, once the window about to be shown modally is up).
void whenModal(std::function<void(QWidget*)> action);

// A left click of the operator's mouse in the middle of `widget`: a press
// and a release delivered to the widget as the window system gives them.
void leftClick(QWidget* widget);

// What is wrong with the caption `caption` of `control` in the shown
// window `window`: empty when a visible label of exactly that text stands
// whole (not cut) above the control, its middle within the control's width.
std::string captionProblem(const QWidget* window, const QString& caption, const QWidget* control);

// For one case: messages go to `messages`, and the program's end is only
// noted. endWindowCase() closes every window and puts both back.
void beginWindowCase(MessageService& messages);
void endWindowCase();

}  // namespace kinovar::test
