#pragma once
// The translator's models for the fuzz targets, and their opcode tables
// built once (building one costs more than most inputs take to run).
#include "progtranslator/language/program_data.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace kinovar::fuzz {

// Every model string the translator knows, and one it does not.
inline constexpr const char* kTranslatorModels[] = {
    "KVR-KQ7-SA",  "KVR-KQ7-QZV", "KVR-KQ7-QZV-F", "KVR-KQ7-QZV-S",  "KVR-KQ7-QZV-T", "KVR-KN7-SA",
    "KVR-KW9-SA",  "KVR-LQ7-SA",  "KVR-LF3-SA",    "TRB-HP5",        "TRB-HZ3",       "TRB-ETH-E",
    "TRB-HZ2",     "TRB-HP6-CNV", "QDL-R-SA-11",   "QDL-R-SA-17/23", "QDL-GV8",       "QDL-ETH",
    "QDL-W-SA",    "",
};
inline constexpr size_t kTranslatorModelCount = sizeof kTranslatorModels / sizeof kTranslatorModels[0];

// Firmware numbers on both sides of the gates the opcode tables have.
inline constexpr int32_t kFirmwares[] = {0, 155, 156, 217, 218, 400};
inline constexpr size_t kFirmwareCount = sizeof kFirmwares / sizeof kFirmwares[0];

// A fresh work data for the model and firmware, as the run sets it up.
inline ProgramData programData(size_t model, size_t firmware)
{
    static std::array<std::unique_ptr<OpcodeTable>, kTranslatorModelCount * kFirmwareCount> tables;
    auto& table = tables[model * kFirmwareCount + firmware];
    if (!table)
        table = std::make_unique<OpcodeTable>(OpcodeTable::forModel(kTranslatorModels[model], kFirmwares[firmware]));
    ProgramData d;
    d.ModelName = kTranslatorModels[model];
    d.FirmwareVersion = kFirmwares[firmware];
    d.Opcodes = *table;
    d.CombinedHomeOpcode = d.Opcodes.combinedHomeOpcode;
    return d;
}

}  // namespace kinovar::fuzz
