/*
 * Carries out compile, download, clear and upload of controller programs by writing setup files
 * for two child tools, running them and reading the files they leave in the tool folder. A text to
 * compile goes through the translator, and the transfer tool then moves the compiled file to the
 * controller; an upload takes the reverse path. Preparing commands go out before the link is
 * released, since nothing can be sent while a tool holds it. Errors raised during a tool sequence
 * travel as exceptions to the operation's catch block, which shows them. Model, firmware version
 * and port settings are read from the shared link state at each call.
 */
#include "kq7panel/device/programops.h"

#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>

#include "common/files/textfile.h"
#include "common/files/toolsetup.h"
#include "commonui/messageservice.h"
#include "kq7panel/device/modkinovar.h"
#include "kq7panel/device/programend.h"
#include "kq7panel/device/toolrunner.h"

namespace kinovar::modKinovar {

QString LargeProgramPath;
QLineEdit* UploadPathBox = nullptr;

namespace {

// A program text box is scanned with a 16-bit character position: longer
// texts cannot be compiled from a box.
constexpr size_t kMaxBoxText = 32767;

const QString kProgramFilter = QStringLiteral("Kinovar Program Files (*.prg)");

// These two convert between Qt text and device bytes, one byte per character. A character outside
// Latin-1 does not survive the way to bytes.
QString latin1(const std::string& s) { return QString::fromLatin1(s.data(), qsizetype(s.size())); }
std::string bytes(const QString& s) { return s.toLatin1().toStdString(); }

// Stays silent once the program is ending, so an operation that is unwinding does not open another
// box over the shutdown.
void tell(const QString& text)
{
    if (!programEnding())
        showMessage(QApplication::activeWindow(), text);
}

// Compares the whole name, so "KVR-KQ7-QZV-F" does not count as the board model and gets no SDM
// commands from the callers that test this.
bool isBoardModel() { return ModelName == QLatin1String("KVR-KQ7-QZV"); }

// One exchange whose status the sequence does not test. False when it took
// the link down (the link has said why) or the program is ending.
bool sendUntested(const std::string& command, std::string& reply)
{
    // SendCommand can return without touching the reply, so an old text left here could pass for
    // the new answer.
    reply.clear();
    // The status is no use for this test: over RS-485 it is 0 both for a success and for a command
    // not sent because the link is down. LinkUp tells the two apart.
    SendCommand(command, reply);
    return LinkUp && !programEnding();
}

// An exchange whose reply must be "OK"; any other reply is shown by itself.
bool replyIsOk(const std::string& command)
{
    std::string reply;
    if (!sendUntested(command, reply))
        return false;
    // The match is exact; "OK" with anything before or after it counts as a refusal.
    if (reply == "OK")
        return true;
    tell(latin1(reply));
    return false;
}

// Stops the four program threads before the program memory changes.
bool stopPrograms()
{
    std::string reply;
    // The reply texts are not judged, only the link. If it drops at "SR1=0", the commands for
    // threads 2 and 3 are not sent and the caller gives up.
    for (const char* command : {"SR0=0", "SR1=0", "SR2=0", "SR3=0"})
        if (!sendUntested(command, reply))
            return false;
    return true;
}

// The device number for ProgTransfer from the "DN" reply. A reply that does
// not carry one stops the operation before the link is released.
std::optional<std::string> readDeviceNumber()
{
    // An empty result has two causes: a lost link, which has already been reported, and a
    // malformed reply, which is reported below. Callers therefore return without a message of
    // their own.
    std::string reply;
    if (!sendUntested("DN", reply))
        return std::nullopt;
    auto number = deviceNumberOfReply(reply);
    if (!number)
        tell(QStringLiteral("The controller's device number could not be read (reply to DN: \"") +
             latin1(reply) + QStringLiteral("\"). Nothing was done."));
    return number;
}

// True when CompileOut.txt holds a compiled program; otherwise says why, so
// that no failure text is ever written into the controller.
bool compiledProgramReady()
{
    const QString path = toolFolderPath(kCompileOut);
    const auto content = FileExists(path) ? readFileBytes(path.toStdString()) : std::nullopt;
    if (!content) {
        tell(QStringLiteral("No compiled program to download! Compile the program first."));
        return false;
    }
    // The file's presence is not enough, because a failed compile leaves its error text under the
    // same name.
    const ResultVerdict verdict = judgeResultText(*content);
    if (!verdict.success) {
        tell(QStringLiteral("The last compile failed; nothing was downloaded.\r\n\r\n") + verdict.message);
        return false;
    }
    return true;
}

// False when UploadOut.txt reports a failed upload; its text is shown.
bool uploadSucceeded()
{
    const std::string content = readToolFile(kUploadOut);
    const auto lines = splitLines(content);
    if (lines.empty() || !lines.front().starts_with("UPLOAD FAILED!"))
        return true;
    QString message;
    for (const auto& line : lines)
        message += latin1(line) + QStringLiteral("\r\n");
    tell(message);
    return false;
}

// Throws when the file cannot be written, because the tool would otherwise run on the setup left
// by an earlier operation. Call it inside a try block.
void saveSetup(const char* name, const ToolSetupFile& setup)
{
    const QString path = toolFolderPath(name);
    if (!setup.save(path.toStdString()))
        throw ToolError(QStringLiteral("Cannot write file: ") + path);
}

// The first lines of every ProgTransfer setup file.
ToolSetupFile transferSetupHead(int32_t memorySize)
{
    ToolSetupFile setup;
    setup.add("LIN", std::to_string(memorySize));
    // Anything but USB is written as SERIAL. The port and baud entries are written for both kinds
    // of link.
    setup.add("COM", LinkType == LinkUsb ? "USB" : "SERIAL");
    setup.add("POR", std::to_string(ComPort));
    setup.add("BAU", bytes(BaudText));
    return setup;
}

// The callers read the tool's result file on the next line, so this must not return before the
// tool has ended.
void runTool(const char* name) { RunAndWait(toolFolderPath(name), kNormalWindow); }

void writeDecompileSetup(bool withFirmware)
{
    ToolSetupFile setup;
    setup.add("MOD", bytes(ModelName));
    setup.add("OPE", "DECOMPILE");
    setup.add("FIL", kUploadOut);
    // The VER entry goes in for an upload into the box and is left out for an upload into a file.
    if (withFirmware)
        setup.add("VER", std::to_string(FirmwareVersion));
    saveSetup(kTranslatorSetup, setup);
}

// The link handed to a child tool; taken back once, at the latest when the
// operation leaves.
class ReleasedLink {
public:
    // Copying is forbidden because two holders of the same release would each take the link back.
    ReleasedLink() = default;
    ReleasedLink(const ReleasedLink&) = delete;
    ReleasedLink& operator=(const ReleasedLink&) = delete;
    ~ReleasedLink() { takeBack(); }

    void release()
    {
        // The flag is set after the call, so a release that throws is not followed by a take-back.
        OpenComProcess();
        held_ = true;
    }
    void takeBack()
    {
        if (!held_)
            return;
        // Cleared before the call, so the destructor does nothing after an explicit takeBack, and
        // neither does a second call made while the first is still running.
        held_ = false;
        CloseComProcess();
    }

private:
    bool held_ = false;
};

// Download or clear of the program memory (the main one, or the board's SD
// card, whose setup file ends with "DEV:" after "MOD:").
enum class MemoryJob { Download, Clear, DownloadToSd };

// Everything that can refuse is asked before the link is released: link state, compiled file,
// program stop, device number, memory mode. The first refusal returns 0 with the tool not started.
int16_t writeProgramMemory(MemoryJob job, int32_t memorySize)
{
    if (!LinkUp)
        return 0;
    // A clear writes no compiled program, so it does not need one, although its setup file carries
    // the same FIL entry.
    if (job != MemoryJob::Clear && !compiledProgramReady())
        return 0;
    if (!stopPrograms())
        return 0;
    const auto device = readDeviceNumber();
    if (!device)
        return 0;
    // The SD job switches the memory mode on every model; download and clear do so only on the
    // board model. "SDM=2" goes out before the tool and "SDM=1" after it.
    const bool bracket = job == MemoryJob::DownloadToSd || isBoardModel();
    if (bracket && !replyIsOk("SDM=2"))
        return 0;

    // Declared outside the try block so that it outlives the catch: the error message is shown
    // while the link is still released, and the link comes back afterwards.
    ReleasedLink link;
    bool ranToEnd = true;
    try {
        link.release();
        ToolSetupFile setup = transferSetupHead(memorySize);
        if (job != MemoryJob::DownloadToSd)
            setup.add("DEV", *device);
        setup.add("OPE", job == MemoryJob::Clear ? "CLEAR" : "DOWNLOAD");
        setup.add("FIL", kCompileOut);
        setup.add("MOD", bytes(ModelName));
        if (job == MemoryJob::DownloadToSd)
            setup.add("DEV", *device);
        saveSetup(kTransferSetup, setup);
        runTool(kProgTransfer);
        // The returned verdict is not used. The final 1 means that the steps were completed, not
        // that the tool reported success.
        CheckResultFile(toolFolderPath(kDownloadOut));
    } catch (const std::exception& e) {
        tell(QString::fromStdString(e.what()));
        ranToEnd = false;
    }
    // Taken back here and not by the destructor, because "SDM=1" below needs a working link.
    link.takeBack();
    // The board goes back to its normal memory mode whatever the tool did.
    if (bracket && (!LinkUp || !replyIsOk("SDM=1")))
        return 0;
    // A bracketed job gets here only after "SDM=1" was answered with "OK", so a refusal of that
    // command gives 0 even when the tool ran.
    return ranToEnd ? 1 : 0;
}

// Upload through ProgTransfer, then decompile through ProgTranslator into
// `decompiled` (DecompileOut.prg, success or failure text). False, with the
// reason shown, when ProgTransfer reports a failed upload.
enum class UploadKind { IntoBox, IntoFile };

bool uploadAndDecompile(UploadKind kind, int32_t memorySize, const std::string& device,
                        std::string& decompiled)
{
    ToolSetupFile setup = transferSetupHead(memorySize);
    // The two kinds differ in order and content: DEV, OPE, FIL, MOD for the box, and OPE, MOD, DEV
    // without FIL for a file. Entries are added in the order wanted in the setup file.
    if (kind == UploadKind::IntoBox) {
        setup.add("DEV", device);
        setup.add("OPE", "UPLOAD");
        setup.add("FIL", kCompileOut);
        setup.add("MOD", bytes(ModelName));
    } else {
        setup.add("OPE", "UPLOAD");
        setup.add("MOD", bytes(ModelName));
        setup.add("DEV", device);
    }
    saveSetup(kTransferSetup, setup);
    runTool(kProgTransfer);
    if (!uploadSucceeded())
        return false;
    writeDecompileSetup(kind == UploadKind::IntoBox);
    runTool(kProgTranslator);
    decompiled = readToolFile(kDecompileOut);
    return true;
}

}  // namespace

std::optional<std::string> deviceNumberOfReply(const std::string& reply)
{
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    // The length test comes first, so the two index reads stay inside the string. "KQ705" gives
    // "05", "KQ75" is too short, and characters after the fifth are ignored.
    if (reply.size() < 5 || !reply.starts_with("KQ7") || !digit(reply[3]) || !digit(reply[4]))
        return std::nullopt;
    return reply.substr(3, 2);
}

int32_t CompileProgramText(ProgramTextBox& box)
{
    try {
        std::string text = box.text();
        if (text.empty()) {
            tell(QStringLiteral("Nothing to compile!"));
            return 0;
        }
        // The empty text has already returned, so back() has a character to read. The box and the
        // local copy get the same addition and stay in step.
        if (text.back() != '\n') {
            box.append("\r\n");
            text += "\r\n";
        }
        // The added line end counts. A text of 32,765 characters without one grows to 32,767 and
        // is refused; 32,764 grows to 32,766 and passes.
        if (text.size() >= kMaxBoxText) {
            tell(QStringLiteral("Overflow: the program text is too long to compile from this box "
                                "(32,767 characters or more)."));
            return 0;
        }
        writeWholeFile(toolFolderPath(kProgramPrg), programFileBytes(text));
        ToolSetupFile setup;
        setup.add("MOD", bytes(ModelName));
        setup.add("OPE", "COMPILE");
        setup.add("FIL", kProgramPrg);
        setup.add("VER", std::to_string(FirmwareVersion));
        saveSetup(kTranslatorSetup, setup);
        runTool(kProgTranslator);
        if (CheckResultFile(toolFolderPath(kCompileOut)) == 1) {
            const auto lines = splitLines(readToolFile(kLineCountOut));
            const std::string first = lines.empty() ? std::string() : lines.front();
            // A first line that is not a whole number is thrown as an error and ends as 0, like a
            // failed compile, so no false count reaches the caller.
            const auto count = wholeNumber32(first);
            if (!count)
                throw ToolError(QStringLiteral("Not a line count: \"") + latin1(first) + QStringLiteral("\""));
            return *count;
        }
        box.selectLine(GetCompileErrorLine());
        return 0;
    } catch (const std::exception& e) {
        // Nothing may escape from here, since Qt does not support exceptions thrown through a
        // signal handler.
        tell(QString::fromStdString(e.what()));
        return 0;
    }
}

void CompileProgramFile()
{
    if (!FileExists(LargeProgramPath)) {
        tell(QStringLiteral("Error opening file!"));
        return;
    }
    try {
        const auto content = readFileBytes(LargeProgramPath.toStdString());
        if (!content)
            throw ToolError(QStringLiteral("Cannot read file: ") + LargeProgramPath);
        // The bytes are copied unchanged under the fixed name the setup file refers to. Unlike the
        // box compile, there is no length limit and no VER entry.
        writeWholeFile(toolFolderPath(kProgramPrg), *content);
        ToolSetupFile setup;
        setup.add("MOD", bytes(ModelName));
        setup.add("OPE", "COMPILE");
        setup.add("FIL", kProgramPrg);
        saveSetup(kTranslatorSetup, setup);
        runTool(kProgTranslator);
    } catch (const std::exception& e) {
        tell(QString::fromStdString(e.what()));
    }
}

int16_t DownloadProgram(int32_t memorySize) { return writeProgramMemory(MemoryJob::Download, memorySize); }

int16_t ClearProgramSpace(int32_t memorySize) { return writeProgramMemory(MemoryJob::Clear, memorySize); }

void DownloadProgramToSD(int32_t memorySize) { writeProgramMemory(MemoryJob::DownloadToSd, memorySize); }

int16_t UploadProgramText(ProgramTextBox& box, int32_t memorySize)
{
    if (!LinkUp)
        return 0;
    const auto device = readDeviceNumber();
    if (!device)
        return 0;
    if (isBoardModel() && !replyIsOk("SDM=1"))
        return 0;

    ReleasedLink link;
    int16_t result = 0;
    try {
        link.release();
        std::string decompiled;
        if (uploadAndDecompile(UploadKind::IntoBox, memorySize, *device, decompiled)) {
            // A failed decompile never replaces the operator's text.
            const ResultVerdict verdict = judgeResultText(decompiled);
            if (verdict.success) {
                std::string text;
                // The lines are joined again with CR LF, the last one included, because that is
                // the form the box interface expects.
                for (const auto& line : splitLines(decompiled))
                    text += line + "\r\n";
                box.setText(text);
            }
            tell(verdict.message);
            result = 1;
        }
    } catch (const std::exception& e) {
        tell(QString::fromStdString(e.what()));
    }
    link.takeBack();
    return result;
}

void UploadProgramToFile(int32_t memorySize)
{
    const QString path = messages().saveFileName(QApplication::activeWindow(),
                                                 QStringLiteral("Save Uploaded Program As.."),
                                                 kProgramFilter, QString());
    if (path.isEmpty())
        return;  // Cancel
    LargeProgramPath = path;
    if (FileExists(path)) {
        const QString name = QFileInfo(path).fileName();
        if (askQuestion(QApplication::activeWindow(),
                        QStringLiteral("Are you sure you want to overwrite: ") + name + QStringLiteral("?"),
                        QStringLiteral("Create New File"), Buttons::YesNo) != Answer::Yes)
            return;
    }
    // Tested only after both dialogs, because the polling timers run while they are open and may
    // have found the link lost.
    if (!LinkUp)
        return;
    const auto device = readDeviceNumber();
    if (!device)
        return;
    // Sent without a model test, unlike the upload into the box, so any reply other than "OK" ends
    // the operation here.
    if (!replyIsOk("SDM=1"))
        return;

    ReleasedLink link;
    try {
        link.release();
        std::string decompiled;
        if (uploadAndDecompile(UploadKind::IntoFile, memorySize, *device, decompiled)) {
            const ResultVerdict verdict = judgeResultText(decompiled);
            tell(verdict.message);
            if (verdict.success) {
                LargeProgramPath = path;
                writeWholeFile(path, decompiled);
                if (UploadPathBox) {
                    UploadPathBox->setText(path);
                    // With the cursor at the end, a path longer than the box shows its file name.
                    UploadPathBox->setCursorPosition(int(path.size()));
                    UploadPathBox->deselect();
                }
            }
        }
    } catch (const std::exception& e) {
        tell(QString::fromStdString(e.what()));
    }
    link.takeBack();
}

}  // namespace kinovar::modKinovar
