#pragma once
// VectorEntry: one line of a vector list made from a DXF drawing, in pulses.
//   line    "L" x1 ":" y1 ";" x2 "/" y2
//   circle  "C" xc ":" yc ";" r
//   arc     "A" xc ":" yc ";" r "/" a1 "\" a2   (angles in degrees, unscaled)
// A consumer marks a used entry by putting "*" in front of it; readers that
// select entries by their first letter then pass over it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kinovar {

enum class VectorKind { Line, Circle, Arc };

struct VectorItem {
    VectorKind kind = VectorKind::Line;
    // line: x1, y1, x2, y2; circle: xc, yc, r; arc: xc, yc, r, a1, a2
    double v[5] = {0, 0, 0, 0, 0};
};

std::string lineEntry(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
std::string circleEntry(int32_t xc, int32_t yc, int32_t r);
std::string arcEntry(int32_t xc, int32_t yc, int32_t r, double a1, double a2);

// The same entries as read back by parseVectorEntry, without the text.
VectorItem lineItem(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
VectorItem circleItem(int32_t xc, int32_t yc, int32_t r);
VectorItem arcItem(int32_t xc, int32_t yc, int32_t r, double a1, double a2);

// The kind of an entry by its first character; empty for any other first
// character (a marked entry, an empty line).
std::optional<VectorKind> vectorKind(std::string_view entry);

// Splits an entry by position: the first number runs from the second
// character to the first ":", the second to the next ";", the third to the
// next "/" (line, arc) or the end (circle), the fourth to the end (line) or
// the next "\" (arc), the fifth to the end. Empty when the kind letter is
// none of L, C, A, a separator is missing or a field is not a number.
std::optional<VectorItem> parseVectorEntry(std::string_view entry);

}  // namespace kinovar
