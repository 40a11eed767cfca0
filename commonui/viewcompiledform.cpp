#include "commonui/viewcompiledform.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/engines/devicesession.h"
#include "common/files/textfile.h"
#include "common/protocol/toolcontract.h"
#include "commonui/programtextbox.h"
#include "commonui/programfile.h"
#include "common/util/latin1.h"

namespace kinovar {

ViewCompiledForm::ViewCompiledForm(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("ViewCompiledForm"));
    setWindowTitle(QStringLiteral("View Compiled Program"));
    // Fixed border, no minimise or maximise button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    ProgText = new QPlainTextEdit(this);
    ProgText->setObjectName(QStringLiteral("ProgText"));
    ProgText->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    ProgText->setLineWrapMode(QPlainTextEdit::NoWrap);
    ProgText->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ProgText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Save = new QPushButton(QStringLiteral("Save"), this);
    Save->setObjectName(QStringLiteral("Save"));
    Save->setAutoDefault(false);
    Close = new QPushButton(QStringLiteral("Close"), this);
    Close->setObjectName(QStringLiteral("Close"));
    Close->setAutoDefault(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ProgText);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Save);
    buttons->addStretch();
    buttons->addWidget(Close);
    layout->addLayout(buttons);
    setFixedSize(420, 480);

    connect(Save, &QPushButton::clicked, this, &ViewCompiledForm::Save_Click);
    connect(Close, &QPushButton::clicked, this, &ViewCompiledForm::Close_Click);
}

void ViewCompiledForm::showEvent(QShowEvent* event)
{
    if (!loaded_) {
        loaded_ = true;
        Form_Load();
        if (QWidget* owner = parentWidget())
            move(owner->geometry().center() - rect().center());
    }
    QDialog::showEvent(event);
}

void ViewCompiledForm::Form_Load() { setProgramBoxText(*ProgText, latin1Bytes(txt)); }

void ViewCompiledForm::Save_Click() { SaveProgramFile(this, *ProgText); }

void ViewCompiledForm::Close_Click() { close(); }

void showCompiledProgram(DeviceSession& session, QWidget* owner, bool holdPolling)
{
    if (holdPolling)
        session.PollingSuspended = true;
    const auto content = readFileBytes(session.exePath(QString::fromLatin1(tools::kCompileOut)).toStdString());
    if (content) {
        QString text;
        for (const auto& line : splitLines(*content))
            text += latin1Text(line) + QStringLiteral("\r\n");
        ViewCompiledForm viewer(owner);
        viewer.txt = text;
        viewer.exec();
    }
    if (holdPolling)
        session.PollingSuspended = false;
}

}  // namespace kinovar
