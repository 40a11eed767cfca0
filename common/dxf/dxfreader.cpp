#include "common/dxf/dxfreader.h"

#include <algorithm>

namespace kinovar {

std::string stripSpaces(std::string_view line)
{
    std::string out;
    out.reserve(line.size());
    for (char c : line)
        if (c != ' ')
            out += c;
    return out;
}

namespace {
bool isEntityKeyword(std::string_view t)
{
    return t == "LINE" || t == "CIRCLE" || t == "ARC" || t == "POLYLINE";
}
}  // namespace

KeptDxf keepDxfLines(std::string_view bytes, size_t maxLineLength,
                     const std::function<void(size_t)>& progress, size_t progressEvery)
{
    KeptDxf kept;
    // One allocation for the list instead of repeated growth on big files.
    kept.lines.reserve(static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1);
    bool keeping = false;
    size_t start = 0;
    const size_t n = bytes.size();
    auto take = [&](size_t end) {
        const std::string_view raw = bytes.substr(start, end - start);
        if (maxLineLength && raw.size() > maxLineLength && !kept.overlongLine)
            kept.overlongLine = kept.totalLines;
        std::string line = stripSpaces(raw);
        if (!keeping && isEntityKeyword(line)) {
            keeping = true;
            kept.firstLine = kept.totalLines;
        }
        if (keeping)
            kept.lines.push_back(std::move(line));
        ++kept.totalLines;
        if (progress && progressEvery && kept.totalLines % progressEvery == 0)
            progress(kept.totalLines);
    };
    for (size_t i = 0; i < n; ++i) {
        const char c = bytes[i];
        if (c != '\r' && c != '\n')
            continue;
        take(i);
        if (c == '\r' && i + 1 < n && bytes[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        take(n);
    return kept;
}

}  // namespace kinovar
