#include "common/dxf/vectorentry.h"

#include "common/dxf/dxfnumber.h"

namespace kinovar {

std::string lineEntry(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    return "L" + std::to_string(x1) + ":" + std::to_string(y1) + ";" + std::to_string(x2) + "/" +
           std::to_string(y2);
}

std::string circleEntry(int32_t xc, int32_t yc, int32_t r)
{
    return "C" + std::to_string(xc) + ":" + std::to_string(yc) + ";" + std::to_string(r);
}

std::string arcEntry(int32_t xc, int32_t yc, int32_t r, double a1, double a2)
{
    return "A" + std::to_string(xc) + ":" + std::to_string(yc) + ";" + std::to_string(r) + "/" +
           formatGeneral15(a1) + "\\" + formatGeneral15(a2);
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

bool markVectorUsed(std::vector<std::string>& list, size_t index)
{
    if (index >= list.size())
        return false;
    list[index].insert(list[index].begin(), '*');
    return true;
}

}  // namespace kinovar
