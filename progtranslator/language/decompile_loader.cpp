/*
 * Turns the bytes of a compiled program into a list of compiled lines, using one of three readers
 * chosen by the model. The two record readers take each unit through takeRecord and
 * decodeLoadedRecord, while the text reader cuts at CR. All three hand their lines to one
 * Collector, which enforces the line limit and polls the host for a cancel. A reader returns as
 * soon as store() gives false or a fault is set, so the result keeps the lines gathered up to
 * then.
 */
#include "progtranslator/language/decompile_loader.h"

#include <algorithm>

#include <cstdint>

#include "progtranslator/compiled_forms.h"
#include "progtranslator/models/model_table.h"

namespace kinovar {

namespace {

constexpr size_t kRecord = 6;
constexpr size_t kUnit = 8;

// Needs both bytes present, so a lone CR as the last byte does not count as a line end.
bool isCrLf(std::string_view bytes, size_t pos)
{
    return pos + 1 < bytes.size() && bytes[pos] == '\r' && bytes[pos + 1] == '\n';
}

class Collector {
public:
    Collector(LoadedCompiledProgram& out, size_t maxLines, StageHost& host)
        : out_(out), max_(maxLines), host_(host)
    {
    }

    // False when loading is to stop (limit or cancel).
    bool store(std::string line)
    {
        // Tested before storing, so a program of exactly maxLines lines is no overflow; only the
        // next line sets the flag, and it is dropped.
        if (out_.lines.size() >= max_) {
            out_.overflow = true;
            return false;
        }
        out_.lines.push_back(std::move(line));
        // Runs after the push, so the line that triggers the poll is kept even when the host
        // cancels.
        if (out_.lines.size() % 10000 == 0 && host_.processEvents()) {
            out_.cancelled = true;
            return false;
        }
        return true;
    }

private:
    LoadedCompiledProgram& out_;
    size_t max_;
    StageHost& host_;
};

std::string recordFault(size_t unit, std::string_view what)
{
    return "Cannot decode record " + std::to_string(unit + 1) + ": " + std::string(what);
}

// The record of the unit at pos, or a fault: fewer than 6 bytes left, or
// the record followed by something other than CR LF (the end of the bytes
// may follow directly).
bool takeRecord(std::string_view bytes, size_t pos, size_t unit, std::string_view& record, std::string& fault)
{
    // The subtraction is unsigned and would wrap if pos lay beyond the end; both callers loop only
    // while pos is below the size.
    if (bytes.size() - pos < kRecord) {
        fault = recordFault(unit, "incomplete record at the end of the file");
        return false;
    }
    record = bytes.substr(pos, kRecord);
    const size_t after = pos + kRecord;
    if (after < bytes.size() && !isCrLf(bytes, after)) {
        fault = recordFault(unit, "record not followed by CR LF");
        return false;
    }
    return true;
}

void loadImage(std::string_view bytes, Collector& c, LoadedCompiledProgram& out)
{
    size_t unit = 0;
    for (size_t pos = 0; pos < bytes.size(); pos += kUnit, ++unit) {
        std::string_view record;
        if (!takeRecord(bytes, pos, unit, record, out.fault))
            return;
        std::string text = decodeLoadedRecord(record);
        // Checked before the table skip, so a record starting with "$" ends the program even among
        // the table records.
        if (!text.empty() && text[0] == '$')
            return;  // the end record
        if (unit < static_cast<size_t>(CompiledImage::kTableRecords))
            continue;
        if (!c.store(std::move(text)))
            return;
    }
}

void loadRecordLines(std::string_view bytes, Collector& c, LoadedCompiledProgram& out)
{
    // Counts records only, not empty lines, so the number in a fault message can be lower than the
    // line number in the file.
    size_t unit = 0;
    size_t pos = 0;
    while (pos < bytes.size()) {
        if (isCrLf(bytes, pos)) {  // an empty line
            pos += 2;
            continue;
        }
        std::string_view record;
        if (!takeRecord(bytes, pos, unit, record, out.fault))
            return;
        if (!c.store(decodeLoadedRecord(record)))
            return;
        // May step past the end when the last record has no CR LF; the loop condition then ends
        // the reading.
        pos += kUnit;
        ++unit;
    }
}

void loadText(std::string_view bytes, Collector& c)
{
    size_t start = 0;
    for (;;) {
        const size_t cr = bytes.find('\r', start);
        if (cr == std::string_view::npos)
            return;
        const std::string_view raw = bytes.substr(start, cr - start);
        std::string line;
        // The LF of a CR LF pair lands at the start of the next piece: "A\r\nB\r" splits into "A"
        // and "\nB", and the second is stored as "B".
        if (raw.find('\n') == std::string_view::npos) {
            line.assign(raw);
        } else {
            line.reserve(raw.size());
            for (const char ch : raw)
                if (ch != '\n')
                    line += ch;
        }
        if (!c.store(std::move(line)))
            return;
        start = cr + 1;
    }
}

}  // namespace

std::string decodeLoadedRecord(std::string_view record)
{
    std::string text = DecodeRecord(record);
    if (record.size() >= 2 && record[0] == 'J' && isJumpLetter(record[1])) {
        auto byteAt = [&](size_t i) { return i < record.size() ? static_cast<uint8_t>(record[i]) : uint8_t{0}; };
        // The value is stored low byte first. Bytes FE FF FF give 16777214; bit 23 is set, so
        // subtracting 16777216 leaves -2.
        int32_t v = int32_t(byteAt(3)) | int32_t(byteAt(4)) << 8 | int32_t(byteAt(5)) << 16;
        if (v & 0x800000)
            v -= 0x1000000;
        text = std::string("J") + record[1] + std::to_string(byteAt(2)) + "$" + std::to_string(v);
    }
    return text;
}

LoadedCompiledProgram loadCompiledProgram(std::string_view bytes, std::string_view model, size_t maxLines,
                                          StageHost& host)
{
    LoadedCompiledProgram out;
    // The list is made its full size at once rather than grown (and moved)
    // step by step: a line per CR of a text, at most one per 8-byte unit.
    const bool text = !UsesCompiledImage(model) && !UsesRecordLines(model);
    // The extra one covers a last record without its CR LF: 14 bytes hold two records, and 14 / 8
    // + 1 is 2.
    const size_t expected = text ? static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\r'))
                                 : bytes.size() / kUnit + 1;
    out.lines.reserve(std::min(expected, maxLines + 1));
    Collector c(out, maxLines, host);
    if (UsesCompiledImage(model))
        loadImage(bytes, c, out);
    else if (UsesRecordLines(model))
        loadRecordLines(bytes, c, out);
    else
        loadText(bytes, c);
    return out;
}

}  // namespace kinovar
