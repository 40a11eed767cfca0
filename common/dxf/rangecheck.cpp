#include "common/dxf/rangecheck.h"

#include "common/dxf/vectorentry.h"
#include "common/util/numtext.h"

#include <cmath>

namespace kinovar {

std::optional<double> previewScale(double strokeLength, double pulses, double length)
{
    if (pulses == 0 || strokeLength == 0)
        return std::nullopt;
    const double s = length / pulses * (5000.0 / strokeLength);
    if (!std::isfinite(s))
        return std::nullopt;
    return s;
}

std::optional<int32_t> surfaceColumn(double scale, double x) { return roundHalfEven32(scale * x); }
std::optional<int32_t> surfaceRow(double scale, double y) { return roundHalfEven32(y * -1.0 * scale + 5000.0); }

namespace {
bool outside(int32_t v) { return v < 0 || v > kSurfaceLimit; }

// Whether every value lies in lo..hi (a NaN never does).
bool allWithin(const double (&values)[4], double lo, double hi)
{
    for (const double v : values)
        if (!(v >= lo && v <= hi))
            return false;
    return true;
}
}  // namespace

namespace {

enum class ItemRead { Skip, Read, Bad };

// Over n entries; readItem(i, item) gives entry i as an item, or says to
// pass over it or that it does not read.
template <typename ReadItem>
RangeResult drawItems(size_t n, ReadItem&& readItem, double strokeLength, double pulses, double length,
                      const PreviewSink* sink)
{
    RangeResult res;
    const auto scale = previewScale(strokeLength, pulses, length);
    if (!scale) {
        res.status = RangeStatus::BadScale;
        return res;
    }
    const double s = *scale;
    auto stop = [&](RangeStatus st, size_t i) {
        res.status = st;
        res.entry = i;
        return res;
    };
    VectorItem item;
    for (size_t i = 0; i < n; ++i) {
        const ItemRead read = readItem(i, item);
        if (read == ItemRead::Skip)
            continue;
        if (read == ItemRead::Bad)
            return stop(RangeStatus::BadEntry, i);
        const double* v = item.v;
        switch (item.kind) {
        case VectorKind::Line: {
            const auto x1 = surfaceColumn(s, v[0]), y1 = surfaceRow(s, v[1]);
            const auto x2 = surfaceColumn(s, v[2]), y2 = surfaceRow(s, v[3]);
            if (!x1 || !y1 || !x2 || !y2)
                return stop(RangeStatus::SurfaceOverflow, i);
            if (outside(*x1) || outside(*y1) || outside(*x2) || outside(*y2))
                res.inRange = false;
            if (sink && sink->segment)
                sink->segment(*x1, *y1, *x2, *y2);
            break;
        }
        case VectorKind::Circle: {
            const auto u = surfaceColumn(s, v[0]), w = surfaceRow(s, v[1]);
            const auto r = roundHalfEven32(v[2] * s);
            if (!u || !w || !r)
                return stop(RangeStatus::SurfaceOverflow, i);
            if (outside(*u) || outside(*w) || outside(*r))
                res.inRange = false;
            if (sink && sink->circle)
                sink->circle(*u, *w, *r);
            break;
        }
        case VectorKind::Arc: {
            const double xc = v[0], yc = v[1], r = v[2];
            const double a0 = v[3] * 3.1416 / 180;
            double a1 = v[4] * 3.1416 / 180;
            if (a0 > a1)
                a1 += 6.2832;
            // The walk must end: finite angles, a step that still moves the
            // angle, and a bounded number of chords.
            if (!std::isfinite(a0) || !std::isfinite(a1) || a0 + 0.001 == a0 ||
                (a1 - a0) / 0.001 > static_cast<double>(kMaxArcChords))
                return stop(RangeStatus::ArcTooLong, i);
            const bool walkChords = sink && sink->segment && !sink->arc;
            if (sink && sink->arc)
                sink->arc(s * xc, 5000.0 - s * yc, s * r, a0, a1);
            // Every chord end lies in the circle's box, give or take the
            // rounding of the arithmetic and of cos and sin, which `slack`
            // bounds with a wide margin (those errors are some 1e-16 of the
            // values summed; slack takes 1e-12 of them). When the whole
            // box, slack included, rounds into the surface (every value
            // inside -0.5..5050.5), every chord is in range and the walk can
            // only confirm it; without a drawing to make, skip it. A box
            // that comes nearer the rounding's edge than that is walked, so
            // that a chord end that rounds just outside is still found.
            // Likewise, once an element is out of range the walk can change
            // nothing more, as long as no chord end can overflow (the box
            // lies far inside the 32-bit range). Either way the walk must not
            // be able to reach the chord limit: below 1e9 radians a step of
            // 0.001 is off by less than 1e-4 of itself, so the chord count
            // stays within 1% of the estimate.
            bool settles = false;
            if (!walkChords && std::isfinite(r)) {
                const double ar = std::fabs(r);
                const double box[4] = {s * (xc - ar), s * (xc + ar), 5000.0 + s * (-(yc - ar)),
                                       5000.0 + s * (-(yc + ar))};
                const double slack = 1e-12 * (std::fabs(s) * (std::fabs(xc) + std::fabs(yc) + 2 * ar) + 5000.0);
                const bool bounded = std::fabs(a0) < 1e9 && std::fabs(a1) < 1e9 &&
                                     (a1 - a0) / 0.001 <= static_cast<double>(kMaxArcChords) * 0.99;
                if (bounded && allWithin(box, -0.5 + slack, kSurfaceLimit + 0.5 - slack))
                    break;
                settles = bounded && allWithin(box, -2e9, 2e9);
                if (settles && !res.inRange)
                    break;
            }
            double px = xc + r * std::cos(a0), py = yc + r * std::sin(a0);
            size_t chords = 0;
            for (double a = a0; a <= a1; a += 0.001) {
                if (++chords > kMaxArcChords + 1)
                    return stop(RangeStatus::ArcTooLong, i);
                const double qx = xc + r * std::cos(a), qy = yc + r * std::sin(a);
                const auto x1 = surfaceColumn(s, px), y1 = surfaceRow(s, py);
                const auto x2 = surfaceColumn(s, qx), y2 = surfaceRow(s, qy);
                if (!x1 || !y1 || !x2 || !y2)
                    return stop(RangeStatus::SurfaceOverflow, i);
                if (outside(*x1) || outside(*y1) || outside(*x2) || outside(*y2)) {
                    res.inRange = false;
                    if (settles)
                        break;
                }
                if (walkChords)
                    sink->segment(*x1, *y1, *x2, *y2);
                px = qx;
                py = qy;
            }
            break;
        }
        }
    }
    return res;
}

}  // namespace

RangeResult drawVectorList(const std::vector<std::string>& entries, double strokeLength, double pulses,
                           double length, const PreviewSink* sink)
{
    auto read = [&entries](size_t i, VectorItem& item) {
        if (!vectorKind(entries[i]))
            return ItemRead::Skip;
        const auto parsed = parseVectorEntry(entries[i]);
        if (!parsed)
            return ItemRead::Bad;
        item = *parsed;
        return ItemRead::Read;
    };
    return drawItems(entries.size(), read, strokeLength, pulses, length, sink);
}

RangeResult drawVectorItems(const std::vector<VectorItem>& items, double strokeLength, double pulses,
                            double length, const PreviewSink* sink)
{
    auto read = [&items](size_t i, VectorItem& item) {
        item = items[i];
        return ItemRead::Read;
    };
    return drawItems(items.size(), read, strokeLength, pulses, length, sink);
}

}  // namespace kinovar
