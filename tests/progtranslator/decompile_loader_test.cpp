// Loading of uploaded compiled programs for decompiling: the board image
// (table skipped, end record, a file without one, damaged units), the teach
// model's 8-byte units and the text form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "progtranslator/compiled_forms.h"
#include "progtranslator/language/decompile_loader.h"

namespace kinovar {
namespace {

using Lines = std::vector<std::string>;

std::string image(const Lines& lines)
{
    std::array<int32_t, 5> programs{-1, -1, -1, -1, -1};
    std::array<int32_t, 33> subs{};
    subs.fill(-1);
    programs[0] = 37;
    return CompiledImage::build(lines, lines.size(), programs, subs);
}

LoadedCompiledProgram load(const std::string& bytes, const std::string& model, size_t maxLines = 3000000)
{
    StageHost host;
    return loadCompiledProgram(bytes, model, maxLines, host);
}

// A record whose argument holds the bytes 10 and 13: "&10$3338" is
// 0x26, 10, 0x0A, 0x0D, 0, 0.
const Lines kProgram = {"PS0", "CV0", "VR1", "AM", "RP0", "&10$3338", "VR1", "CV10", "JU2$-7", "XX"};
// What the records of kProgram read back as ("AM" comes back as "AM0").
const Lines kLoaded = {"PS0", "CV0", "VR1", "AM0", "RP0", "&10$3338", "VR1", "CV10", "JU2$-7", "XX"};

TEST(DecompileLoader, ImageSkipsTheTableAndStopsAtTheEndRecord)
{
    const LoadedCompiledProgram got = load(image(kProgram) + image({"GS1"}), "KVR-KQ7-QZV-F");
    EXPECT_EQ(got.lines, kLoaded);  // the backward jump keeps its sign
    EXPECT_EQ(got.fault, "");
    EXPECT_FALSE(got.overflow);
    EXPECT_EQ(load(image(kProgram), "KVR-KQ7-QZV-S").lines, kLoaded);
    EXPECT_EQ(load(image(kProgram), "KVR-KQ7-QZV").lines, kLoaded);
}

TEST(DecompileLoader, ImageWithoutEndRecordEndsAtTheEndOfTheFile)
{
    std::string bytes = image(kProgram);
    bytes.resize(bytes.size() - 8);
    EXPECT_EQ(load(bytes, "KVR-KQ7-QZV-F").lines, kLoaded);
    // The last record may lack its CR LF.
    bytes.resize(bytes.size() - 2);
    EXPECT_EQ(load(bytes, "KVR-KQ7-QZV-F").lines, kLoaded);
    // Only table records: nothing to decompile.
    EXPECT_EQ(load(image({}).substr(0, 36 * 8), "KVR-KQ7-QZV-F").lines, Lines{});
}

TEST(DecompileLoader, DamagedImageUnitIsAFaultNamingTheRecord)
{
    std::string bytes = image(kProgram);
    bytes.resize(bytes.size() - 8);
    const LoadedCompiledProgram partial = load(bytes + "&\x05", "KVR-KQ7-QZV-F");
    EXPECT_EQ(partial.lines, kLoaded);
    EXPECT_EQ(partial.fault, "Cannot decode record 47: incomplete record at the end of the file");

    bytes = image(kProgram);
    bytes[36 * 8 + 3 * 8 + 6] = 'x';  // the CR after the fourth program record
    const LoadedCompiledProgram shifted = load(bytes, "KVR-KQ7-QZV-F");
    EXPECT_EQ(shifted.lines, (Lines{"PS0", "CV0", "VR1"}));
    EXPECT_EQ(shifted.fault, "Cannot decode record 40: record not followed by CR LF");
}

TEST(DecompileLoader, TeachModelReadsEightByteUnits)
{
    std::string bytes;
    for (const std::string& l : kProgram)
        bytes += *EncodeRecord(l) + "\r\n";
    bytes.insert(8, "\r\n");  // an empty line is skipped
    bytes += "$$$$$$\r\n";   // no end-record test on this model
    Lines want = kLoaded;
    want.push_back(DecodeRecord("$$$$$$"));
    const LoadedCompiledProgram got = load(bytes, "KVR-KQ7-QZV-T");
    EXPECT_EQ(got.lines, want);
    EXPECT_EQ(got.fault, "");
}

TEST(DecompileLoader, TextFormStoresLinesEndedByCr)
{
    EXPECT_EQ(load("PS0\r\n\r\nXX\r\nGS1", "KVR-KQ7-SA").lines, (Lines{"PS0", "", "XX"}));
    EXPECT_EQ(load("PS0\rX\nX\r", "KVR-LQ7-SA").lines, (Lines{"PS0", "XX"}));
    EXPECT_EQ(load("", "KVR-KQ7-SA").lines, Lines{});
}

TEST(DecompileLoader, LineLimit)
{
    const LoadedCompiledProgram got = load("A\rB\rC\r", "KVR-KQ7-SA", 2);
    EXPECT_TRUE(got.overflow);
    EXPECT_EQ(got.lines, (Lines{"A", "B"}));
    EXPECT_FALSE(load("A\rB\r", "KVR-KQ7-SA", 2).overflow);
    EXPECT_TRUE(load(image(kProgram), "KVR-KQ7-QZV-F", 3).overflow);
}

TEST(DecompileLoader, SignedJumpValues)
{
    EXPECT_EQ(decodeLoadedRecord(*EncodeRecord("JU2$-7")), "JU2$-7");
    EXPECT_EQ(decodeLoadedRecord(*EncodeRecord("JW3$2")), "JW3$2");
    EXPECT_EQ(decodeLoadedRecord(*EncodeRecord("JI1$8388607")), "JI1$8388607");
    EXPECT_EQ(decodeLoadedRecord(*EncodeRecord("&41$-1")), "&41$-1");
    EXPECT_EQ(decodeLoadedRecord(*EncodeRecord("JM-6")), "JM-6");
}

}  // namespace
}  // namespace kinovar
