/*
 * Builds the controls for working on a program file and passes the button presses on to mode_,
 * which performs the operations and decides which buttons are enabled. A click handler gathers
 * what the operation needs, such as a path, an answer or a line limit, calls mode_, and ends in
 * refresh(), which copies the button states and line count to the widgets and tells the owner
 * through onButtonsChanged. The chosen path lives in the session, and the path box only displays
 * it.
 */
#include "commonui/largeprogramframe.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>

#include "common/engines/session/devicesession.h"
#include "common/engines/program/programops.h"
#include "commonui/formbuild.h"
#include "commonui/largeprogram.h"
#include "commonui/messageservice.h"

namespace kinovar {

namespace {

const QString kProgramFilter = QStringLiteral("Kinovar Program Files (*.prg)");

// Holds the one opener shared by all frames; a function-local static is built on first use, so it
// does not depend on the start-up order of other globals.
std::function<bool(const QString&)>& editorOpener()
{
    static std::function<bool(const QString&)> opener = [](const QString& path) {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    };
    return opener;
}

using form::button;

}  // namespace

void LargeProgramFrame::setEditorOpener(std::function<bool(const QString& path)> opener)
{
    // An empty function brings the desktop's default opener back, so the stored one can be called
    // without a check.
    editorOpener() = opener ? std::move(opener) : [](const QString& path) {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    };
}

// mode_ works on the same session and family as the frame; the frame holds both by reference, so
// they must outlive it.
LargeProgramFrame::LargeProgramFrame(DeviceSession& session, const ModelFamily& family,
                                     LargeProgramFrameNames names,
                                     std::function<std::optional<int32_t>()> memorySize, QWidget* parent)
    : QGroupBox(QStringLiteral("Stand-Alone Editor"), parent),
      session_(session),
      family_(family),
      mode_(session, family),
      memorySize_(std::move(memorySize))
{
    setObjectName(QStringLiteral("LargeFileFrame"));
    BrowsePath = new QLineEdit(this);
    BrowsePath->setObjectName(QStringLiteral("BrowsePath"));
    BrowsePath->setReadOnly(true);
    BrowsePath->setEnabled(false);
    BrowsePath->setMinimumWidth(300);
    newButton = button(this, "new", "New..");
    Browse = button(this, "Browse", "Existing..");
    UploadSave = button(this, "UploadSave", "Upload..");
    ProgramEditor = button(this, "ProgramEditor", "Edit");
    Compile = button(this, names.compile, "Compile");
    Download = button(this, names.download, "Download");
    SaveProg = button(this, "SaveProg", "Save");
    Lines = new QLabel(QStringLiteral("0"), this);
    Lines->setObjectName(QStringLiteral("Lines"));

    auto label = [this](const QString& text) {
        auto* l = new QLabel(text, this);
        l->setWordWrap(true);
        return l;
    };
    auto* g = new QGridLayout(this);
    g->addWidget(label(QStringLiteral("Select File")), 0, 0);
    g->addWidget(BrowsePath, 0, 1, 1, 3);
    g->addWidget(newButton, 1, 1);
    g->addWidget(Browse, 1, 2);
    g->addWidget(UploadSave, 1, 3);
    g->addWidget(ProgramEditor, 2, 0);
    g->addWidget(label(QStringLiteral("Open the selected file in an editor window.  Be sure to save any changes "
                                      "before closing.")), 2, 1, 1, 3);
    g->addWidget(Compile, 3, 0);
    g->addWidget(label(QStringLiteral("Compile selected file to assembly code")), 3, 1);
    g->addWidget(label(QStringLiteral("Total Lines:")), 3, 2);
    g->addWidget(Lines, 3, 3);
    g->addWidget(Download, 4, 0);
    g->addWidget(label(QStringLiteral("Download code directly to SD Card via USB/RS-485 interface. Used for "
                                      "program sizes < 50000 compiled lines ")), 4, 1, 1, 3);
    g->addWidget(SaveProg, 5, 0);
    g->addWidget(label(QStringLiteral("Save program as \"Tervolt.txt\" for manual loading to SD Card. Used for "
                                      "larger files")), 5, 1, 1, 3);

    connect(Browse, &QPushButton::clicked, this, &LargeProgramFrame::Browse_Click);
    connect(newButton, &QPushButton::clicked, this, &LargeProgramFrame::new_Click);
    connect(UploadSave, &QPushButton::clicked, this, &LargeProgramFrame::UploadSave_Click);
    connect(ProgramEditor, &QPushButton::clicked, this, &LargeProgramFrame::ProgramEditor_Click);
    connect(Compile, &QPushButton::clicked, this, &LargeProgramFrame::Compile_Click);
    connect(Download, &QPushButton::clicked, this, &LargeProgramFrame::Download_Click);
    connect(SaveProg, &QPushButton::clicked, this, &LargeProgramFrame::SaveProg_Click);
    // Must come last: refresh() writes to the buttons and to Lines, which have to exist by then.
    // onButtonsChanged is still empty, so the owner hears nothing of this first pass.
    enter();
}

void LargeProgramFrame::enter()
{
    mode_.enter();
    BrowsePath->clear();
    refresh();
}

// mode_ is the single source of the button states, so the handlers call this after mode_ has
// changed; otherwise the widgets would show the previous state.
void LargeProgramFrame::refresh()
{
    const LargeProgramButtons& b = mode_.buttons();
    ProgramEditor->setEnabled(b.edit);
    Compile->setEnabled(b.compile);
    Download->setEnabled(b.download);
    SaveProg->setEnabled(b.save);
    Lines->setText(mode_.Lines());
    if (onButtonsChanged)
        onButtonsChanged();
}

void LargeProgramFrame::showPath()
{
    BrowsePath->setText(session_.LargeProgramPath);
    // With the cursor at the end, a path too long for the box shows its file name rather than its
    // beginning.
    BrowsePath->setCursorPosition(int(BrowsePath->text().size()));
}

void LargeProgramFrame::Browse_Click()
{
    const QString path = messages().openFileName(this, QStringLiteral("Open Kinovar Program"), kProgramFilter, {});
    if (path.isEmpty())
        return;
    // showPath() reads the path from the session, not from `path`, so it has to follow the call to
    // mode_.
    mode_.chooseExisting(path);
    showPath();
    refresh();
}

void LargeProgramFrame::new_Click()
{
    const QString path = messages().saveFileName(this, QStringLiteral("Create New File"), kProgramFilter, {});
    if (path.isEmpty())
        return;
    // mode_ asks its overwrite question through this callback, which returns true for Yes alone.
    // When nothing is created the box keeps its old path, but the buttons are still refreshed.
    const bool created = mode_.createNew(path, [this](const QString& name) {
        return askQuestion(this, QStringLiteral("Are you sure you want to overwrite: ") + name + QStringLiteral("?"),
                           QStringLiteral("Create New File"), Buttons::YesNo) == Answer::Yes;
    });
    if (created)
        showPath();
    refresh();
}

void LargeProgramFrame::UploadSave_Click()
{
    if (!session_.LinkUp())
        return;
    // An empty size skips the transfer, yet uploadFinished() and refresh() still run, as they do
    // after Cancel or a failed upload.
    if (const auto size = memorySize_()) {
        ProgramOperations operations(session_, family_);
        UploadProgramToFile(this, session_, operations, *size, BrowsePath);
    }
    mode_.uploadFinished();
    refresh();
}

void LargeProgramFrame::ProgramEditor_Click()
{
    // The opener is looked up at each click, so one set later by setEditorOpener() also serves
    // existing frames.
    mode_.edit(editorOpener());
    refresh();
}

void LargeProgramFrame::Compile_Click()
{
    mode_.compile();
    refresh();
}

void LargeProgramFrame::Download_Click()
{
    if (const auto size = memorySize_())
        mode_.download(*size);
    refresh();
}

void LargeProgramFrame::SaveProg_Click()
{
    const QString path = messages().saveFileName(this, QStringLiteral("Save Kinovar Program As"),
                                                 QStringLiteral("Tervolt SD Text File (*.txt)"),
                                                 QString::fromLatin1(kSdProgramName));
    if (path.isEmpty())
        return;  // Cancel
    mode_.saveSdProgram(path);
    refresh();
}

}  // namespace kinovar
