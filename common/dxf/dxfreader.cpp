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

bool isDrawnEntity(std::string_view kind)
{
    return kind == "LINE" || kind == "CIRCLE" || kind == "ARC" || kind == "POLYLINE";
}

KeptDxf keepDxfLines(std::string_view bytes, size_t maxLineLength,
                     const std::function<void(size_t)>& progress, size_t progressEvery)
{
    KeptDxf kept;
    // One allocation for the list instead of repeated growth on big files.
    kept.lines.reserve(static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1);
    bool keeping = false;
    forEachDxfLine(bytes, [&](std::string_view raw) {
        if (maxLineLength && raw.size() > maxLineLength && !kept.overlongLine)
            kept.overlongLine = kept.totalLines;
        std::string line = stripSpaces(raw);
        if (!keeping && isDrawnEntity(line)) {
            keeping = true;
            kept.firstLine = kept.totalLines;
        }
        if (keeping)
            kept.lines.push_back(std::move(line));
        ++kept.totalLines;
        if (progress && progressEvery && kept.totalLines % progressEvery == 0)
            progress(kept.totalLines);
    });
    return kept;
}

}  // namespace kinovar
