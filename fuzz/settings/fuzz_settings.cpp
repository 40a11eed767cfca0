// The small settings files, the first byte choosing the reader and the rest
// being the file:
//   0  the tool setup form ("KEY:value" lines) and its lines written back
//   1  ProgTransfer's progtransfer_setup.txt: parsing, the checks and the
//      download file name
//   2  ProgTranslator's progtranslator_setup.txt, read by the run's start-up,
//      and the run to its result file
//   3  DrawingImporter's screensetup.txt, then (after the first NUL byte)
//      drawhelper_setup.txt
//   4  commsetup.ini
//   5  USBHandle.ini (after a byte with the device number and four with
//      the handle)
//   6  screensetup.txt as the DXF screens load (and repair) it
// The readers that take a path read files written to a scratch folder.
#include "common/files/screensetup.h"
#include "common/files/textfile.h"
#include "common/files/toolsetup.h"
#include "common/link/commsetup_file.h"
#include "common/link/usbhandle_file.h"
#include "drawingimporter/importersetup.h"
#include "fuzz/support/fuzz_input.h"
#include "progtransfer/transfersetup.h"
#include "progtranslator/translator_run.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <string>
#include <string_view>

using namespace kinovar;
using fuzz::require;

namespace {

std::string inFolder(const char* name) { return fuzz::scratchFolder() + "/" + name; }

void toolSetup(std::string_view bytes)
{
    const ToolSetupFile file = ToolSetupFile::parse(bytes);
    // Written back, a file whose keys all have three characters reads as it
    // was.
    const bool wholeKeys = std::all_of(file.entries().begin(), file.entries().end(),
                                       [](const auto& e) { return e.first.size() == 3; });
    std::string text;
    for (const std::string& line : file.lines())
        text += line + "\r\n";
    if (wholeKeys)
        require(ToolSetupFile::parse(text).entries() == file.entries());
    for (const auto& entry : file.entries())
        require(file.has(entry.first));
}

void transferSetup(std::string_view bytes)
{
    using namespace kinovar::transfer;
    const TransferSetup setup = parseTransferSetup(ToolSetupFile::parse(bytes));
    const SetupCheck check = checkTransferSetup(setup);
    if (!check.settings) {
        require(!check.error.empty());
    } else {
        const TransferSettings& s = *check.settings;
        require(s.programLines >= 1);
        if (s.link == LinkKind::Serial)
            require(s.port >= 1 && s.port <= 15 && s.baud >= 1 && s.deviceAddress.size() == 2 &&
                    std::isdigit(static_cast<unsigned char>(s.deviceAddress[0])) &&
                    std::isdigit(static_cast<unsigned char>(s.deviceAddress[1])));
        if (s.link == LinkKind::Ethernet)
            require(s.port >= 1 && s.port <= 65535 && !s.deviceIp.empty());
    }
    // A name that passes is a plain file of the folder.
    const std::string& name = setup.toolFile;
    if (checkDownloadFileName(name, fuzz::scratchFolder()).empty())
        require(!name.empty() && name.find_first_of("*?[/\\:") == std::string::npos && name != "." &&
                name != "..");
}

void translatorSetup(std::string_view bytes)
{
    require(writeFileBytes(inFolder(TranslatorRun::kSetupFile), bytes));
    TranslatorRun run(fuzz::scratchFolder());
    require(run.start());
    const ProgramData& d = run.data();
    // "VER:" is read from its first three characters.
    require(d.FirmwareVersion >= -99 && d.FirmwareVersion <= 999);
    require(d.ToolOperation >= 0 && d.ToolOperation <= 2);
    require(d.Opcodes.combinedHomeOpcode == d.CombinedHomeOpcode);

    // The run to its end, for a program file of the folder: whatever the
    // setup says, the caller gets the operation's result file.
    if (d.ToolFile.find_first_of("/\\") != std::string::npos)
        return;
    const std::string result =
        inFolder(d.ToolOperation == 2 ? TranslatorRun::kDecompileOut : TranslatorRun::kCompileOut);
    std::filesystem::remove(result);
    for (int i = 0; i < 8 && !run.finished(); ++i)
        run.tick();
    require(run.finished() && fileExists(result));
}

void importerSetup(fuzz::Input& in)
{
    const std::string_view screen = in.until('\0');
    require(writeFileBytes(inFolder(kScreenSetupFileName), screen));
    require(writeFileBytes(inFolder(kSetupFileName), in.rest()));
    const SetupReading r = readImporterSetup(fuzz::scratchFolder());
    if (!r.ok) {
        require(!r.failure.empty());
        return;
    }
    // Without these the drawing has no scale.
    require(r.setup.draw.A != 0 && r.setup.draw.C != 0 && r.setup.draw.D != 0);
}

bool listed(const std::vector<std::string>& entries, const std::string& value)
{
    return std::find(entries.begin(), entries.end(), value) != entries.end();
}

void commSetup(std::string_view bytes)
{
    const std::string path = inFolder("commsetup.ini");
    require(writeFileBytes(path, bytes));
    const CommSetup s = readCommSetup(path);
    require(listed(portEntries(), s.port) && listed(baudEntries(), s.baud) && listed(deviceIdEntries(), s.deviceId));
    require(writeCommSetup(path, s));
    require(readCommSetup(path) == s);
}

void usbHandles(fuzz::Input& in)
{
    const int device = in.byte();
    const int32_t handle = in.int32();
    const std::vector<std::string> lines = splitLines(in.rest());
    recordedUsbHandle(lines, device);
    const std::vector<std::string> updated = recordUsbHandle(lines, device, handle);
    require(updated.size() == lines.size() || updated.size() == lines.size() + 1);
    require(recordedUsbHandle(updated, device) == handle);
    // The file as written reads back as the same lines.
    const std::string path = inFolder("USBHandle.ini");
    require(writeTextLines(path, updated));
    require(readTextLines(path) == updated);
}

void screenSetup(std::string_view bytes)
{
    // The importer's reading: no defaults, empty lines allowed.
    DrawSetup plain = DrawSetup::zeros();
    applyScreenSetupLines(splitLines(bytes), plain, false);

    const std::string path = inFolder(kScreenSetupFileName);
    require(writeFileBytes(path, bytes));
    const DrawSetup loaded = loadScreenSetup(path);
    // A file that could not be read has been repaired: a second load reads
    // what the first one gave.
    require(loadScreenSetup(path) == loaded);
    // Whatever was loaded can be saved and read again, except values next
    // to the largest double: their 15-digit saved form rounds past it.
    const double v[] = {loaded.A, loaded.C, loaded.D, loaded.E, loaded.H, loaded.L, loaded.G};
    if (std::all_of(std::begin(v), std::end(v), [](double x) { return std::fabs(x) < 1e308; })) {
        DrawSetup again = DrawSetup::zeros();
        require(!applyScreenSetupLines(screenSetupLines(loaded), again, true));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input in(data, size);
    switch (in.pick(7)) {
    case 0: toolSetup(in.rest()); break;
    case 1: transferSetup(in.rest()); break;
    case 2: translatorSetup(in.rest()); break;
    case 3: importerSetup(in); break;
    case 4: commSetup(in.rest()); break;
    case 5: usbHandles(in); break;
    case 6: screenSetup(in.rest()); break;
    }
    return 0;
}
