#pragma once
// Every modal message box, question and file dialog of the programs goes
// through this service, so that one place decides how the operator is told
// and tests can read what was shown and answer it.
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

namespace kinovar {

enum class Answer { Ok, Cancel, Yes, No };
enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };

class MessageService {
public:
    virtual ~MessageService() = default;
    // A modal message box; returns when the operator has answered.
    virtual Answer show(QWidget* parent, const QString& text, const QString& title,
                        Buttons buttons) = 0;
    // File dialogs: an empty result is Cancel (or an empty name).
    virtual QString openFileName(QWidget* parent, const QString& title, const QString& filter,
                                 const QString& dir) = 0;
    virtual QString saveFileName(QWidget* parent, const QString& title, const QString& filter,
                                 const QString& dir) = 0;
};

// The service in use: the real dialogs unless a test installed another.
MessageService& messages();
// Installs a service (nullptr restores the real dialogs). Not owned.
void setMessageService(MessageService* service);

// Short forms.
void showMessage(QWidget* parent, const QString& text, const QString& title = QString());
Answer askQuestion(QWidget* parent, const QString& text, const QString& title = QString(),
                   Buttons buttons = Buttons::YesNo);

}  // namespace kinovar
