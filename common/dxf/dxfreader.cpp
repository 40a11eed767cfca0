#include "common/dxf/dxfreader.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace kinovar {

bool isDrawnEntity(std::string_view kind)
{
    return kind == "LINE" || kind == "CIRCLE" || kind == "ARC" || kind == "POLYLINE";
}

std::string_view DxfLines::operator[](size_t i) const
{
    if (i < atIndex_) {
        atIndex_ = 0;
        atPos_ = 0;
        atLen_ = kUnknown;
    }
    const char* const begin = text_.data();
    const size_t n = text_.size();
    // The length of the line at atPos_, found once per line. Lines are
    // short: eight bytes are tested at a time, without a library call.
    auto length = [&] {
        if (atLen_ == kUnknown) {
            const char* p = begin + atPos_;
            const char* const end = begin + n;
            if constexpr (std::endian::native == std::endian::little) {
                constexpr uint64_t ones = 0x0101010101010101u, highs = 0x8080808080808080u;
                while (end - p >= 8) {
                    uint64_t word;
                    std::memcpy(&word, p, 8);
                    const uint64_t x = word ^ (ones * '\n');
                    // The lowest high bit set marks the first LF byte (bytes
                    // above it may be marked falsely, never one below).
                    const uint64_t found = (x - ones) & ~x & highs;
                    if (found) {
                        p += std::countr_zero(found) / 8;  // the first byte is the lowest
                        atLen_ = static_cast<size_t>(p - (begin + atPos_));
                        return atLen_;
                    }
                    p += 8;
                }
            }
            while (p != end && *p != '\n')
                ++p;
            atLen_ = static_cast<size_t>(p - (begin + atPos_));
        }
        return atLen_;
    };
    while (atIndex_ < i && atPos_ < n) {
        atPos_ = std::min(atPos_ + length() + 1, n);
        atLen_ = kUnknown;
        ++atIndex_;
    }
    if (atIndex_ != i || atPos_ >= n)
        return {};
    return {begin + atPos_, length()};
}

void DxfLines::clear()
{
    std::string().swap(text_);
    count_ = atIndex_ = atPos_ = 0;
    atLen_ = kUnknown;
}

DxfReading readDxf(std::string bytes, size_t maxLineLength, const std::function<void(size_t)>& progress,
                   size_t progressEvery)
{
    DxfReading r;
    char* const buf = bytes.data();
    const size_t n = bytes.size();
    // The stripped lines are written over the bytes already read: the write
    // position never passes the read position, as every line gives up at
    // least its line end.
    size_t w = 0;         // write position
    size_t lineOut = 0;   // where the stripped line being read starts
    bool keeping = false;
    size_t kept = 0;
    // Counts down to the next progress call.
    size_t toProgress = progress && progressEvery ? progressEvery : 0;
    size_t i = 0;
    while (i < n) {
        // One line: its bytes but the spaces go to the write position (a
        // space is written and not counted, which saves a branch a byte).
        const size_t rawStart = i;
        char c = 0;
        while (i < n && (c = buf[i]) != '\n' && c != '\r') {
            buf[w] = c;
            w += c != ' ';
            ++i;
        }
        const bool ended = i < n;
        if (maxLineLength && i - rawStart > maxLineLength && !r.overlongLine)
            r.overlongLine = r.totalLines;
        if (!keeping && isDrawnEntity(std::string_view(buf + lineOut, w - lineOut))) {
            keeping = true;
            r.firstLine = r.totalLines;
        }
        if (keeping) {
            if (ended)
                buf[w++] = '\n';
            ++kept;
            lineOut = w;
        } else {
            w = lineOut;
        }
        ++r.totalLines;
        if (toProgress && --toProgress == 0) {
            progress(r.totalLines);
            toProgress = progressEvery;
        }
        if (ended)
            i += c == '\r' && i + 1 < n && buf[i + 1] == '\n' ? 2 : 1;
    }
    bytes.resize(w);
    r.lines.text_ = std::move(bytes);
    r.lines.count_ = kept;
    return r;
}

}  // namespace kinovar
