#pragma once
// The geometry of the vector preview and its range test. A drawing is placed
// so that the Max Stroke Length A spans 5000 surface units, drawing y = 0 on
// row 5000, y downwards; surface values from 0 to 5050 are in range.
#include "common/dxf/vectorentry.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kinovar {

inline constexpr int32_t kSurfaceLimit = 5050;

// The preview scale in surface units per pulse: D / C * (5000 / A).
// Empty when C or A is 0 or the result is not finite.
std::optional<double> previewScale(double strokeLength, double pulses, double length);

// Surface column and row of a pulse value (rounded half to even); empty
// when the result does not fit 32 bits.
std::optional<int32_t> surfaceColumn(double scale, double x);
std::optional<int32_t> surfaceRow(double scale, double y);

enum class RangeStatus {
    Checked,         // every entry was drawn; `inRange` tells the outcome
    BadScale,        // A or C is 0 (no scale)
    BadEntry,        // an entry's fields do not read as numbers
    SurfaceOverflow, // a surface value lies outside the signed 32-bit range
    ArcTooLong,      // an arc's angles are too large to walk in chords
};

struct RangeResult {
    RangeStatus status = RangeStatus::Checked;
    bool inRange = true;  // false once any tested surface value left 0..5050
    size_t entry = 0;     // index of the entry at fault (not for Checked/BadScale)
};

// What the preview draws: segments and circles in surface units.
struct PreviewSink {
    std::function<void(int32_t x1, int32_t y1, int32_t x2, int32_t y2)> segment;
    std::function<void(int32_t x, int32_t y, int32_t r)> circle;
    // When set, an arc is handed over whole (centre and radius in surface
    // units, unrounded; start and end angle in radians as the chord walk
    // takes them, the end already past the start) instead of as its chords;
    // the range test is the same.
    std::function<void(double x, double y, double r, double a0, double a1)> arc;
};

// An arc's chord walk is refused beyond this many chords (a normal arc takes
// at most 6284).
inline constexpr size_t kMaxArcChords = 2000000;

// Draws every entry of the list in order, as the preview does, and tests
// each surface value: lines by both end points, circles by centre and radius
// (not by their extent), arcs by both end points of every chord (angles
// times 3.1416 / 180, 6.2832 added to the end when the start is greater,
// steps of 0.001 radian). Entries of any other kind are passed over.
RangeResult drawVectorList(const std::vector<std::string>& entries, double strokeLength,
                           double pulses, double length, const PreviewSink* sink = nullptr);

// As drawVectorList, over the entries already read (VectoriseResult::items).
RangeResult drawVectorItems(const std::vector<VectorItem>& items, double strokeLength, double pulses,
                            double length, const PreviewSink* sink = nullptr);

}  // namespace kinovar
