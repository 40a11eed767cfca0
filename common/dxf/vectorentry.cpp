#include "common/dxf/vectorentry.h"

#include "common/dxf/dxfnumber.h"

#include <algorithm>
#include <charconv>

namespace kinovar {

namespace {

// An angle in formatGeneral15's form.
struct General15 {
    double value;
};

// An entry is built in a buffer on the stack and made a string once: the
// widest (an arc with two 15-digit angles in E form) takes under 100
// characters.
class EntryText {
public:
    explicit EntryText(char kind) { buf_[0] = kind; }
    EntryText& operator<<(int32_t v)
    {
        end_ = std::to_chars(end_, buf_ + sizeof buf_, v).ptr;
        return *this;
    }
    EntryText& operator<<(char c)
    {
        *end_++ = c;
        return *this;
    }
    EntryText& operator<<(General15 a)
    {
        end_ = writeGeneral15(a.value, end_);
        return *this;
    }
    std::string str() const { return std::string(buf_, static_cast<size_t>(end_ - buf_)); }

private:
    char buf_[128];
    char* end_ = buf_ + 1;
};

}  // namespace

std::string lineEntry(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    return (EntryText('L') << x1 << ':' << y1 << ';' << x2 << '/' << y2).str();
}

std::string circleEntry(int32_t xc, int32_t yc, int32_t r)
{
    return (EntryText('C') << xc << ':' << yc << ';' << r).str();
}

std::string arcEntry(int32_t xc, int32_t yc, int32_t r, double a1, double a2)
{
    return (EntryText('A') << xc << ':' << yc << ';' << r << '/' << General15{a1} << '\\' << General15{a2}).str();
}

VectorItem lineItem(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    return {VectorKind::Line, {double(x1), double(y1), double(x2), double(y2), 0}};
}

VectorItem circleItem(int32_t xc, int32_t yc, int32_t r)
{
    return {VectorKind::Circle, {double(xc), double(yc), double(r), 0, 0}};
}

VectorItem arcItem(int32_t xc, int32_t yc, int32_t r, double a1, double a2)
{
    // The angles as the entry's text gives them back: 15 significant digits.
    return {VectorKind::Arc, {double(xc), double(yc), double(r), general15Value(a1), general15Value(a2)}};
}

std::optional<VectorKind> vectorKind(std::string_view entry)
{
    if (entry.empty())
        return std::nullopt;
    switch (entry[0]) {
    case 'L': return VectorKind::Line;
    case 'C': return VectorKind::Circle;
    case 'A': return VectorKind::Arc;
    default: return std::nullopt;
    }
}

std::optional<VectorItem> parseVectorEntry(std::string_view entry)
{
    const auto kind = vectorKind(entry);
    if (!kind)
        return std::nullopt;
    VectorItem item;
    item.kind = *kind;
    size_t pos = 1;
    int field = 0;
    // Reads the field from pos up to the next `sep` (or to the end when sep
    // is 0) and moves pos past the separator.
    auto next = [&](char sep) -> bool {
        size_t end = entry.size();
        if (sep) {
            end = entry.find(sep, pos);
            if (end == std::string_view::npos)
                return false;
        }
        const auto v = parseDxfNumber(entry.substr(pos, end - pos));
        if (!v)
            return false;
        item.v[field++] = *v;
        pos = end + 1;
        return true;
    };
    switch (*kind) {
    case VectorKind::Line:
        if (next(':') && next(';') && next('/') && next(0))
            return item;
        break;
    case VectorKind::Circle:
        if (next(':') && next(';') && next(0))
            return item;
        break;
    case VectorKind::Arc:
        if (next(':') && next(';') && next('/') && next('\\') && next(0))
            return item;
        break;
    }
    return std::nullopt;
}

}  // namespace kinovar
