#pragma once
// The walk over the kept DXF lines that turns LINE, CIRCLE, ARC and
// POLYLINE entities into vector entries in pulses (see vectorentry.h).
#include "common/dxf/dxfreader.h"
#include "common/dxf/vectorentry.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kinovar {

// The largest radius (in pulses, after rounding) a user of the walk accepts.
struct RadiusLimit {
    int32_t limit = 0;
    bool checkCircles = false;  // arcs are always checked
    std::string message;        // shown or recorded when a radius is larger
    // The message for an arc when it differs from a circle's (empty: the same).
    std::string arcMessage;
    const std::string& messageFor(bool arc) const { return arc && !arcMessage.empty() ? arcMessage : message; }
};

// The DXF screens: arcs only; 46339 below firmware 145, else 134217727.
RadiusLimit screenRadiusLimit(int32_t firmwareVersion);
// KN7Panel's DXF screen: circles and arcs, 46339 whatever the firmware,
// each with its own message.
RadiusLimit kn7ScreenRadiusLimit();
// DrawingImporter: circles and arcs; 46339 for "KVR-KQ7-SA" below firmware
// 145, else 134216773.
RadiusLimit importerRadiusLimit(std::string_view modelName, int32_t firmwareVersion);

enum class VectoriseStatus {
    Complete,      // the walk passed the last line
    RadiusStop,    // a radius above the limit: the entry is not appended
    ZeroLength,    // D is 0: nothing was done
    BadValue,      // a value line is not a number
    MissingValue,  // a code on the last line has no value line
    Overflow,      // a value times the scale lies outside the signed 32-bit range
};

struct VectoriseResult {
    VectoriseStatus status = VectoriseStatus::Complete;
    std::vector<std::string> entries;  // the entries made (up to a stop)
    // The same entries as parseVectorEntry reads them back, one for one, so
    // that a user need not parse its own text again.
    std::vector<VectorItem> items;
    size_t line = 0;  // kept-list index of the line at fault (not for Complete/ZeroLength)
    bool arcRadius = false;  // RadiusStop: the radius was an arc's (else a circle's)
    bool ok() const { return status == VectoriseStatus::Complete; }
};

// Walks `kept` with the scale C / D pulses per drawing unit. Coordinates and
// radii are rounded half to even; angles are kept as the file gives them.
// A code whose value an entity has read is not examined again: the walk goes
// on after its value line. A polyline is closed when bit 1 of its "70" value
// is set; a "70" value that is not a number leaves it open.
VectoriseResult vectoriseDxf(const DxfLines& kept, double pulses, double length, const RadiusLimit& radiusLimit);

}  // namespace kinovar
