#include "common/dxf/vectoriser.h"

#include "common/dxf/dxfnumber.h"
#include "common/dxf/vectorentry.h"
#include "common/util/numtext.h"

#include <optional>
#include <utility>

namespace kinovar {

namespace {
const char kSmallRadius[] =
    "Radius of circle can be no larger than 46339 pulses. Reduce the pulse/inch or pulse/mm paramter.";
}

RadiusLimit screenRadiusLimit(int32_t firmwareVersion)
{
    if (firmwareVersion < 145)
        return {46339, false, kSmallRadius, {}};
    return {134217727, false,
            "Radius of circle can be no larger than 134217727 pulses. Reduce the pulse/inch or pulse/mm paramter.",
            {}};
}

RadiusLimit kn7ScreenRadiusLimit()
{
    return {46339, true, kSmallRadius,
            "Radius of arc can not be larger than 46339 pulses. Reduce the pulse/inch or pulse/mm paramter."};
}

RadiusLimit importerRadiusLimit(std::string_view modelName, int32_t firmwareVersion)
{
    if (modelName == "KVR-KQ7-SA" && firmwareVersion < 145)
        return {46339, true, kSmallRadius, {}};
    return {134216773, true,
            "Radius of circle can be no larger than 134216773 pulses. Reduce the pulse/inch or pulse/mm paramter.",
            {}};
}

namespace {

// Over the packed kept lines; the walk only goes forward, which is what
// DxfLines reads at no extra cost.
class Walk {
public:
    Walk(const DxfLines& kept, double scale, const RadiusLimit& limit)
        : kept_(kept), scale_(scale), limit_(limit)
    {
    }

    // The result is moved out: the walk is used once.
    VectoriseResult run()
    {
        walk();
        return std::move(result_);
    }

private:
    void walk();
    // The value line after position i; sets the failure when there is none
    // or it is not a number.
    std::optional<double> value(size_t i);
    std::optional<int32_t> pulses(double v, size_t i);
    bool emitLine(double x1, double y1, double x2, double y2, size_t i);
    // The first position after i that reads "10" (size() when none).
    size_t nextTen(size_t i);
    bool fail(VectoriseStatus s, size_t i)
    {
        result_.status = s;
        result_.line = i;
        return false;
    }

    const DxfLines& kept_;
    double scale_;
    // The last answer of nextTen: no "10" lies between the position it was
    // asked for and this one, so a later question before it has the same
    // answer, and every line is looked at once however the jumps fall.
    size_t lastTen_ = 0;
    const RadiusLimit& limit_;
    VectoriseResult result_;
};

size_t Walk::nextTen(size_t i)
{
    if (i < lastTen_)
        return lastTen_;
    const size_t n = kept_.size();
    size_t j = i + 1;
    while (j < n && std::string_view(kept_[j]) != "10")
        ++j;
    lastTen_ = j;
    return j;
}

std::optional<double> Walk::value(size_t i)
{
    if (i + 1 >= kept_.size()) {
        fail(VectoriseStatus::MissingValue, i);
        return std::nullopt;
    }
    auto v = parseDxfNumber(kept_[i + 1]);
    if (!v)
        fail(VectoriseStatus::BadValue, i + 1);
    return v;
}

std::optional<int32_t> Walk::pulses(double v, size_t i)
{
    auto p = roundHalfEven32(v * scale_);
    if (!p)
        fail(VectoriseStatus::Overflow, i);
    return p;
}

bool Walk::emitLine(double x1, double y1, double x2, double y2, size_t i)
{
    auto a = pulses(x1, i), b = pulses(y1, i), c = pulses(x2, i), d = pulses(y2, i);
    if (!a || !b || !c || !d)
        return false;
    result_.entries.push_back(lineEntry(*a, *b, *c, *d));
    result_.items.push_back(lineItem(*a, *b, *c, *d));
    return true;
}

void Walk::walk()
{
    const size_t n = kept_.size();
    // Every entry takes at least five lines (a VERTEX and its two
    // coordinates): room for them all at once, so the list is never moved
    // while it grows; untouched room costs no memory.
    result_.entries.reserve(n / 5 + 1);
    result_.items.reserve(n / 5 + 1);

    bool lineOn = false, circleOn = false, arcOn = false, polyOn = false;
    double lx1 = 0, ly1 = 0, lx2 = 0, ly2 = 0;
    double cx = 0, cy = 0, cr = 0;
    double ax = 0, ay = 0, ar = 0, a1 = 0, a2 = 0;
    double px = 0, py = 0, prevX = 0, prevY = 0, firstX = 0, firstY = 0;
    long long vertices = 0;
    bool closed = false;

    for (size_t i = 0; i < n;) {
        std::string_view t = kept_[i];
        bool jump = false, last = false;

        if (t == "LINE") {
            lx1 = ly1 = lx2 = 0;
            lineOn = true;
            jump = true;
        } else if (t == "CIRCLE") {
            cx = cy = cr = 0;
            circleOn = true;
            jump = true;
        } else if (t == "ARC") {
            ax = ay = ar = a1 = 0;
            arcOn = true;
            jump = true;
        } else if (t == "POLYLINE") {
            px = py = 0;
            polyOn = true;
            vertices = 0;
            closed = false;
            jump = true;
        } else if (t == "VERTEX") {
            if (polyOn)
                ++vertices;
            jump = true;
        } else if (t == "SEQEND") {
            if (closed && !emitLine(prevX, prevY, firstX, firstY, i))
                return;
            polyOn = false;
        }
        if (jump) {
            const size_t ten = nextTen(i);
            if (ten < n) {
                i = ten;
                t = kept_[i];
            } else {
                last = true;
            }
        }

        // Only the first entity that is on examines the line; when it reads
        // the value line, the walk goes on after it.
        size_t step = 1;
        auto read = [&](double& into) -> bool {
            auto v = value(i);
            if (!v)
                return false;
            into = *v;
            step = 2;
            return true;
        };
        if (lineOn) {
            if (t == "10") {
                if (!read(lx1)) return;
            } else if (t == "20") {
                if (!read(ly1)) return;
            } else if (t == "11") {
                if (!read(lx2)) return;
            } else if (t == "21") {
                if (!read(ly2) || !emitLine(lx1, ly1, lx2, ly2, i + 1))
                    return;
                lineOn = false;
            }
        } else if (circleOn) {
            if (t == "10") {
                if (!read(cx)) return;
            } else if (t == "20") {
                if (!read(cy)) return;
            } else if (t == "40") {
                if (!read(cr)) return;
                auto x = pulses(cx, i + 1), y = pulses(cy, i + 1), r = pulses(cr, i + 1);
                if (!x || !y || !r)
                    return;
                if (limit_.checkCircles && *r > limit_.limit) {
                    fail(VectoriseStatus::RadiusStop, i + 1);
                    return;
                }
                result_.entries.push_back(circleEntry(*x, *y, *r));
                result_.items.push_back(circleItem(*x, *y, *r));
                circleOn = false;
            }
        } else if (arcOn) {
            if (t == "10") {
                if (!read(ax)) return;
            } else if (t == "20") {
                if (!read(ay)) return;
            } else if (t == "40") {
                if (!read(ar)) return;
            } else if (t == "50") {
                if (!read(a1)) return;
            } else if (t == "51") {
                if (!read(a2)) return;
                auto x = pulses(ax, i + 1), y = pulses(ay, i + 1), r = pulses(ar, i + 1);
                if (!x || !y || !r)
                    return;
                if (*r > limit_.limit) {
                    result_.arcRadius = true;
                    fail(VectoriseStatus::RadiusStop, i + 1);
                    return;
                }
                result_.entries.push_back(arcEntry(*x, *y, *r, a1, a2));
                result_.items.push_back(arcItem(*x, *y, *r, a1, a2));
                arcOn = false;
            }
        } else if (polyOn) {
            if (vertices == 0) {
                if (t == "70") {
                    // The flags are only looked at, never required: a value
                    // that is not a whole number in range (or no value line)
                    // leaves the polyline open, and the walk goes on.
                    closed = false;
                    if (i + 1 < n) {
                        if (const auto flags = parseDxfNumber(kept_[i + 1]))
                            if (const auto bits = roundHalfEven32(*flags))
                                closed = (*bits & 1) != 0;
                        step = 2;
                    }
                }
            } else if (t == "10") {
                if (!read(px)) return;
            } else if (t == "20") {
                if (!read(py)) return;
                if (vertices == 1) {
                    prevX = px;
                    prevY = py;
                    if (closed) {
                        firstX = px;
                        firstY = py;
                    }
                    vertices = 2;
                } else {
                    if (!emitLine(prevX, prevY, px, py, i + 1))
                        return;
                    prevX = px;
                    prevY = py;
                }
            }
        }
        if (last)
            break;
        i += step;
    }
}

}  // namespace

VectoriseResult vectoriseDxf(const DxfLines& kept, double pulses, double length, const RadiusLimit& radiusLimit)
{
    if (length == 0) {
        VectoriseResult r;
        r.status = VectoriseStatus::ZeroLength;
        return r;
    }
    return Walk(kept, pulses / length, radiusLimit).run();
}

}  // namespace kinovar
