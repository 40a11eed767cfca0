/*
 * Turns the bytes of a compiled file into program lines and lays out the numbered write commands
 * for a download or a clear. The expected order is readCompiledFile, then checkProgramSize, then
 * WritePlan::download, since the plan itself does not refuse a program that is too long. A plan
 * stores only the program's lines; padding and clear commands are made when command() is asked for
 * them.
 */
#include "progtransfer/downloadplan.h"

#include <algorithm>

namespace kinovar::transfer {

CompiledFile readCompiledFile(std::string_view bytes, bool binaryImage)
{
    CompiledFile f;
    // Called after each added line, so reading stops at the first line over the limit instead of
    // gathering the whole file.
    auto tooMany = [&] {
        if (f.lines.size() <= kMaxFileLines)
            return false;
        f.lines.clear();
        f.error = "Maximum line overflow!";
        return true;
    };
    if (binaryImage) {
        constexpr size_t kRecord = 8;
        for (size_t pos = 0; pos < bytes.size(); pos += kRecord) {
            const std::string_view rec = bytes.substr(pos, kRecord);
            // substr cuts the last record short when the file is not a multiple of 8 bytes, so the
            // size test has to come before rec[6] and rec[7] are read.
            if (rec.size() != kRecord || rec[6] != '\r' || rec[7] != '\n') {
                f.lines.clear();
                f.error = "Bad record " + std::to_string(pos / kRecord)
                        + " in the compiled file (6 bytes and CR LF expected)";
                return f;
            }
            f.lines.emplace_back(rec.substr(0, 6));
            if (tooMany())
                return f;
        }
        return f;
    }
    std::string current;
    bool open = false;  // text gathered since the last CR
    for (const char c : bytes) {
        if (c == '\r') {
            f.lines.push_back(std::move(current));
            current.clear();
            open = false;
            if (tooMany())
                return f;
        } else if (c != '\n') {
            current += c;
            open = true;
        }
    }
    // "A", CR, "B" gives two lines. "A", CR, CR gives "A" and an empty line, and the empty one is
    // removed. Only one is removed, so earlier empty lines keep their numbers.
    if (open) {
        f.lines.push_back(std::move(current));
        if (tooMany())
            return f;
    } else if (!f.lines.empty() && f.lines.back().empty()) {
        f.lines.pop_back();  // the compiler's closing empty line
    }
    return f;
}

std::string writeCommand(int64_t line, std::string_view text)
{
    std::string c = "SA" + std::to_string(line) + "=";
    c += text;
    return c;
}

WritePlan WritePlan::download(std::vector<std::string> lines, const ModelRules& rules,
                              int programLines)
{
    WritePlan p;
    const auto count = static_cast<int64_t>(lines.size());
    int64_t end = count;
    if (rules.pagePadding && count > 0) {
        const int64_t page = rules.pageSize;
        // Rounds up to a whole page: 70 lines with pages of 32 give 101 / 32 = 3 pages, so 96. A
        // memory of 80 lines cuts that to 80, and the outer max keeps the program's own lines from
        // being dropped. pageSize must not be 0.
        end = (count + page - 1) / page * page;
        end = std::max(count, std::min<int64_t>(end, programLines));
    }
    p.lines_ = std::move(lines);
    p.total_ = end;
    return p;
}

WritePlan WritePlan::clear(const ModelRules& rules, int programLines)
{
    WritePlan p;
    p.clear_ = true;
    p.clearWithBlanks_ = rules.clearWithBlanks;
    p.total_ = programLines;
    return p;
}

std::string WritePlan::command(int64_t i) const
{
    if (clear_)
        return writeCommand(i, clearWithBlanks_ ? std::string_view(kBlankLine) : std::string_view());
    if (i < programCount()) {
        const std::string& text = lines_[static_cast<size_t>(i)];
        return writeCommand(i, text.empty() ? std::string_view(kBlankLine) : std::string_view(text));
    }
    return writeCommand(i, kBlankLine);
}

// The room is the digits of the total plus 3 for "SA" and "=". A total of 1000 counts 4 digits
// although the last index, 999, has 3, so a line that seems too long is built and measured before
// it is reported.
std::optional<std::string> WritePlan::firstCommandLongerThan(size_t limit) const
{
    // Padding and clear commands are short; only program lines can be long.
    const size_t numberRoom = std::to_string(std::max<int64_t>(total_, 1)).size() + 3;
    if (total_ == 0)
        return std::nullopt;
    if (clear_)
        return numberRoom + kBlankLine.size() > limit ? std::optional(command(total_ - 1)) : std::nullopt;
    for (int64_t i = 0; i < programCount(); ++i) {
        if (lines_[static_cast<size_t>(i)].size() + numberRoom > limit) {
            std::string c = command(i);
            if (c.size() > limit)
                return c;
        }
    }
    // Padding lines differ only in their number, so testing the last and longest one covers them
    // all.
    if (total_ > programCount()) {
        std::string c = command(total_ - 1);
        if (c.size() > limit)
            return c;
    }
    return std::nullopt;
}

std::string checkProgramSize(const CompiledFile& file, int programLines)
{
    // A negative size would become a huge number in the cast, so it is raised to 0 first.
    if (file.lines.size() > static_cast<size_t>(std::max(programLines, 0)))
        return "Controller can only support up to " + std::to_string(programLines)
             + " lines of compiled code.";
    return {};
}

}  // namespace kinovar::transfer
