/*
 * Converts a parameter sheet to and from lines of text, and moves those lines to and from disk.
 * The layout pairs with the lines by position, so its order is the file format. Saving takes the
 * sheet through parLines to writeParFile; opening takes the bytes through readParFile and
 * splitParText to applyParLines. The context passed in decides which mask bits take part in either
 * direction.
 */
#include "common/params/parfile.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <cstdio>
#include <optional>

#include "common/params/paramengine.h"

namespace kinovar {

namespace {

int32_t codeOf(const ParLine& line, const std::string& text)
{
    for (const auto& c : line.codes)
        if (c.text == text)
            return c.code;
    return 0;
}

// What one line does to the sheet, once it is known to be good.
struct LineChange {
    // Points into the caller's layout, so a change must not outlive the applyParLines call that
    // made it.
    const ParLine* line;
    std::string text;
    int32_t number = 0;
};

std::string numberText(const ParLine& line, int32_t value)
{
    return line.plain ? std::to_string(value) : parNumber(value);
}

// The device number a DeviceIndex line names, if any.
std::optional<int32_t> deviceIndexOf(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    // "07" gives "7", "12" gives "12" and "123" also gives "12". A lone "0" leaves nothing after
    // the zero and is refused, as is "7 " because of its blank.
    const std::string digits = text[0] == '0' ? text.substr(1, 1) : text.substr(0, 2);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    // At most two digits get here, so the conversion cannot throw or overflow.
    return std::stoi(digits);
}

std::string twoDigits(int32_t n)
{
    return std::string(n < 10 ? "0" : "") + std::to_string(n);
}

}  // namespace

std::string parNumber(int32_t value)
{
    return (value < 0 ? std::string() : std::string(" ")) + std::to_string(value) + " ";
}

std::vector<std::string> parLines(const ParamSheet& sheet, const ParLayout& layout, const ParamContext& context)
{
    std::vector<std::string> lines;
    lines.reserve(layout.size());
    for (const auto& line : layout) {
        switch (line.kind) {
        case ParLine::Kind::Text:
        case ParLine::Kind::DeviceIndex:
            lines.push_back(sheet.text(line.control));
            break;
        case ParLine::Kind::Check:
            lines.push_back(numberText(line, sheet.state(line.control)));
            break;
        case ParLine::Kind::Mask: {
            int32_t sum = 0;
            for (const auto& b : line.bits) {
                // A bit without an entry needs its box at state 1; a greyed box (state 2) counts
                // as clear.
                const bool set = b.entry.empty() ? sheet.checked(b.control) : sheet.text(b.control) == b.entry;
                if (b.gate.open(context) && set)
                    sum |= b.value;
            }
            lines.push_back(numberText(line, sum));
            break;
        }
        case ParLine::Kind::Code:
            lines.push_back(numberText(line, codeOf(line, sheet.text(line.control))));
            break;
        }
    }
    return lines;
}

int applyParLines(ParamSheet& sheet, const ParLayout& layout, const ParamContext& context,
                  const std::vector<std::string>& lines)
{
    // The first pass only collects changes and returns at the first bad line; the sheet is touched
    // once every layout line has passed.
    std::vector<LineChange> changes;
    for (size_t i = 0; i < layout.size(); ++i) {
        const int lineNumber = int(i) + 1;
        if (i >= lines.size())
            return lineNumber;
        const ParLine& line = layout[i];
        LineChange change{&line, lines[i]};
        if (line.kind == ParLine::Kind::Text) {
            const ParamField& f = sheet.field(line.control);
            if (f.kind == ParamField::Kind::Choice && !sheet.offers(line.control, change.text))
                return lineNumber;
        } else if (line.kind == ParLine::Kind::DeviceIndex) {
            const auto n = deviceIndexOf(lines[i]);
            if (!n || !sheet.offers(line.control, twoDigits(*n)))
                return lineNumber;
            // Normalised to the two-digit form of the list, so "7" is stored as "07" and the
            // select below finds it.
            change.text = twoDigits(*n);
        } else {
            const auto n = replyNumber(lines[i]);
            if (!n)
                return lineNumber;
            if (line.kind == ParLine::Kind::Check && (*n < 0 || *n > 2))
                return lineNumber;
            // A mask is a sum of bit values, so a negative number is refused before its bits are
            // tested.
            if (line.kind == ParLine::Kind::Mask && *n < 0)
                return lineNumber;
            change.number = *n;
        }
        changes.push_back(change);
    }

    for (const auto& c : changes) {
        const ParLine& line = *c.line;
        switch (line.kind) {
        case ParLine::Kind::Text:
            if (sheet.field(line.control).kind == ParamField::Kind::Choice)
                sheet.select(line.control, c.text);
            else
                sheet.setText(line.control, c.text);
            break;
        case ParLine::Kind::DeviceIndex:
            sheet.select(line.control, c.text);
            break;
        case ParLine::Kind::Check:
            sheet.setState(line.control, c.number);
            break;
        case ParLine::Kind::Mask: {
            // Lists that already have their entry from this mask. With entries of values 1, 2 and
            // 0 in that order, the number 3 selects the first, 2 the second and 4 the third. An
            // entry of value 0 matches any number, so it has to follow the other entries of its
            // list.
            std::vector<std::string> chosen;
            for (const auto& b : line.bits) {
                // A bit whose gate is shut leaves its control as it stands, whatever the file
                // says.
                if (!b.gate.open(context))
                    continue;
                if (b.entry.empty()) {
                    sheet.setChecked(b.control, (c.number & b.value) != 0);
                } else if (std::find(chosen.begin(), chosen.end(), b.control) == chosen.end() &&
                           (b.value == 0 || (c.number & b.value) != 0)) {
                    sheet.select(b.control, b.entry);
                    chosen.push_back(b.control);
                }
            }
            break;
        }
        case ParLine::Kind::Code: {
            // Stays false also when the code is listed but the list does not offer its text, so
            // the fallback covers that case too.
            bool known = false;
            for (const auto& code : line.codes)
                if (code.code == c.number)
                    known = sheet.select(line.control, code.text);
            if (!known && !line.fallback.empty())
                sheet.select(line.control, line.fallback);
            break;
        }
        }
    }
    // Reached only after every change is applied; a refused file leaves the flag as it was.
    sheet.loaded = true;
    return 0;
}

std::vector<std::string> splitParText(const std::string& bytes)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < bytes.size()) {
        const size_t end = bytes.find("\r\n", start);
        // Only the CR LF pair splits, so a lone LF stays inside its line. Empty lines in between
        // are kept, which holds later lines to their layout positions, and a final CR LF adds no
        // empty line.
        if (end == std::string::npos) {
            lines.push_back(bytes.substr(start));
            break;
        }
        lines.push_back(bytes.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

bool writeParFile(const QString& path, const std::vector<std::string>& lines, QString& error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        error = file.errorString();
        return false;
    }
    QByteArray bytes;
    for (const auto& line : lines) {
        bytes.append(line.data(), qsizetype(line.size()));
        bytes.append("\r\n");
    }
    // A short write skips the commit, and the target is replaced only by a successful commit.
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}

bool readParFile(const QString& path, std::vector<std::string>& lines)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    lines = splitParText(std::string(bytes.constData(), size_t(bytes.size())));
    return true;
}

}  // namespace kinovar
