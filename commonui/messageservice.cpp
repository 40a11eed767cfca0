/*
 * Gives the program one switch point for message boxes and file dialogs. messages() returns the
 * installed service, or the Qt dialogs while none is installed, and both short forms ask it on
 * every call, so a newly installed service takes effect at once.
 */
#include "commonui/messageservice.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace kinovar {

namespace {

class DialogMessageService : public MessageService {
public:
    Answer show(QWidget* parent, const QString& text, const QString& title, Buttons buttons) override
    {
        QMessageBox::StandardButtons sb = QMessageBox::Ok;
        switch (buttons) {
        case Buttons::Ok: sb = QMessageBox::Ok; break;
        case Buttons::OkCancel: sb = QMessageBox::Ok | QMessageBox::Cancel; break;
        case Buttons::YesNo: sb = QMessageBox::Yes | QMessageBox::No; break;
        case Buttons::YesNoCancel: sb = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; break;
        }
        // A box without a title of its own carries the application's name.
        const QString caption = title.isEmpty() ? QApplication::applicationName() : title;
        QMessageBox box(buttons == Buttons::Ok ? QMessageBox::Information : QMessageBox::Question,
                        caption, text, sb, parent);
        switch (box.exec()) {
        case QMessageBox::Yes: return Answer::Yes;
        case QMessageBox::No: return Answer::No;
        case QMessageBox::Cancel: return Answer::Cancel;
        // Only Ok is left after the three cases above.
        default: return Answer::Ok;
        }
    }
    QString openFileName(QWidget* parent, const QString& title, const QString& filter, const QString& dir) override
    {
        // Qt takes the directory before the filter, the reverse of this interface's order, so the
        // two change places here.
        return QFileDialog::getOpenFileName(parent, title, dir, filter);
    }
    QString saveFileName(QWidget* parent, const QString& title, const QString& filter, const QString& dir) override
    {
        return QFileDialog::getSaveFileName(parent, title, dir, filter);
    }
};

DialogMessageService g_dialogs;
MessageService* g_service = nullptr;

}  // namespace

MessageService& messages() { return g_service ? *g_service : g_dialogs; }
// Only the pointer is kept: the caller must put nullptr back before its service is destroyed, or
// the next message goes through a dangling pointer.
void setMessageService(MessageService* service) { g_service = service; }

void showMessage(QWidget* parent, const QString& text, const QString& title)
{
    messages().show(parent, text, title, Buttons::Ok);
}

Answer askQuestion(QWidget* parent, const QString& text, const QString& title, Buttons buttons)
{
    return messages().show(parent, text, title, buttons);
}

}  // namespace kinovar
