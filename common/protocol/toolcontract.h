#pragma once
// The contract between the GUIs and the tools they start: the tools' file
// names in the EXE folder, the setup files a GUI writes for them and the
// result files they write back. Every setup line is a three-letter key, a
// colon and the value (see common/files/toolsetup.h).
namespace kinovar::tools {

// The programs.
inline constexpr const char* kProgTranslator = "ProgTranslator";
inline constexpr const char* kProgTransfer = "ProgTransfer";
inline constexpr const char* kDrawingImporter = "DrawingImporter";

// ProgTranslator: compile Program.prg (or another FIL) into CompileOut.txt
// and its line count, or decompile an uploaded file into DecompileOut.prg.
inline constexpr const char* kTranslatorSetup = "progtranslator_setup.txt";
inline constexpr const char* kProgramPrg = "Program.prg";
inline constexpr const char* kCompileOut = "CompileOut.txt";
inline constexpr const char* kLineCountOut = "CompileOut_LineCount.txt";
inline constexpr const char* kDecompileOut = "DecompileOut.prg";

// ProgTransfer: download or clear (result DownloadOut.txt), upload (result
// UploadOut.txt, which holds the uploaded lines).
inline constexpr const char* kTransferSetup = "progtransfer_setup.txt";
inline constexpr const char* kDownloadOut = "DownloadOut.txt";
inline constexpr const char* kUploadOut = "UploadOut.txt";

// DrawingImporter: a DXF drawing to a motion program.
inline constexpr const char* kImporterSetup = "drawhelper_setup.txt";
inline constexpr const char* kImporterOut = "DXFConversionOut.prg";

// Setup keys.
inline constexpr const char* kKeyModel = "MOD";
inline constexpr const char* kKeyOperation = "OPE";
inline constexpr const char* kKeyFile = "FIL";
inline constexpr const char* kKeyFirmware = "VER";
inline constexpr const char* kKeyLines = "LIN";
inline constexpr const char* kKeyLink = "COM";
inline constexpr const char* kKeyPort = "POR";
inline constexpr const char* kKeyBaud = "BAU";
inline constexpr const char* kKeyDevice = "DEV";
inline constexpr const char* kKeyIpAddress = "IPA";

}  // namespace kinovar::tools
