#pragma once
// Reserving room for the large line tables. The tables of a long program
// run to hundreds of megabytes; the room is asked for in large pages where
// the system offers them, so that filling a table costs a few hundred page
// faults rather than tens of thousands.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace kinovar {

// Reserves room for n elements (never shrinks) and, on Linux, asks for large
// pages for the part of the room not yet in use.
template <class T>
void reserveLarge(std::vector<T>& v, size_t n)
{
    if (n <= v.capacity())
        return;
    v.reserve(n);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr uintptr_t kPage = uintptr_t(2) << 20;
    const size_t bytes = v.capacity() * sizeof(T);
    if (bytes < 4 * kPage)
        return;
    const uintptr_t begin = reinterpret_cast<uintptr_t>(v.data() + v.size());
    const uintptr_t end = reinterpret_cast<uintptr_t>(v.data()) + bytes;
    const uintptr_t first = (begin + kPage - 1) & ~(kPage - 1);
    const uintptr_t last = end & ~(kPage - 1);
    if (last > first)
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#endif
}

// Grows like push_back but in large steps with reserveLarge.
template <class T>
void growFor(std::vector<T>& v, size_t needed)
{
    if (needed > v.capacity())
        reserveLarge(v, std::max<size_t>(needed, v.capacity() * 2 < 65536 ? 65536 : v.capacity() * 2));
}

}  // namespace kinovar
