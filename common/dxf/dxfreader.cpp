#include "common/dxf/dxfreader.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace kinovar {

bool isDrawnEntity(std::string_view kind)
{
    return kind == "LINE" || kind == "CIRCLE" || kind == "ARC" || kind == "POLYLINE";
}

std::string_view DxfLines::seek(size_t i) const
{
    if (i < atIndex_ || atLen_ == kUnknown) {
        atIndex_ = 0;
        atPos_ = 0;
        atLen_ = kUnknown;
    }
    const size_t n = text_.size();
    if (atPos_ >= n)
        return {};
    if (atLen_ == kUnknown)
        atLen_ = lengthAt(atPos_);
    while (atIndex_ < i) {
        const size_t next = atPos_ + atLen_ + 1;
        if (next >= n)
            return {};  // no line i; the last line stays the one found
        atPos_ = next;
        atLen_ = lengthAt(next);
        ++atIndex_;
    }
    return {text_.data() + atPos_, atLen_};
}

void DxfLines::clear()
{
    std::string().swap(text_);
    count_ = atIndex_ = atPos_ = 0;
    atLen_ = kUnknown;
}

namespace {

// Moves the line that starts at buf[i] down to buf[w], its spaces left out:
// on return i is at the line's end (its LF or CR, or n) and w past the bytes
// kept. w never passes i. Eight bytes are moved at a time up to the next
// byte below "!" (a space, a line end, a tab or another control byte), as
// long as a word written at w cannot reach the bytes not yet read: w is i
// itself, or eight or more below it.
inline void stripLine(char* buf, size_t n, size_t& i, size_t& w)
{
    constexpr uint64_t ones = 0x0101010101010101u, highs = 0x8080808080808080u;
    for (;;) {
        // i - w - 1 wraps round when w is i.
        if (std::endian::native == std::endian::little && n - i >= 8 && i - w - 1 >= 7) {
            uint64_t word;
            std::memcpy(&word, buf + i, 8);
            // The high bit of every byte below 0x21; the lowest one marked
            // is the first such byte (bytes above it may be marked falsely,
            // never one below).
            const uint64_t stop = (word - ones * 0x21) & ~word & highs;
            std::memcpy(buf + w, &word, 8);
            if (!stop) {
                i += 8;
                w += 8;
                continue;
            }
            const size_t k = static_cast<size_t>(std::countr_zero(stop) / 8);
            i += k;
            w += k;
        } else {
            while (i < n && static_cast<unsigned char>(buf[i]) > ' ')
                buf[w++] = buf[i++];
        }
        if (i == n)
            return;
        const char c = buf[i];
        if (c == '\n' || c == '\r')
            return;
        // A space is left out; a tab or another control byte is kept.
        if (c != ' ')
            buf[w++] = c;
        ++i;
    }
}

}  // namespace

DxfReading readDxf(std::string bytes, size_t maxLineLength, const std::function<void(size_t)>& progress,
                   size_t progressEvery)
{
    DxfReading r;
    char* const buf = bytes.data();
    const size_t n = bytes.size();
    const size_t longest = maxLineLength ? maxLineLength : static_cast<size_t>(-1);
    // The line count at the next progress call.
    const size_t never = static_cast<size_t>(-1);
    size_t nextProgress = progress && progressEvery ? progressEvery : never;
    // The stripped lines are written over the bytes already read: the write
    // position never passes the read position, as every line gives up at
    // least its line end.
    size_t w = 0;
    size_t i = 0;
    size_t lines = 0;  // lines read
    std::optional<size_t> firstLine;
    while (i < n) {
        const size_t rawStart = i;
        const size_t lineOut = w;
        stripLine(buf, n, i, w);
        if (i - rawStart > longest && !r.overlongLine)
            r.overlongLine = lines;
        // Every line before the first entity keyword is dropped.
        if (!firstLine) {
            if (isDrawnEntity(std::string_view(buf + lineOut, w - lineOut)))
                firstLine = lines;
            else
                w = lineOut;
        }
        if (++lines == nextProgress) {
            progress(lines);
            nextProgress += progressEvery;
        }
        if (i == n)
            break;
        // The line end is read before the LF is written: w may be i.
        const char end = buf[i++];
        if (firstLine)
            buf[w++] = '\n';
        if (end == '\r' && i < n && buf[i] == '\n')
            ++i;
    }
    bytes.resize(w);
    r.totalLines = lines;
    r.firstLine = firstLine.value_or(0);
    r.lines.text_ = std::move(bytes);
    // Every line from the first keyword on is kept.
    r.lines.count_ = firstLine ? lines - *firstLine : 0;
    return r;
}

}  // namespace kinovar
