// ProgTransfer's upload over a link whose replies are the fuzz input, then
// the upload file read for a decompile, as the GUI hands it on. The first
// byte picks the model, the second the link (USB, serial or Ethernet) and
// the memory size. The rest is what the controller sends, framed the way
// each link frames it:
//   USB       a length byte, then that many bytes (at most 64) of the
//             64-byte in packet, the rest of it zeros;
//   serial    characters up to CR (inside a 6-byte record a CR belongs to
//             the record where the model replies with records);
//   Ethernet  bytes up to NUL; bytes left without a NUL are a reply that
//             ended by going quiet.
// When the input runs out, the link has no reply.
#include "common/link/devicelink.h"
#include "common/link/linkpolicy.h"
#include "common/link/tcp_link.h"
#include "common/link/usb_packet.h"
#include "fuzz/support/fuzz_input.h"
#include "progtransfer/transferjob.h"
#include "progtransfer/transferlinks.h"
#include "progtransfer/transfermodels.h"
#include "progtransfer/transfertool.h"
#include "progtransfer/uploadplan.h"
#include "progtranslator/language/decompile_loader.h"
#include "progtranslator/language/stages.h"

#include <QByteArray>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <string>

using namespace kinovar;
using namespace kinovar::transfer;
using fuzz::require;

namespace {

const char* const kModels[] = {"KVR-KQ7-SA", "KVR-KQ7-QZV", "KVR-KQ7-QZV-F", "KVR-KQ7-QZV-S", "KVR-KQ7-QZV-T",
                               "KVR-KN7-SA", "KVR-LQ7-SA",  "TRB-HZ2",       "QDL-ETH",       ""};
constexpr int kMemorySizes[] = {1, 2, 85, 1275, 7650, 8388607};

class FuzzedLink final : public TransferLink {
public:
    FuzzedLink(fuzz::Input& in, LinkKind kind, const LinkPolicy& policy)
        : in_(in), kind_(kind), policy_(policy), pending_(QByteArray(in.rest().data(), in.rest().size()))
    {
    }
    LinkKind kind() const override { return kind_; }

    Exchange exchange(const std::string& command) override
    {
        Exchange x;
        bool got = false;
        switch (kind_) {
        case LinkKind::Usb: got = usbReply(x); break;
        case LinkKind::Serial: got = serialReply(x); break;
        default: got = tcpReply(x); break;
        }
        if (!got) {
            x.error = "No Reply to Command: " + command;
            return x;
        }
        if (policy_.stripDevicePrefix)
            x.reply = stripReplyPrefix(std::move(x.reply));
        if (x.reply.empty() && policy_.emptyReplyFails && !emptyReplyAllowed(command)) {
            x.error = "No Response! Command: " + command;
            return x;
        }
        x.ok = true;
        return x;
    }

private:
    bool usbReply(Exchange& x)
    {
        if (in_.empty())
            return false;
        const size_t length = std::min<size_t>(in_.byte(), kUsbPacketSize);
        const std::string_view bytes = in_.take(length);
        UsbPacket packet{};
        std::copy(bytes.begin(), bytes.end(), packet.begin());
        x.reply = UsbReplyText(packet, policy_.recordReplies);
        return true;
    }

    bool serialReply(Exchange& x)
    {
        while (!in_.empty()) {
            const char c = static_cast<char>(in_.byte());
            if (c == '\r' && (!policy_.recordReplies || x.reply.size() == 6))
                return true;
            if (x.reply.size() >= policy_.replyCap)
                return false;
            x.reply += c;
        }
        return false;
    }

    bool tcpReply(Exchange& x)
    {
        if (auto reply = takeTcpReply(pending_)) {
            x.reply = reply->toStdString();
            x.nulEnded = true;
            return true;
        }
        if (pending_.isEmpty())
            return false;
        x.reply = pending_.toStdString();
        pending_.clear();
        return true;
    }

    fuzz::Input& in_;
    LinkKind kind_;
    LinkPolicy policy_;
    QByteArray pending_;  // Ethernet: what the socket has not handed over yet
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input in(data, size);
    const char* model = kModels[in.pick(std::size(kModels))];
    const uint8_t choice = in.byte();
    const LinkKind kinds[] = {LinkKind::Usb, LinkKind::Serial, LinkKind::Ethernet};
    const LinkKind kind = kinds[choice % 3];
    const int programLines = kMemorySizes[(choice / 3) % std::size(kMemorySizes)];
    const ModelRules rules = modelRules(model);

    // Records are read back where the model stores them (serial and USB).
    const bool records = rules.binaryReplies && kind != LinkKind::Ethernet;
    FuzzedLink link(in, kind, transferLinkPolicy(kind, records));
    UploadSequence sequence(rules, kind == LinkKind::Ethernet, programLines);
    TransferProgress progress;
    const Outcome o = runUpload(link, sequence, progress, programLines);
    require(o.success || o.cancelled || !o.error.empty());
    require(o.success || o.lines.empty());
    require(static_cast<int64_t>(o.lines.size()) <= o.exchanges);
    if (!o.success)
        return 0;

    // UploadOut.txt, and the decompile's loading and decoding of it.
    std::string file;
    for (const std::string& line : uploadResultLines(o))
        file += line + "\r\n";
    ProgramData d;
    d.ModelName = model;
    d.Opcodes = OpcodeTable::forModel(model, 0);
    d.CombinedHomeOpcode = d.Opcodes.combinedHomeOpcode;
    StageHost host;
    // The translator's driver ends a stage that throws with "General
    // Error!"; ProgTransfer has no such net, so the upload above runs
    // without one.
    try {
        LoadedCompiledProgram loaded = loadCompiledProgram(file, model, static_cast<size_t>(kMaxLines), host);
        if (!loaded.fault.empty() || loaded.lines.size() < 2)
            return 0;
        d.CompiledLines = std::move(loaded.lines);
        d.LoadedCount = static_cast<int32_t>(d.CompiledLines.size());
        decodeAssembly(d, host);
        indentProgram(d, host);
    } catch (const std::exception&) {
    }
    return 0;
}
