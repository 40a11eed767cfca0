#pragma once
// A column of texts kept back to back in one buffer, with the end of each
// entry in a table of 32-bit offsets: a line or token table of a long
// program costs its text plus four bytes an entry, where a vector of
// strings costs 32 bytes an entry and a heap block for every long one.
// Entries are read as string views that stay valid until the column next
// changes. The offset type is a parameter so that the step past its range
// can be tried on a small column.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "progtranslator/language/work_memory.h"

namespace kinovar {

template <class Offset>
class BasicTextColumn {
public:
    BasicTextColumn() = default;
    BasicTextColumn(std::initializer_list<std::string_view> items) { assign(items); }
    BasicTextColumn& operator=(std::initializer_list<std::string_view> items)
    {
        assign(items);
        return *this;
    }

    void push_back(std::string_view s)
    {
        const uint64_t before = text_.size();
        text_.append(s);
        const uint64_t after = text_.size();
        // Past the offsets' range (4 GiB of text for 32 bits) they start
        // again from 0; the entries at which that happens are noted.
        for (uint64_t wrap = (before >> kBits); wrap < (after >> kBits); ++wrap)
            wraps_.push_back(ends_.size());
        ends_.push_back(static_cast<Offset>(after));
    }
    void emplace_back(std::string_view s) { push_back(s); }

    std::string_view operator[](size_t k) const
    {
        const uint64_t start = k == 0 ? 0 : end(k - 1);
        return std::string_view(text_.data() + start, static_cast<size_t>(end(k) - start));
    }

    size_t size() const { return ends_.size(); }
    bool empty() const { return ends_.empty(); }
    // Bytes of text held.
    size_t textSize() const { return text_.size(); }

    void clear()
    {
        text_.clear();
        ends_.clear();
        wraps_.clear();
    }
    // Room for `entries` entries holding `bytes` bytes of text in all.
    void reserve(size_t entries, size_t bytes)
    {
        reserveLarge(ends_, entries);
        if (bytes > text_.capacity())
            text_.reserve(bytes);
    }
    // Frees the column's memory.
    void release()
    {
        std::string().swap(text_);
        std::vector<Offset>().swap(ends_);
        std::vector<size_t>().swap(wraps_);
    }

private:
    static constexpr int kBits = static_cast<int>(sizeof(Offset) * 8);
    void assign(std::initializer_list<std::string_view> items)
    {
        clear();
        for (std::string_view s : items)
            push_back(s);
    }
    uint64_t end(size_t k) const
    {
        uint64_t high = 0;
        if (!wraps_.empty())
            high = static_cast<uint64_t>(std::upper_bound(wraps_.begin(), wraps_.end(), k) - wraps_.begin());
        return (high << kBits) | ends_[k];
    }

    std::string text_;
    std::vector<Offset> ends_;
    std::vector<size_t> wraps_;  // entry index at each step past the offsets' range
};

using TextColumn = BasicTextColumn<uint32_t>;

}  // namespace kinovar
