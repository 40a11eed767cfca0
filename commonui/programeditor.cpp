/*
 * Runs a program editor dialog whose text can be compiled, exchanged with the controller, or
 * loaded from and saved to a file. Each compile, download or upload click makes a fresh
 * ProgramOperations from the session, the family and rules_, so nothing is kept in that object
 * between clicks. When sharesMainText_ is set, the main screen's text is copied in at construction
 * and copied back on Close; in between the two texts are separate. The session, the family and the
 * main text box are held by reference and must outlive the window.
 */
#include "commonui/programeditor.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/engines/session/devicesession.h"
#include "common/engines/program/programops.h"
#include "commonui/messageservice.h"
#include "commonui/programfile.h"
#include "commonui/programtextbox.h"

namespace kinovar {

ProgramEdit2::ProgramEdit2(DeviceSession& session, const ModelFamily& family, QPlainTextEdit& mainProgram,
                           MemorySize memorySize, QWidget* parent)
    : ProgramEdit2(session, family, mainProgram, std::move(memorySize), AuxWindowData{}, ProgramToolRules{}, parent)
{
}

ProgramEdit2::ProgramEdit2(DeviceSession& session, const ModelFamily& family, QPlainTextEdit& mainProgram,
                           MemorySize memorySize, const AuxWindowData& data, ProgramToolRules rules,
                           QWidget* parent)
    : QDialog(parent), session_(session), family_(family), mainProgram_(mainProgram),
      memorySize_(std::move(memorySize)), sharesMainText_(data.editorSharesMainText), rules_(std::move(rules))
{
    // A failed USB exchange from this window takes the link down and is
    // told; it never ends the program.
    if (!rules_.exchangePolicies) {
        // This works on a copy, so the session's own policies stay as they are for everyone else.
        // Only EndProgram is replaced, and policies that the caller put in the rules are used
        // unchanged.
        SessionPolicies own = session.policies();
        for (LinkPolicy* l : {&own.serial, &own.usb, &own.tcp})
            if (l->onFailure == LinkPolicy::OnFailure::EndProgram)
                l->onFailure = LinkPolicy::OnFailure::TakeLinkDown;
        rules_.exchangePolicies = own;
    }
    setObjectName(QStringLiteral("ProgramEdit2"));
    setWindowTitle(QStringLiteral("Program Editor"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    auto* layout = new QVBoxLayout(this);
    OrgProgram = new QPlainTextEdit(this);
    OrgProgram->setObjectName(QStringLiteral("OrgProgram"));
    OrgProgram->setFont(QFont(QStringLiteral("Courier"), 10));
    OrgProgram->setLineWrapMode(QPlainTextEdit::NoWrap);
    OrgProgram->setMinimumSize(560, 420);
    layout->addWidget(OrgProgram);
    auto* row = new QHBoxLayout;
    auto add = [&](const char* name, const char* caption, auto slot) {
        auto* b = new QPushButton(QString::fromLatin1(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        row->addWidget(b);
    };
    add("Command1", "Compile", [this] { Command1_Click(); });
    add("DownloadSAP", "Download", [this] { DownloadSAP_Click(); });
    add("UploadSAP", "Upload", [this] { UploadSAP_Click(); });
    add("OpenProg", "Open", [this] { OpenProgramFile(this, *OrgProgram); });
    add("SaveProg", "Save", [this] { SaveProgramFile(this, *OrgProgram); });
    add("NewProg", "New", [this] { OrgProgram->clear(); });
    add("Close", "Close", [this] { Close_Click(); });
    layout->addLayout(row);
    // The size hint must be taken after the editor and the button row are in the layout, or the
    // fixed size would not allow for them.
    setFixedSize(sizeHint());

    // Load: a copy of the main screen's text, or an empty editor.
    if (sharesMainText_)
        setProgramBoxText(*OrgProgram, programBoxText(mainProgram_));
}

void ProgramEdit2::Command1_Click()
{
    PlainTextProgramBox box(*OrgProgram);
    ProgramOperations(session_, family_, rules_).CompileProgramText(box);
}

void ProgramEdit2::DownloadSAP_Click()
{
    if (!comStatus) {
        showMessage(this, QStringLiteral("Communication not open!"));
        return;
    }
    // No size means no download. The editor's text is not passed along here, only the size.
    if (const auto size = memorySize_())
        ProgramOperations(session_, family_, rules_).DownloadProgram(*size);
}

void ProgramEdit2::UploadSAP_Click()
{
    // Unlike Download, this returns without a message.
    if (!comStatus)
        return;
    if (const auto size = memorySize_()) {
        // The box wraps the editor itself, so the uploaded text has OrgProgram as its target and
        // not the main screen.
        PlainTextProgramBox box(*OrgProgram);
        ProgramOperations(session_, family_, rules_).UploadProgramText(box, *size);
    }
}

void ProgramEdit2::Close_Click()
{
    // Until this point edits have not reached the main screen; without sharing they never do.
    if (sharesMainText_)
        setProgramBoxText(mainProgram_, programBoxText(*OrgProgram));
    accept();
}

}  // namespace kinovar
