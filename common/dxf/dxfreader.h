#pragma once
// Reading a DXF drawing into the kept line list: every line with its spaces
// removed, from the first line that reads "LINE", "CIRCLE", "ARC" or
// "POLYLINE" to the end of the file.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kinovar {

struct KeptDxf {
    std::vector<std::string> lines;  // the kept, space-stripped lines
    size_t firstLine = 0;            // file line index (from 0) of lines[0]
    size_t totalLines = 0;           // lines in the file
    // File line index (from 0) of the first line longer than the limit
    // given to keepDxfLines, if any.
    std::optional<size_t> overlongLine;

    // 1-based line number in the file of kept line i.
    size_t fileLineNumber(size_t i) const { return firstLine + i + 1; }
};

// Splits the bytes into lines (CR LF, a lone CR and a lone LF each end a
// line; a last line without an end counts), removes every space (code 32,
// nothing else) and keeps the lines from the first entity keyword on.
// `progress`, when given, is called after every `progressEvery` lines with
// the number of lines read so far.
KeptDxf keepDxfLines(std::string_view bytes, size_t maxLineLength = 0,
                     const std::function<void(size_t)>& progress = {},
                     size_t progressEvery = 10000);

// The line with every space (code 32) removed.
std::string stripSpaces(std::string_view line);

// The entity kinds a drawing is drawn from: LINE, CIRCLE, ARC, POLYLINE.
bool isDrawnEntity(std::string_view kind);

// Calls `line` with every line of the bytes, without its end: CR LF, a
// lone CR and a lone LF each end a line; a last line without an end counts.
template <typename F>
void forEachDxfLine(std::string_view bytes, F&& line)
{
    size_t start = 0;
    const size_t n = bytes.size();
    for (size_t i = 0; i < n; ++i) {
        const char c = bytes[i];
        if (c != '\r' && c != '\n')
            continue;
        line(bytes.substr(start, i - start));
        if (c == '\r' && i + 1 < n && bytes[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        line(bytes.substr(start));
}

}  // namespace kinovar
