#include "common/dxf/dxfreader.h"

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
