#pragma once
// Reading a DXF drawing into the kept line list: every line with its spaces
// removed, from the first line that reads "LINE", "CIRCLE", "ARC" or
// "POLYLINE" to the end of the file.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kinovar {

// The kept lines of a drawing, space-stripped, packed one after another in
// one buffer and each ended by LF (the last one may end at the buffer's
// end). A line is found by walking from the last one asked for, so reading
// the lines in order, or a little ahead, costs nothing extra; going back
// starts again from the first line. Not to be shared between threads.
class DxfLines {
public:
    DxfLines() = default;
    size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    std::string_view operator[](size_t i) const;
    // Gives the memory back.
    void clear();

private:
    friend struct DxfReading readDxf(std::string bytes, size_t maxLineLength,
                                     const std::function<void(size_t)>& progress, size_t progressEvery);
    std::string text_;
    size_t count_ = 0;
    mutable size_t atIndex_ = 0;  // the line last found
    mutable size_t atPos_ = 0;    // and where it starts in text_
    static constexpr size_t kUnknown = static_cast<size_t>(-1);
    mutable size_t atLen_ = kUnknown;  // and its length, once found
};

struct DxfReading {
    DxfLines lines;         // the kept, space-stripped lines
    size_t firstLine = 0;   // file line index (from 0) of lines[0]
    size_t totalLines = 0;  // lines in the file
    // File line index (from 0) of the first line longer than the limit, if any.
    std::optional<size_t> overlongLine;
};

// Splits the bytes into lines (CR LF, a lone CR and a lone LF each end a
// line; a last line without an end counts), removes every space (code 32,
// nothing else) and keeps the lines from the first entity keyword on. The
// kept lines are packed into the bytes' own buffer as it is read, so a
// drawing takes its file's size once. `progress`, when given, is called
// after every `progressEvery` lines with the number of lines read so far.
DxfReading readDxf(std::string bytes, size_t maxLineLength = 0,
                   const std::function<void(size_t)>& progress = {}, size_t progressEvery = 10000);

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
