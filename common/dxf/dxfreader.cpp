#include "common/dxf/dxfreader.h"

#include <algorithm>
#include <cstring>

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

std::string_view DxfLines::operator[](size_t i) const
{
    if (i < atIndex_) {
        atIndex_ = 0;
        atPos_ = 0;
    }
    const char* const begin = text_.data();
    const size_t n = text_.size();
    while (atIndex_ < i && atPos_ < n) {
        const void* end = std::memchr(begin + atPos_, '\n', n - atPos_);
        atPos_ = end ? static_cast<size_t>(static_cast<const char*>(end) - begin) + 1 : n;
        ++atIndex_;
    }
    if (atIndex_ != i || atPos_ >= n)
        return {};
    const void* end = std::memchr(begin + atPos_, '\n', n - atPos_);
    const size_t len = end ? static_cast<size_t>(static_cast<const char*>(end) - begin) - atPos_ : n - atPos_;
    return {begin + atPos_, len};
}

std::vector<std::string> DxfLines::toStrings() const
{
    std::vector<std::string> out;
    out.reserve(count_);
    for (size_t i = 0; i < count_; ++i)
        out.emplace_back((*this)[i]);
    return out;
}

void DxfLines::clear()
{
    std::string().swap(text_);
    count_ = atIndex_ = atPos_ = 0;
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
    size_t rawStart = 0;  // where the raw line being read starts
    bool keeping = false;
    size_t kept = 0;
    auto endLine = [&](size_t rawEnd, bool ended) {
        if (maxLineLength && rawEnd - rawStart > maxLineLength && !r.overlongLine)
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
        if (progress && progressEvery && r.totalLines % progressEvery == 0)
            progress(r.totalLines);
    };
    for (size_t i = 0; i < n; ++i) {
        const char c = buf[i];
        if (c == '\r' || c == '\n') {
            endLine(i, true);
            if (c == '\r' && i + 1 < n && buf[i + 1] == '\n')
                ++i;
            rawStart = i + 1;
        } else if (c != ' ') {
            buf[w++] = c;
        }
    }
    if (rawStart < n)
        endLine(n, false);
    bytes.resize(w);
    r.lines.text_ = std::move(bytes);
    r.lines.count_ = kept;
    return r;
}

KeptDxf keepDxfLines(std::string_view bytes, size_t maxLineLength,
                     const std::function<void(size_t)>& progress, size_t progressEvery)
{
    DxfReading r = readDxf(std::string(bytes), maxLineLength, progress, progressEvery);
    KeptDxf kept;
    kept.lines = r.lines.toStrings();
    kept.firstLine = r.firstLine;
    kept.totalLines = r.totalLines;
    kept.overlongLine = r.overlongLine;
    return kept;
}

}  // namespace kinovar
