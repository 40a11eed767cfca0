#include "common/params/parfile.h"

#include <QFile>
#include <QSaveFile>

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
    const ParLine* line;
    std::string text;
    int32_t number = 0;
};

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
            lines.push_back(sheet.text(line.control));
            break;
        case ParLine::Kind::Check:
            lines.push_back(line.bareNumber ? std::to_string(sheet.state(line.control))
                                            : parNumber(sheet.state(line.control)));
            break;
        case ParLine::Kind::Mask: {
            int32_t sum = 0;
            for (const auto& b : line.bits)
                if (b.gate.open(context) && sheet.checked(b.control))
                    sum |= b.value;
            lines.push_back(line.bareNumber ? std::to_string(sum) : parNumber(sum));
            break;
        }
        case ParLine::Kind::Code:
            lines.push_back(parNumber(codeOf(line, sheet.text(line.control))));
            break;
        }
    }
    return lines;
}

int applyParLines(ParamSheet& sheet, const ParLayout& layout, const ParamContext& context,
                  const std::vector<std::string>& lines)
{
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
        } else {
            const auto n = replyNumber(lines[i]);
            if (!n)
                return lineNumber;
            if (line.kind == ParLine::Kind::Check && (*n < 0 || *n > 2))
                return lineNumber;
            if (line.kind == ParLine::Kind::Mask && *n < 0)
                return lineNumber;
            change.number = *n;
        }
        changes.push_back(change);
    }
    if (lines.size() > layout.size())
        return int(layout.size()) + 1;

    for (const auto& c : changes) {
        const ParLine& line = *c.line;
        switch (line.kind) {
        case ParLine::Kind::Text:
            if (sheet.field(line.control).kind == ParamField::Kind::Choice)
                sheet.select(line.control, c.text);
            else
                sheet.setText(line.control, c.text);
            break;
        case ParLine::Kind::Check:
            sheet.setState(line.control, c.number);
            break;
        case ParLine::Kind::Mask:
            for (const auto& b : line.bits)
                if (b.gate.open(context))
                    sheet.setChecked(b.control, (c.number & b.value) != 0);
            break;
        case ParLine::Kind::Code: {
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
    sheet.loaded = true;
    return 0;
}

std::vector<std::string> splitParText(const std::string& bytes)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < bytes.size()) {
        const size_t end = bytes.find("\r\n", start);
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
