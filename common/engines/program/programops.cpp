#include "common/engines/program/programops.h"

#include "common/engines/session/devicesession.h"
#include "common/engines/session/linkreporter.h"
#include "common/engines/program/toolrunner.h"
#include "common/files/textfile.h"
#include "common/files/toolsetup.h"
#include "common/protocol/modelprofile.h"
#include "common/protocol/statusdecode.h"
#include "common/protocol/toolcontract.h"
#include "common/util/latin1.h"

#include <chrono>
#include <thread>

namespace kinovar {

using namespace tools;

namespace {

// Holds the session's polling for a transfer (when the rules ask for it)
// and lets it run again when the transfer ends, however it ends.
class PollingHold {
public:
    PollingHold(DeviceSession& session, bool hold) : session_(session), hold_(hold)
    {
        if (hold_)
            session_.PollingSuspended = true;
    }
    ~PollingHold()
    {
        if (hold_)
            session_.PollingSuspended = false;
    }

private:
    DeviceSession& session_;
    bool hold_;
};

// A program text box is scanned with a 16-bit character position: longer
// texts cannot be compiled from a box.
constexpr size_t kMaxBoxText = 32767;

// What a failed stop batch cancelled.
const char* const kDownloadCancelled = "The download was cancelled.";
const char* const kClearCancelled = "Clear Code Space was cancelled.";
const char* const kUploadCancelled = "The upload was cancelled.";

// The window thread waits (the tool hand-off blocks it anyway).
void pause(int ms)
{
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}


}  // namespace

// The link handed to a child tool; taken back once, at the latest when the
// operation leaves.
class ProgramOperations::ReleasedLink {
public:
    ReleasedLink(DeviceSession& session, const ProgramToolRules& rules) : session_(session), rules_(rules) {}
    ReleasedLink(const ReleasedLink&) = delete;
    ReleasedLink& operator=(const ReleasedLink&) = delete;
    ~ReleasedLink() { takeBack(); }

    void release()
    {
        held_ = true;
        if (rules_.releaseLink)
            rules_.releaseLink();
        else
            session_.OpenComProcess();
    }
    void takeBack()
    {
        if (!held_)
            return;
        held_ = false;
        if (rules_.takeBackLink)
            rules_.takeBackLink();
        else
            session_.CloseComProcess();
    }

private:
    DeviceSession& session_;
    const ProgramToolRules& rules_;
    bool held_ = false;
};

ProgramOperations::ProgramOperations(DeviceSession& session, const ModelFamily& family, ProgramToolRules rules)
    : session_(session), family_(family), rules_(std::move(rules))
{
}

void ProgramOperations::tell(const QString& text)
{
    if (!session_.reporter().programEnding())
        session_.reporter().tell(text);
}

int16_t ProgramOperations::CheckResultFile(const QString& path)
{
    const ResultVerdict verdict = judgeResultFile(path);
    session_.reporter().tell(verdict.message);
    return verdict.success ? 1 : 0;
}

// One exchange whose status the sequence does not test. False when it took
// the link down (the link has said why) or the program is ending.
bool ProgramOperations::sendUntested(const std::string& command, std::string& reply)
{
    reply.clear();
    if (rules_.exchangePolicies)
        session_.SendCommand(command, reply, *rules_.exchangePolicies);
    else
        session_.SendCommand(command, reply);
    return session_.LinkUp() && !session_.reporter().programEnding();
}

// An exchange whose reply must be "OK"; any other reply is shown by itself.
bool ProgramOperations::replyIsOk(const std::string& command)
{
    std::string reply;
    if (!sendUntested(command, reply))
        return false;
    if (reply == "OK")
        return true;
    tell(latin1Text(reply));
    return false;
}

// Stops the program threads before the program memory changes: a stop
// batch, each stop sent whatever became of the ones before it. A stop whose
// reply was lost or refused (or, where the rules ask for "OK", answered
// otherwise) cancels `operation`: told once, with every stop that failed.
bool ProgramOperations::stopPrograms(const std::vector<std::string>& commands, const char* operation)
{
    struct Sent {
        std::string command;
        int status;
        std::string reply;
    };
    std::vector<Sent> sent;
    StopBatchResult result = session_.SendStopBatch(commands, [&](const std::string& command, std::string& reply) {
        reply.clear();
        const int status = rules_.exchangePolicies ? session_.SendCommand(command, reply, *rules_.exchangePolicies)
                                                   : session_.SendCommand(command, reply);
        sent.push_back({command, status, reply});
        return status;
    });
    if (rules_.stopsMustBeOk) {
        result.failures.clear();
        for (const Sent& s : sent) {
            std::string line = stopFailureLine(s.command, s.status, s.reply);
            if (line.empty() && s.reply != "OK")
                line = "The controller answered " + s.command + " with \"" + s.reply + "\", not \"OK\".";
            if (!line.empty())
                result.failures.push_back(std::move(line));
        }
    }
    if (result.stopped())
        return session_.LinkUp() && !session_.reporter().programEnding();
    // Told even while the program ends: what the link had to say was held
    // for this one message.
    session_.reporter().tell(latin1Text(result.text()) + QStringLiteral("\r\n") + QString::fromLatin1(operation));
    return false;
}

// The device number for ProgTransfer from the "DN" reply. A reply that does
// not carry one stops the operation before the link is released.
std::optional<std::string> ProgramOperations::readDeviceNumber()
{
    if (!rules_.ethernetToolPort.empty())
        return std::string();  // the tool finds the controller by its address
    std::string reply;
    if (!sendUntested("DN", reply))
        return std::nullopt;
    auto number = deviceNumberOfReply(family_, reply);
    if (!number)
        tell(QStringLiteral("The controller's device number could not be read (reply to DN: \"") +
             latin1Text(reply) + QStringLiteral("\"). Nothing was done."));
    return number;
}

QString ProgramOperations::toolPath(const char* name) const { return session_.exePath(QString::fromLatin1(name)); }

// True when CompileOut.txt holds a compiled program; otherwise says why, so
// that no failure text is ever written into the controller.
bool ProgramOperations::compiledProgramReady()
{
    const auto refusal = compiledProgramRefusal(toolPath(kCompileOut));
    if (refusal)
        tell(*refusal);
    return !refusal;
}

// False when UploadOut.txt reports a failed upload; its text is shown.
bool ProgramOperations::uploadSucceeded()
{
    const std::string content = readWholeFile(toolPath(kUploadOut));
    const auto lines = splitLines(content);
    if (lines.empty() || !lines.front().starts_with("UPLOAD FAILED!"))
        return true;
    QString message;
    for (const auto& line : lines)
        message += latin1Text(line) + QStringLiteral("\r\n");
    tell(message);
    return false;
}

void ProgramOperations::saveSetup(const char* name, const ToolSetupFile& setup)
{
    const QString path = toolPath(name);
    if (!setup.save(path.toStdString()))
        throw ToolError(QStringLiteral("Cannot write file: ") + path);
}

// The first lines of every ProgTransfer setup file.
ToolSetupFile ProgramOperations::transferSetupHead(int32_t memorySize, bool sizeAfterBlank)
{
    ToolSetupFile setup;
    setup.add(kKeyLines, sizeAfterBlank ? numberAfterBlank(memorySize) : std::to_string(memorySize));
    if (!rules_.ethernetToolPort.empty()) {
        setup.add(kKeyIpAddress, latin1Bytes(session_.IpAddress));
        setup.add(kKeyLink, "ETHERNET");
        setup.add(kKeyPort, rules_.ethernetToolPort);
        return setup;
    }
    setup.add(kKeyLink, session_.LinkType == DeviceSession::LinkUsb ? "USB" : "SERIAL");
    setup.add(kKeyPort, rules_.fixedPort.empty() ? std::to_string(session_.ComPort) : rules_.fixedPort);
    setup.add(kKeyBaud, rules_.fixedBaud.empty() ? latin1Bytes(session_.BaudText) : rules_.fixedBaud);
    return setup;
}

void ProgramOperations::runTool(const char* name) { RunAndWait(toolPath(name), kNormalWindow); }

void ProgramOperations::writeDecompileSetup(bool withFirmware)
{
    ToolSetupFile setup;
    setup.add(kKeyModel, latin1Bytes(session_.ModelName));
    setup.add(kKeyOperation, "DECOMPILE");
    setup.add(kKeyFile, kUploadOut);
    if (withFirmware && family_.toolRules.sendsFirmware)
        setup.add(kKeyFirmware, std::to_string(session_.FirmwareVersion));
    saveSetup(kTranslatorSetup, setup);
}

bool ProgramOperations::sdBracket() const { return usesSdMemoryBracket(family_, latin1Bytes(session_.ModelName)); }

// Download or clear of the program memory (the main one, or the board's SD
// card, whose setup file ends with "DEV:" after "MOD:").
int16_t ProgramOperations::writeProgramMemory(MemoryJob job, int32_t memorySize)
{
    if (!session_.LinkUp())
        return 0;
    if (job != MemoryJob::Clear && !compiledProgramReady())
        return 0;
    PollingHold hold(session_, rules_.holdPollingFirst);
    const auto& clearStops = family_.toolRules.clearStopList;
    if (!stopPrograms(job == MemoryJob::Clear && clearStops ? *clearStops : family_.stopList,
                      job == MemoryJob::Clear ? kClearCancelled : kDownloadCancelled))
        return 0;
    const auto device = readDeviceNumber();
    if (!device)
        return 0;
    const bool bracket = job == MemoryJob::DownloadToSd || sdBracket();
    if (bracket && !replyIsOk("SDM=2"))
        return 0;

    ReleasedLink link(session_, rules_);
    bool ranToEnd = true;
    try {
        ToolSetupFile setup = transferSetupHead(memorySize, family_.toolRules.memorySizeAfterBlank);
        if (job != MemoryJob::DownloadToSd && rules_.ethernetToolPort.empty())
            setup.add(kKeyDevice, *device);
        setup.add(kKeyOperation, job == MemoryJob::Clear ? "CLEAR" : "DOWNLOAD");
        setup.add(kKeyFile, kCompileOut);
        setup.add(kKeyModel, latin1Bytes(session_.ModelName));
        if (job == MemoryJob::DownloadToSd)
            setup.add(kKeyDevice, *device);
        saveSetup(kTransferSetup, setup);
        pause(rules_.releasePauseMs);
        link.release();
        pause(rules_.releasePauseMs);
        runTool(kProgTransfer);
        CheckResultFile(toolPath(kDownloadOut));
    } catch (const std::exception& e) {
        tell(QString::fromStdString(e.what()));
        ranToEnd = false;
    }
    link.takeBack();
    // The board goes back to its normal memory mode whatever the tool did.
    if (bracket && (!session_.LinkUp() || !replyIsOk("SDM=1")))
        return 0;
    return ranToEnd ? 1 : 0;
}

// Upload through ProgTransfer, then decompile through ProgTranslator into
// `decompiled` (DecompileOut.prg, success or failure text). False, with the
// reason shown, when ProgTransfer reports a failed upload.
bool ProgramOperations::uploadAndDecompile(UploadKind kind, ReleasedLink& link, int32_t memorySize, const std::string& device,
                                           std::string& decompiled)
{
    ToolSetupFile setup = transferSetupHead(memorySize, false);
    if (kind == UploadKind::IntoBox) {
        if (rules_.ethernetToolPort.empty())
            setup.add(kKeyDevice, device);
        setup.add(kKeyOperation, "UPLOAD");
        setup.add(kKeyFile, kCompileOut);
        setup.add(kKeyModel, latin1Bytes(session_.ModelName));
    } else {
        setup.add(kKeyOperation, "UPLOAD");
        setup.add(kKeyModel, latin1Bytes(session_.ModelName));
        setup.add(kKeyDevice, device);
    }
    saveSetup(kTransferSetup, setup);
    link.release();
    runTool(kProgTransfer);
    if (!uploadSucceeded())
        return false;
    writeDecompileSetup(kind == UploadKind::IntoBox);
    runTool(kProgTranslator);
    decompiled = readWholeFile(toolPath(kDecompileOut));
    return true;
}

std::string numberAfterBlank(int32_t value)
{
    return (value < 0 ? std::string() : std::string(" ")) + std::to_string(value);
}

std::optional<std::string> deviceNumberOfReply(const ModelFamily& family, const std::string& reply)
{
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    const size_t at = family.modelWord.size();
    if (family.modelWord.empty() || reply.size() < at + 2 || !reply.starts_with(family.modelWord) ||
        !digit(reply[at]) || !digit(reply[at + 1]))
        return std::nullopt;
    return reply.substr(at, 2);
}

int32_t ProgramOperations::CompileProgramText(ProgramTextBox& box) { return compileBox(box).value_or(0); }

std::optional<int32_t> ProgramOperations::compileBox(ProgramTextBox& box)
{
    lastCompileSucceeded_ = false;
    try {
        std::string text = box.text();
        if (text.empty()) {
            tell(QStringLiteral("Nothing to compile!"));
            return std::nullopt;
        }
        if (rules_.wholeTextCompile) {
            // A working copy: the box keeps its text.
            if (text.back() != '\n')
                text += "\r\n";
            if (const auto count = compile(text))
                return *count;
            box.selectLine(GetCompileErrorLine(session_.exeFolder()));
            return 0;
        }
        if (text.back() != '\n') {
            box.append("\r\n");
            text += "\r\n";
        }
        if (family_.toolRules.boxTextLimit && text.size() >= kMaxBoxText) {
            tell(QStringLiteral("Overflow: the program text is too long to compile from this box "
                                "(32,767 characters or more)."));
            return std::nullopt;
        }
        if (const auto count = compile(text))
            return count;
        box.selectLine(GetCompileErrorLine(session_.exeFolder()));
        return std::nullopt;
    } catch (const std::exception& e) {
        tell(QString::fromStdString(e.what()));
        return std::nullopt;
    }
}

std::optional<int32_t> ProgramOperations::compileWhole(const std::string& text)
{
    lastCompileSucceeded_ = false;
    try {
        return compile(text);
    } catch (const std::exception& e) {
        tell(QString::fromStdString(e.what()));
        return std::nullopt;
    }
}

bool ProgramOperations::translateWhole(const std::string& text)
{
    lastCompileSucceeded_ = false;
    try {
        translate(text);
        return true;
    } catch (const std::exception& e) {
        tell(QString::fromStdString(e.what()));
        return false;
    }
}

// Writes Program.prg and the setup file and runs ProgTranslator.
void ProgramOperations::translate(const std::string& text)
{
    writeWholeFile(toolPath(kProgramPrg), programFileBytes(text));
    ToolSetupFile setup;
    setup.add(kKeyModel, latin1Bytes(session_.ModelName));
    setup.add(kKeyOperation, "COMPILE");
    setup.add(kKeyFile, kProgramPrg);
    if (family_.toolRules.sendsFirmware)
        setup.add(kKeyFirmware, std::to_string(session_.FirmwareVersion));
    saveSetup(kTranslatorSetup, setup);
    runTool(kProgTranslator);
}

// Translates and shows the verdict: the line count, or nothing after a
// failed compile.
std::optional<int32_t> ProgramOperations::compile(const std::string& text)
{
    translate(text);
    if (CheckResultFile(toolPath(kCompileOut)) != 1)
        return std::nullopt;
    lastCompileSucceeded_ = true;
    if (rules_.wholeTextCompile || family_.toolRules.countsCompileOutLines)
        return CountCompiledLines(session_.exeFolder());
    const auto lines = splitLines(readWholeFile(toolPath(kLineCountOut)));
    const std::string first = lines.empty() ? std::string() : lines.front();
    const auto count = replyInteger(first);
    if (!count)
        throw ToolError(QStringLiteral("Not a line count: \"") + latin1Text(first) + QStringLiteral("\""));
    return *count;
}

bool ProgramOperations::CompileProgramFile()
{
    const QString& path = session_.LargeProgramPath;
    if (!FileExists(path)) {
        tell(QStringLiteral("Error opening file!"));
        return false;
    }
    try {
        const auto content = readFileBytes(path.toStdString());
        if (!content)
            throw ToolError(QStringLiteral("Cannot read file: ") + path);
        writeWholeFile(toolPath(kProgramPrg), *content);
        ToolSetupFile setup;
        setup.add(kKeyModel, latin1Bytes(session_.ModelName));
        setup.add(kKeyOperation, "COMPILE");
        setup.add(kKeyFile, kProgramPrg);
        saveSetup(kTranslatorSetup, setup);
        runTool(kProgTranslator);
    } catch (const std::exception& e) {
        tell(QString::fromStdString(e.what()));
        return false;
    }
    return true;
}

int16_t ProgramOperations::DownloadProgram(int32_t memorySize)
{
    return writeProgramMemory(MemoryJob::Download, memorySize);
}

int16_t ProgramOperations::ClearProgramSpace(int32_t memorySize)
{
    return writeProgramMemory(MemoryJob::Clear, memorySize);
}

void ProgramOperations::DownloadProgramToSD(int32_t memorySize)
{
    writeProgramMemory(MemoryJob::DownloadToSd, memorySize);
}

int16_t ProgramOperations::UploadProgramText(ProgramTextBox& box, int32_t memorySize)
{
    if (!session_.LinkUp())
        return 0;
    PollingHold hold(session_, rules_.holdPollingFirst);
    if (rules_.stopBeforeUpload && !stopPrograms(family_.stopList, kUploadCancelled))
        return 0;
    const auto device = readDeviceNumber();
    if (!device)
        return 0;
    if (sdBracket() && !replyIsOk("SDM=1"))
        return 0;

    ReleasedLink link(session_, rules_);
    int16_t result = 0;
    try {
        std::string decompiled;
        if (uploadAndDecompile(UploadKind::IntoBox, link, memorySize, *device, decompiled)) {
            // A failed decompile never replaces the operator's text.
            const ResultVerdict verdict = judgeResultText(decompiled);
            if (verdict.success) {
                std::string text;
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

bool ProgramOperations::UploadProgramIntoFile(const QString& path, int32_t memorySize)
{
    if (!session_.LinkUp())
        return false;
    const auto device = readDeviceNumber();
    if (!device)
        return false;
    if (!replyIsOk("SDM=1"))
        return false;

    ReleasedLink link(session_, rules_);
    bool written = false;
    try {
        std::string decompiled;
        if (uploadAndDecompile(UploadKind::IntoFile, link, memorySize, *device, decompiled)) {
            const ResultVerdict verdict = judgeResultText(decompiled);
            tell(verdict.message);
            if (verdict.success) {
                session_.LargeProgramPath = path;
                writeWholeFile(path, decompiled);
                written = true;
            }
        }
    } catch (const std::exception& e) {
        tell(QString::fromStdString(e.what()));
    }
    link.takeBack();
    return written;
}

int32_t CountCompiledLines(const QString& exeFolder)
{
    const QString path = exeFolder + QLatin1Char('/') + QString::fromLatin1(kCompileOut);
    const auto content = readFileBytes(path.toStdString());
    if (!content)
        throw ToolError(QStringLiteral("File not found: ") + path);
    return int32_t(splitLines(*content).size()) - 1;
}

}  // namespace kinovar
