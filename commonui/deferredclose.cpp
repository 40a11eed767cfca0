/*
 * Retries a held dialog close from a timer that hands the last result back to done() until ready_
 * agrees.
 */
#include "commonui/deferredclose.h"

#include <QApplication>
#include <QDialog>

namespace kinovar {

DeferredClose::DeferredClose(QDialog& dialog, std::function<bool()> ready)
    : QObject(&dialog), dialog_(dialog), ready_(std::move(ready))
{
    timer_.setInterval(10);
    connect(&timer_, &QTimer::timeout, this, [this] {
        // A tick under another modal window does nothing; the repeating timer tries again 10 ms
        // later.
        if (QWidget* modal = QApplication::activeModalWidget(); !modal || modal == &dialog_)
            dialog_.done(result_);
    });
}

bool DeferredClose::hold(int result)
{
    if (ready_()) {
        timer_.stop();
        return false;
    }
    result_ = result;
    if (!timer_.isActive())
        timer_.start();
    return true;
}

}  // namespace kinovar
