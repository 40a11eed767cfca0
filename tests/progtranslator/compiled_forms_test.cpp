#include <gtest/gtest.h>

#include "progtranslator/compiled_forms.h"
#include "progtranslator/language/decompile_loader.h"

namespace kinovar {
namespace {

// Builds the string byte by byte so that zero bytes are kept; a plain C string would end at the
// first one.
std::string bytes(std::initializer_list<int> b)
{
    std::string s;
    for (int v : b)
        s.push_back(static_cast<char>(v));
    return s;
}

struct CodecCase {
    const char* line;
    std::string record;
};

TEST(CompiledRecord, EncodesAndDecodesEveryLineForm)
{
    // Numbers are little-endian, negatives two's complement: 500 is 244 + 1 * 256, so DD500 ends
    // in 244, 1, 0, 0. A jump with a $ spends its third byte on the number before the $ and has
    // three left for the value, which 16777215 fills completely.
    const CodecCase cases[] = {
        {"&41$100", bytes({'&', 41, 100, 0, 0, 0})},
        {"&41$-1", bytes({'&', 41, 255, 255, 255, 255})},
        {"&41$16777217", bytes({'&', 41, 1, 0, 0, 1})},
        {"&0$-2147483648", bytes({'&', 0, 0, 0, 0, 128})},
        {"JI3$2", bytes({'J', 'I', 3, 2, 0, 0})},
        {"JW0$16777215", bytes({'J', 'W', 0, 255, 255, 255})},
        {"VR12", bytes({'V', 'R', 12, 0, 0, 0})},
        {"CV-5", bytes({'C', 'V', 251, 255, 255, 255})},
        {"JR-3", bytes({'J', 'R', 253, 255, 255, 255})},
        {"OX1", bytes({'O', 'X', 1, 0, 0, 0})},
        {"EI0", bytes({'E', 'I', 0, 0, 0, 0})},
        {"XX", bytes({'X', 'X', 0, 0, 0, 0})},
        {"SE", bytes({'S', 'E', 0, 0, 0, 0})},
        {"WX0", bytes({'W', 'X', 0, 0, 0, 0})},
        {"WU0", bytes({'W', 'U', 0, 0, 0, 0})},
        {"DD500", bytes({'D', 'D', 244, 1, 0, 0})},
        // Bytes 13 and 10 inside a record stay as they are.
        {"CV2573", bytes({'C', 'V', 13, 10, 0, 0})},
    };
    for (const auto& c : cases) {
        const auto rec = EncodeRecord(c.line);
        ASSERT_TRUE(rec.has_value()) << c.line;
        EXPECT_EQ(*rec, c.record) << c.line;
        EXPECT_EQ(DecodeRecord(c.record), c.line) << c.line;
    }
    // AM stands outside the table because its zero argument reads back as AM0.
    EXPECT_EQ(*EncodeRecord("AM"), bytes({'A', 'M', 0, 0, 0, 0}));
    EXPECT_EQ(DecodeRecord(*EncodeRecord("AM")), "AM0");
    EXPECT_EQ(*EncodeRecord(""), "");
}

TEST(CompiledRecord, RejectsLinesThatDoNotFitARecord)
{
    // The opcode has one byte, so 256 is refused, and 2147483648 is one above the signed 32-bit
    // maximum.
    for (const char* bad : {"&256$1", "&-1$1", "&41$2147483648", "&41$12AB", "&$5", "&41", "CV99999999999", "VRX",
                            "JI3$", "JIX$1"})
        EXPECT_FALSE(EncodeRecord(bad).has_value()) << bad;
}

TEST(CompiledRecord, DecodesShortAndOddRecords)
{
    // Missing bytes count as zero, and bytes after the sixth are ignored.
    EXPECT_EQ(DecodeRecord("&"), "&0$0");
    EXPECT_EQ(DecodeRecord(bytes({'J', 'E', 1, 5})), "JE1$5");
    EXPECT_EQ(DecodeRecord(bytes({'&', 41, 100, 0, 0, 0, 'Z', 'Z'})), "&41$100");
    EXPECT_EQ(DecodeRecord(""), "");
    EXPECT_EQ(DecodeRecord("$$$$$$")[0], '$');
}

TEST(CompiledImage, TenLinesMakeFortySevenUnitsWithTables)
{
    std::vector<std::string> lines;
    for (int i = 0; i < 9; ++i)
        lines.push_back("CV" + std::to_string(i));
    lines.push_back("XX");
    std::array<int32_t, 5> programs{36, -1, -1, -1, 7};
    std::array<int32_t, 33> subs{};
    subs.fill(-1);
    subs[5] = 0x123456;
    const std::string image = CompiledImage::build(lines, lines.size(), programs, subs);
    // 36 table units (4 programs, 32 subroutines), 10 lines and 1 end unit make 47, and 47 * 8 =
    // 376 bytes. The fifth program start gets no unit, as unit 4 already begins the subroutines.
    ASSERT_EQ(image.size(), 376u);
    for (size_t u = 0; u < 47; ++u)
        EXPECT_EQ(image.substr(u * 8 + 6, 2), "\r\n") << u;
    EXPECT_EQ(image.substr(0, 6), bytes({'^', 'P', 0, 36, 0, 0}));
    EXPECT_EQ(image.substr(16, 6), bytes({'^', 'P', 2, 255, 255, 255}));
    EXPECT_EQ(image.substr((4 + 5) * 8, 6), bytes({'^', 'S', 5, 0x56, 0x34, 0x12}));
    EXPECT_EQ(image.substr(36 * 8, 6), bytes({'C', 'V', 0, 0, 0, 0}));
    EXPECT_EQ(image.substr(46 * 8, 6), "$$$$$$");

    // Read back as the decompiler loads a board model's upload.
    StageHost host;
    const LoadedCompiledProgram loaded = loadCompiledProgram(image, "KVR-KQ7-QZV", 3000000, host);
    EXPECT_EQ(loaded.lines, lines);
    EXPECT_FALSE(loaded.overflow);
    // Without its end record the image ends with the bytes.
    EXPECT_EQ(loadCompiledProgram(image.substr(0, 46 * 8), "KVR-KQ7-QZV", 3000000, host).lines, lines);
    EXPECT_TRUE(loadCompiledProgram(image, "KVR-KQ7-QZV", 3, host).overflow);
}

TEST(CompiledImage, AnUnencodableLineKeepsItsUnit)
{
    std::array<int32_t, 5> programs{};
    programs.fill(-1);
    std::array<int32_t, 33> subs{};
    subs.fill(-1);
    std::vector<size_t> bad;
    const std::string image = CompiledImage::build({"CV1", "&300$1", "XX"}, 3, programs, subs, &bad);
    EXPECT_EQ(image.size(), (36u + 3 + 1) * 8);
    // The index is zero-based. The refused line still takes its unit, so XX stays at unit 36 + 2 =
    // 38.
    EXPECT_EQ(bad, std::vector<size_t>{1});
    EXPECT_EQ(image.substr(38 * 8, 6), bytes({'X', 'X', 0, 0, 0, 0}));
}

TEST(CompiledText, EndsWithOneEmptyLine)
{
    // The count, not the size of the vector, ends the text.
    EXPECT_EQ(compiledText({"CV1", "XX", "ignored"}, 2), "CV1\r\nXX\r\n\r\n");
    EXPECT_EQ(compiledText({}, 0), "\r\n");
}

}  // namespace
}  // namespace kinovar
