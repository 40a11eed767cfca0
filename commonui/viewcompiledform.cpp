/*
 * Shows the compiler's output in a modal window, as a list or as text, and saves it on request.
 * showCompiledProgram reads the file, fills rows or txt and runs the form; Form_Load copies them
 * into the widget at the first show, so they must be set before exec(). The constructor creates
 * either viewList or ProgText, and the later methods choose their path by testing viewList. File
 * bytes are taken as Latin-1 both ways.
 */
#include "commonui/viewcompiledform.h"

#include <QFontDatabase>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/engines/session/devicesession.h"
#include "common/files/textfile.h"
#include "common/protocol/toolcontract.h"
#include "commonui/programtextbox.h"
#include "commonui/programfile.h"
#include "common/util/latin1.h"
#include "commonui/messageservice.h"

namespace kinovar {

ViewCompiledForm::ViewCompiledForm(QWidget* owner, CompiledView view) : QDialog(owner), view_(view)
{
    setObjectName(QStringLiteral("ViewCompiledForm"));
    setWindowTitle(QStringLiteral("View Compiled Program"));
    // Fixed border, no minimise or maximise button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    QWidget* content = nullptr;
    if (view_ == CompiledView::Listing) {
        viewList = new QListWidget(this);
        viewList->setObjectName(QStringLiteral("viewList"));
        viewList->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        QPalette grey = viewList->palette();
        grey.setColor(QPalette::Base, QColor(192, 192, 192));
        viewList->setPalette(grey);
        content = viewList;
    } else {
        ProgText = new QPlainTextEdit(this);
        ProgText->setObjectName(QStringLiteral("ProgText"));
        ProgText->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        ProgText->setLineWrapMode(QPlainTextEdit::NoWrap);
        ProgText->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        ProgText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        content = ProgText;
    }
    Save = new QPushButton(QStringLiteral("Save"), this);
    Save->setObjectName(QStringLiteral("Save"));
    Save->setAutoDefault(false);
    Close = new QPushButton(QStringLiteral("Close"), this);
    Close->setObjectName(QStringLiteral("Close"));
    Close->setAutoDefault(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(content);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Save);
    buttons->addStretch();
    buttons->addWidget(Close);
    layout->addLayout(buttons);
    // The size is fixed here, before the first show, because showEvent uses rect() to centre the
    // window.
    setFixedSize(420, 480);

    connect(Save, &QPushButton::clicked, this, &ViewCompiledForm::Save_Click);
    connect(Close, &QPushButton::clicked, this, &ViewCompiledForm::Close_Click);
}

void ViewCompiledForm::showEvent(QShowEvent* event)
{
    // A show event can come more than once, for instance after a hide. The flag keeps the rows
    // from being added twice and the window from jumping back to its owner.
    if (!loaded_) {
        loaded_ = true;
        Form_Load();
        if (QWidget* owner = parentWidget())
            move(owner->geometry().center() - rect().center());
    }
    QDialog::showEvent(event);
}

void ViewCompiledForm::Form_Load()
{
    if (viewList)
        viewList->addItems(rows);
    else
        setProgramBoxText(*ProgText, latin1Bytes(txt));
}

// The text view saves from the box itself, so what is saved is what the box holds at that moment,
// not txt.
void ViewCompiledForm::Save_Click()
{
    if (viewList)
        saveListing();
    else
        SaveProgramFile(this, *ProgText);
}

// Ends every row with CR LF, the last one included: rows "A" and "B" give the six bytes of
// "A\r\nB\r\n". An empty list gives an empty file.
std::string compiledListingBytes(const QStringList& rows)
{
    std::string bytes;
    for (const QString& row : rows)
        bytes += latin1Bytes(row) + "\r\n";
    return bytes;
}

// The rows as a ".cpg" listing, written through a temporary file so that a
// failed save leaves the old file whole; the failure is told.
void ViewCompiledForm::saveListing()
{
    const QString path = messages().saveFileName(this, QStringLiteral("Save Compiled Program As"),
                                                 QStringLiteral("Compiled Program Files (*.cpg)"), QString());
    // A star means that a pattern such as "*.cpg" came back instead of a name, and is treated like
    // an empty answer: nothing is saved or told.
    if (path.isEmpty() || path.contains(QLatin1Char('*')))
        return;  // Cancel
    // A path that ends in a separator, such as "out/", names a folder only and has an empty file
    // name.
    if (QFileInfo(path).fileName().isEmpty()) {
        showMessage(this, QStringLiteral("No Program Name!"));
        return;
    }
    QStringList listed;
    for (int i = 0; i < viewList->count(); ++i)
        listed << viewList->item(i)->text();
    if (!writeFileBytes(path.toStdString(), compiledListingBytes(listed))) {
        showMessage(this, QStringLiteral("Could not save ") + path + QStringLiteral("!"));
        return;
    }
    showMessage(this, QStringLiteral("Save Done!"));
}

void ViewCompiledForm::Close_Click() { close(); }

// A missing or unreadable file opens no window and gives no message in either view. holdPolling
// matters only for the text view, as the listing returns before it is looked at.
void showCompiledProgram(DeviceSession& session, QWidget* owner, CompiledView view, bool holdPolling)
{
    if (view == CompiledView::Listing) {
        const auto content =
            readFileBytes(session.exePath(QString::fromLatin1(tools::kCompileOut)).toStdString());
        if (!content)
            return;
        ViewCompiledForm viewer(owner, view);
        for (const auto& line : splitLines(*content))
            viewer.rows << latin1Text(line);
        viewer.exec();
        return;
    }
    // Polling stays suspended through the read and the whole of exec(), which returns only when
    // the window closes. The unreadable case also runs on to the reset at the end; an early return
    // added in between would leave polling suspended.
    if (holdPolling)
        session.PollingSuspended = true;
    const auto content = readFileBytes(session.exePath(QString::fromLatin1(tools::kCompileOut)).toStdString());
    if (content) {
        QString text;
        // The lines are joined again with CR LF after each one, whatever ending splitLines
        // removed, so the box gets uniform line ends.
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
