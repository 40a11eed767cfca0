#pragma once
// A dialog's close that waits until its owner says it may go (stops still
// to go out over the dialog's link, say): the dialog's done() asks hold();
// while the owner is not ready the close is held and done() runs again
// every 10 ms, never from under a message box open over the dialog.
#include <QObject>
#include <QTimer>

#include <functional>

class QDialog;

namespace kinovar {

class DeferredClose : public QObject {
public:
    DeferredClose(QDialog& dialog, std::function<bool()> ready);
    // True while the close must wait (done(result) is called again later);
    // false when it may go on now.
    bool hold(int result);
    // The close went on: nothing more is called.
    void stop() { timer_.stop(); }

private:
    QDialog& dialog_;
    std::function<bool()> ready_;
    QTimer timer_;
    int result_ = 0;
};

}  // namespace kinovar
