#pragma once
// Reading a DXF drawing into the kept line list: every line with its spaces
// removed, from the first line that reads "LINE", "CIRCLE", "ARC" or
// "POLYLINE" to the end of the file.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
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
    // The line last asked for and the one after it are found here, without
    // a call; any other goes through seek().
    std::string_view operator[](size_t i) const
    {
        if (atLen_ != kUnknown) {
            if (i == atIndex_)
                return {text_.data() + atPos_, atLen_};
            const size_t next = atPos_ + atLen_ + 1;
            if (i == atIndex_ + 1 && next < text_.size()) {
                atIndex_ = i;
                atPos_ = next;
                atLen_ = lengthAt(next);
                return {text_.data() + atPos_, atLen_};
            }
        }
        return seek(i);
    }
    // Gives the memory back.
    void clear();

private:
    friend struct DxfReading readDxf(std::string bytes, size_t maxLineLength,
                                     const std::function<void(size_t)>& progress, size_t progressEvery);
    // The length of the line that starts at pos (< text_.size()). Lines are
    // short: eight bytes are tested at a time, without a library call.
    size_t lengthAt(size_t pos) const
    {
        const char* const start = text_.data() + pos;
        const char* p = start;
        const char* const end = text_.data() + text_.size();
        if constexpr (std::endian::native == std::endian::little) {
            constexpr uint64_t ones = 0x0101010101010101u, highs = 0x8080808080808080u;
            while (end - p >= 8) {
                uint64_t word;
                std::memcpy(&word, p, 8);
                const uint64_t x = word ^ (ones * '\n');
                // The lowest high bit set marks the first LF byte (bytes
                // above it may be marked falsely, never one below).
                const uint64_t found = (x - ones) & ~x & highs;
                if (found)
                    return static_cast<size_t>(p - start) + static_cast<size_t>(std::countr_zero(found) / 8);
                p += 8;
            }
        }
        while (p != end && *p != '\n')
            ++p;
        return static_cast<size_t>(p - start);
    }
    // Line i found by walking from the line last found (or from the first
    // when i lies before it); empty when there is no such line.
    std::string_view seek(size_t i) const;

    std::string text_;
    size_t count_ = 0;
    static constexpr size_t kUnknown = static_cast<size_t>(-1);
    // The line last found, where it starts in text_ and its length; the
    // length is kUnknown until a line is found.
    mutable size_t atIndex_ = 0;
    mutable size_t atPos_ = 0;
    mutable size_t atLen_ = kUnknown;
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
