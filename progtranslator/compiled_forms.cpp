/*
 * Converts compiled instruction lines between their text and 6-byte records, and assembles the two
 * output forms from them. Numbers in text go through parseWhole, and those in records are stored
 * low byte first by putLE. The image builder writes the table records, then encodes line by line,
 * putting a placeholder where no 6-byte record results, and closes with the end record. Decoding
 * works on a single record and can normalise the text, since some letter forms come back without
 * their number or with a fixed 0. Nothing is kept between calls.
 */
#include "progtranslator/compiled_forms.h"

#include <charconv>

namespace kinovar {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A whole decimal integer with an optional minus (or plus), 32-bit.
std::optional<int64_t> parseWhole(std::string_view t, int64_t lo, int64_t hi)
{
    if (t.empty())
        return std::nullopt;
    size_t i = 0;
    bool neg = false;
    if (t[0] == '-' || t[0] == '+') {
        neg = t[0] == '-';
        i = 1;
    }
    // A lone sign has no digits and is refused.
    if (i >= t.size())
        return std::nullopt;
    int64_t v = 0;
    for (; i < t.size(); ++i) {
        if (!isDigit(t[i]))
            return std::nullopt;
        v = v * 10 + (t[i] - '0');
        // Testing after each digit keeps v far below the 64-bit limit however long the text is. hi
        // + 1 must still pass here, because the sign is applied later: "-2147483648" has the
        // magnitude INT32_MAX + 1.
        if (v > hi + 1)
            return std::nullopt;
    }
    if (neg)
        v = -v;
    if (v < lo || v > hi)
        return std::nullopt;
    return v;
}

// Low byte first: 300 in 4 bytes becomes 44, 1, 0, 0.
void putLE(std::string& out, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// The unsigned type matters: a char above 127 may be negative and would spoil the wider value when
// the bytes are combined.
uint8_t byteAt(std::string_view r, size_t i) { return i < r.size() ? static_cast<uint8_t>(r[i]) : 0; }

int32_t signed32(std::string_view r)
{
    // The number of a record starts after its two leading characters, in bytes 2 to 5. Four bytes
    // of 255 give -1.
    const uint32_t v = uint32_t(byteAt(r, 2)) | uint32_t(byteAt(r, 3)) << 8 | uint32_t(byteAt(r, 4)) << 16 |
                       uint32_t(byteAt(r, 5)) << 24;
    return static_cast<int32_t>(v);
}

}  // namespace

bool isJumpLetter(char c) { return c == 'I' || c == 'C' || c == 'E' || c == 'W' || c == 'U'; }

bool isCompiledLine(std::string_view l)
{
    const auto whole32 = [](std::string_view t) { return parseWhole(t, INT32_MIN, INT32_MAX).has_value(); };
    if (l.size() < 2)
        return false;
    const size_t dollar = l.find('$');
    // parseWhole accepts a sign, so "+5" or "-0" would pass as an opcode; the tests on l[1] rule
    // that out.
    if (l[0] == '&')
        return dollar != std::string_view::npos && parseWhole(l.substr(1, dollar - 1), 0, 255) &&
               l[1] != '+' && l[1] != '-' && whole32(l.substr(dollar + 1));
    if (l[0] == 'J' && isJumpLetter(l[1]) && dollar != std::string_view::npos)
        return dollar == 3 && isDigit(l[2]) && whole32(l.substr(dollar + 1));
    const auto capital = [](char c) { return c >= 'A' && c <= 'Z'; };
    if (!capital(l[0]) || !capital(l[1]))
        return false;
    return l.size() == 2 || whole32(l.substr(2));
}

std::optional<std::string> EncodeRecord(std::string_view line)
{
    if (line.empty())
        return std::string();
    std::string out;
    out.reserve(6);
    if (line[0] == '&') {
        const size_t dollar = line.find('$');
        if (dollar == std::string_view::npos)
            return std::nullopt;
        const auto op = parseWhole(line.substr(1, dollar - 1), 0, 255);
        const auto arg = parseWhole(line.substr(dollar + 1), INT32_MIN, INT32_MAX);
        if (!op || !arg)
            return std::nullopt;
        out.push_back('&');
        out.push_back(static_cast<char>(*op));
        // The step through int32_t keeps the two's complement bits of a negative argument.
        // "&41$100" becomes '&', 41, 100, 0, 0, 0.
        putLE(out, static_cast<uint32_t>(static_cast<int32_t>(*arg)), 4);
        return out;
    }
    if (line[0] == 'J' && line.size() > 1 && isJumpLetter(line[1])) {
        const size_t dollar = line.find('$');
        if (line.size() < 3 || !isDigit(line[2]) || dollar == std::string_view::npos)
            return std::nullopt;
        const auto value = parseWhole(line.substr(dollar + 1), INT32_MIN, INT32_MAX);
        if (!value)
            return std::nullopt;
        out.push_back('J');
        out.push_back(line[1]);
        // The digit is stored as its value, not as a character, which leaves three bytes for the
        // number: "JI3$2" becomes 'J', 'I', 3, 2, 0, 0.
        out.push_back(static_cast<char>(line[2] - '0'));
        putLE(out, static_cast<uint32_t>(static_cast<int32_t>(*value)) & 0xFFFFFF, 3);
        return out;
    }
    // Letter form: "VR12" becomes 'V', 'R', 12, 0, 0, 0, and "AM" gets the number 0.
    out.push_back(line[0]);
    out.push_back(line.size() > 1 ? line[1] : '\0');
    int64_t number = 0;
    if (line.size() > 2) {
        const auto v = parseWhole(line.substr(2), INT32_MIN, INT32_MAX);
        if (!v)
            return std::nullopt;
        number = *v;
    }
    putLE(out, static_cast<uint32_t>(static_cast<int32_t>(number)), 4);
    return out;
}

std::string DecodeRecord(std::string_view r)
{
    if (r.empty())
        return std::string();
    const char c1 = static_cast<char>(byteAt(r, 0));
    const char c2 = static_cast<char>(byteAt(r, 1));
    if (c1 == '&')
        return "&" + std::to_string(byteAt(r, 1)) + "$" + std::to_string(signed32(r));
    if (c1 == 'J' && isJumpLetter(c2)) {
        // Read without a sign, unlike the 4-byte numbers: 255 255 255 gives 16777215.
        const uint32_t v = uint32_t(byteAt(r, 3)) | uint32_t(byteAt(r, 4)) << 8 | uint32_t(byteAt(r, 5)) << 16;
        return std::string("J") + c2 + std::to_string(byteAt(r, 2)) + "$" + std::to_string(v);
    }
    // The stored number is ignored for W records; the text ends in 0 whatever the bytes hold.
    if (c1 == 'W')
        return std::string("W") + c2 + "0";
    if (c1 == 'X' || (c1 == 'S' && c2 == 'E'))
        return std::string{c1, c2};
    return std::string{c1, c2} + std::to_string(signed32(r));
}

std::string TableRecord(char kind, int index, int32_t startLine)
{
    std::string out{'^', kind, static_cast<char>(index & 0xFF)};
    putLE(out, static_cast<uint32_t>(startLine) & 0xFFFFFF, 3);
    return out;
}

std::string EndRecord() { return "$$$$$$"; }

// A "no operation" letter record: two blanks and zero. Nothing decodes it
// as a statement, and the unit keeps its place.
std::string UnencodableRecord() { return std::string("  ") + std::string(4, '\0'); }

std::string CompiledImage::build(const std::vector<std::string>& lines, size_t count,
                                 const std::array<int32_t, 5>& programStarts,
                                 const std::array<int32_t, 33>& subroutineStarts, std::vector<size_t>* unencodable)
{
    std::string out;
    out.reserve((kTableRecords + count + 1) * 8);
    // Each unit is 8 bytes, a 6-byte record and CR LF, so with 36 table records before it lines[i]
    // starts at byte (36 + i) * 8.
    auto unit = [&](const std::string& rec) {
        out += rec;
        out += "\r\n";
    };
    for (int i = 0; i < kPrograms; ++i)
        unit(TableRecord('P', i, programStarts[i]));
    for (int i = 0; i < kSubroutines; ++i)
        unit(TableRecord('S', i, subroutineStarts[i]));
    for (size_t i = 0; i < count && i < lines.size(); ++i) {
        auto rec = EncodeRecord(lines[i]);
        // An empty line encodes to an empty record rather than std::nullopt, so the size is tested
        // too. The placeholder keeps later lines at their offsets.
        if (!rec || rec->size() != 6) {
            if (unencodable)
                unencodable->push_back(i);
            unit(UnencodableRecord());
        } else {
            unit(*rec);
        }
    }
    unit(EndRecord());
    return out;
}

std::string compiledText(const std::vector<std::string>& lines, size_t count)
{
    // Starts at 2 for the closing empty line. "AM" and "XX" give 2 + 4 + 4 = 10 bytes, exactly
    // what is appended below.
    size_t total = 2;
    for (size_t i = 0; i < count && i < lines.size(); ++i)
        total += lines[i].size() + 2;
    std::string out;
    out.reserve(total);
    for (size_t i = 0; i < count && i < lines.size(); ++i) {
        out += lines[i];
        out += "\r\n";
    }
    out += "\r\n";
    return out;
}

}  // namespace kinovar
