// Fuzzes the compile front end and the record decoder with arbitrary bytes.
// The first byte picks what the rest feeds:
//   even: a program text for a model (second byte picks the model) through
//         the cleaner, the tokeniser and the checks;
//   odd:  compiled records: decoding, the board image loader and the round
//         trip of every record that decodes to an opcode or jump line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "progtranslator/compiled_forms.h"
#include "progtranslator/language/decompile_loader.h"
#include "progtranslator/language/stages.h"

using namespace kinovar;

namespace {

const char* const kModels[] = {"KVR-KQ7-SA",  "KVR-KQ7-QZV-F", "KVR-KQ7-QZV-T", "KVR-KN7-SA",   "KVR-KW9-SA",
                               "KVR-LQ7-SA",  "TRB-HP5",       "TRB-HZ3",       "TRB-ETH-E",    "TRB-HZ2",
                               "TRB-HP6-CNV", "QDL-R-SA-11",   "QDL-R-SA-17/23", "QDL-GV8",     "QDL-ETH",
                               "QDL-W-SA",    "KVR-KQ7-QZV",   ""};

void frontEnd(uint8_t modelByte, std::string_view text)
{
    ProgramData d;
    d.ModelName = kModels[modelByte % (sizeof kModels / sizeof kModels[0])];
    d.Opcodes = OpcodeTable::forModel(d.ModelName, modelByte & 1 ? 218 : 0);
    d.OrgProgram.assign(text);
    StageHost host;
    cleanProgram(d, host);
    if (d.CleanDone != 1)
        return;
    tokeniseProgram(d, host);
    if (d.TokenDone != 1)
        return;
    // Every row has its five columns and a count that matches them.
    for (size_t k = 0; k < d.rowCount(); ++k) {
        int count = 0;
        for (int c = 1; c <= 5; ++c) {
            const std::string& t = d.token(k, c);
            if (t.empty() || (t.find(' ') != std::string::npos && t != " "))
                std::abort();
            count += t != " ";
        }
        if (count != d.TokenCounts[k])
            std::abort();
    }
    checkProgram(d, host);
    if (d.CheckDone != 1 && d.compileMsg == "NONE")
        std::abort();  // a failed check always says why
}

void records(std::string_view bytes)
{
    for (size_t pos = 0; pos < bytes.size(); pos += 6) {
        const std::string_view r = bytes.substr(pos, 6);
        const std::string line = DecodeRecord(r);
        if (r.size() < 6)
            continue;
        const bool opcode = r[0] == '&';
        const bool jump = r[0] == 'J' && isJumpLetter(r[1]) && static_cast<uint8_t>(r[2]) <= 9;
        if (opcode || jump) {
            const auto again = EncodeRecord(line);
            if (!again || *again != r)
                std::abort();
        }
    }
    StageHost host;
    if (loadCompiledProgram(bytes, "KVR-KQ7-QZV", 64, host).lines.size() > 64)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
    if (data[0] % 2 == 0)
        frontEnd(data[1], rest);
    else
        records(rest);
    return 0;
}
