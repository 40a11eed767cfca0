#pragma once
// Helpers shared by the fuzz targets: a reader that takes choice bytes off
// the front of an input and a scratch folder for the readers that only take
// a path.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace kinovar::fuzz {

class Input {
public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    // The next byte; 0 once the input is used up.
    uint8_t byte()
    {
        if (pos_ >= size_)
            return 0;
        return data_[pos_++];
    }
    // One of `count` choices (count > 0).
    size_t pick(size_t count) { return byte() % count; }
    int32_t int32()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v = v << 8 | byte();
        return static_cast<int32_t>(v);
    }
    bool empty() const { return pos_ >= size_; }
    // The bytes up to `end` (not included, and consumed) or to the end of
    // the input.
    std::string_view until(char end)
    {
        const std::string_view r = rest();
        const size_t at = r.find(end);
        const std::string_view part = r.substr(0, at);
        pos_ += at == std::string_view::npos ? r.size() : at + 1;
        return part;
    }
    std::string_view take(size_t n)
    {
        const std::string_view part = rest().substr(0, n);
        pos_ += part.size();
        return part;
    }
    std::string_view rest() const
    {
        return pos_ >= size_ ? std::string_view()
                             : std::string_view(reinterpret_cast<const char*>(data_ + pos_), size_ - pos_);
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// A folder of this process for the readers that take a file path; removed
// when the process ends normally.
inline const std::string& scratchFolder()
{
    // Never destroyed, so the clean-up at exit can still read it.
    static const std::string* const folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "kinovar-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        auto* made = new std::string(pattern);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(*folder, ignored);
        });
        return made;
    }();
    return *folder;
}

// Stops the run with a libFuzzer crash report when a reader breaks a
// promise its header makes.
inline void require(bool condition)
{
    if (!condition)
        std::abort();
}

}  // namespace kinovar::fuzz
