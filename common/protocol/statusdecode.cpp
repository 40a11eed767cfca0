/*
 * Decodes controller status replies into texts and lamps and stores them in a StatusSnapshot.
 * decodeStatus is the entry for a whole reply: it picks a decoder by StatusDecoder and writes the
 * matching field, going through paintList, paintMst or paintLamps where one reply covers several
 * boxes. Numeric values pass through replyInteger, so the decoders agree on what counts as a
 * number. An empty optional means the box is left alone, while an empty string is painted and
 * blanks it; the variants of similar decoders differ mainly in which of the two they return.
 */
#include "common/protocol/statusdecode.h"

#include <algorithm>

#include "common/util/bits.h"
#include "common/util/numtext.h"

namespace kinovar {

std::optional<int32_t> replyInteger(std::string_view text)
{
    if (!isNumeric(text))
        return std::nullopt;
    // Halves go to the even neighbour, so "2.5" reads as 2 and "3.5" as 4. Codes and masks are
    // therefore matched after rounding.
    return roundHalfEven32(leadingNumber(text));
}

std::string holdtrueText(std::string_view reply)
{
    static const char* const kTexts[] = {"IDLE",    "MOVING",  "CORRECTING", "STOPPING",
                                         "ABORTING", "JOGGING", "HOMING",     "ZHOMING",
                                         "ERR-RANGE", "ERR-ATTEMPT", "ERR-STALL", "ERR-LIMIT"};
    const auto code = replyInteger(reply);
    // The range test keeps the index inside the twelve texts: 11 gives "ERR-LIMIT", 12 gives "NA".
    if (!code || *code < 0 || *code > 11)
        return "NA";
    return kTexts[*code];
}

std::optional<std::string> holdtrueStateText(std::string_view reply)
{
    static const char* const kTexts[] = {"IDLE",      "MOVING",    "CORRECTING", "STOPPING", "ABORTING",
                                         "JOGGING",   "HOMING",    "Z-HOMING",   "ERR-RANGE", "ERR-ATMPT",
                                         "ERR-STALL", "ERR-LIM",   "NA"};
    const auto code = replyInteger(reply);
    if (!code)
        return std::nullopt;
    // Unlike holdtrueText, a number outside the table gives an empty text that blanks the box, and
    // only a non-number leaves it unchanged. The table has thirteen entries, so 12 is still a
    // valid index.
    if (*code < 0 || *code > 12)
        return std::string();
    return std::string(kTexts[*code]);
}

std::optional<std::string> syncStateText(std::string_view reply)
{
    // ProcessSync returns the same empty text for a non-number and for an unnamed number, so the
    // two must be told apart before calling it.
    if (!replyInteger(reply))
        return std::nullopt;
    return ProcessSync(reply);
}

std::optional<std::string> programStatusCodeText(std::string_view reply)
{
    if (!replyInteger(reply))
        return std::nullopt;
    // The reply is known to be a number here, so nothing from programStatusText can only mean an
    // unnamed code such as 3, which becomes the empty text.
    return programStatusText(reply).value_or(std::string());
}

std::string ProcessSync(std::string_view reply)
{
    const auto v = replyInteger(reply);
    if (!v)
        return {};
    switch (*v) {
    case 0: return "OFF";
    case 1: return "WAITING";
    case 2: return "TRIGGERED";
    default: return {};
    }
}

std::vector<std::string> splitValues(std::string_view reply)
{
    std::vector<std::string> values;
    size_t start = 0;
    for (;;) {
        // Empty values are kept so that positions stay aligned: "1::3" gives "1", "" and "3", and
        // a trailing colon adds an empty last value. An empty reply gives one empty value, never
        // an empty list.
        const size_t colon = reply.find(':', start);
        if (colon == std::string_view::npos) {
            values.emplace_back(reply.substr(start));
            return values;
        }
        values.emplace_back(reply.substr(start, colon - start));
        start = colon + 1;
    }
}

MotorStatus decodeMotorStatus(int32_t word)
{
    auto set = [word](int32_t bit) { return BitAnd(word, bit) == bit; };
    MotorStatus s;
    // The first set bit in this order decides the text, so a word of 129 (1 + 128) reads
    // "Accelerating", not "+LimError". The lamps below are read independently: 72 (8 + 64) is
    // "Idle" with alarm and home lit.
    if (set(1)) s.text = "Accelerating";
    else if (set(2)) s.text = "Decelerating";
    else if (set(4)) s.text = "Constant";
    else if (set(128)) s.text = "+LimError";
    else if (set(256)) s.text = "-LimError";
    else if (set(512)) s.text = "AlarmError";
    else s.text = "Idle";
    s.alarm = set(8);
    s.plusLimit = set(16);
    s.minusLimit = set(32);
    s.home = set(64);
    return s;
}

MotorStatus decodeAxisMotorStatus(int32_t word)
{
    auto set = [word](int32_t bit) { return BitAnd(word, bit) == bit; };
    MotorStatus s;
    // Here the last match wins, the reverse of decodeMotorStatus: 129 ends as "+LIM ERR". Bit 512
    // is the index lamp rather than an alarm text, and the alarm lamp stays false.
    s.text = "IDLE";
    if (set(1)) s.text = "ACCEL";
    if (set(2)) s.text = "DECEL";
    if (set(4)) s.text = "CONST";
    if (set(128)) s.text = "+LIM ERR";
    if (set(256)) s.text = "-LIM ERR";
    s.plusLimit = set(16);
    s.minusLimit = set(32);
    s.home = set(64);
    s.index = set(512);
    return s;
}

std::optional<std::string> holdtrueCodeText(std::string_view reply, const std::vector<std::string>& texts)
{
    const auto code = replyInteger(reply);
    // The table passed in sets the range, so an empty table names no code at all.
    if (!code || *code < 0 || size_t(*code) >= texts.size())
        return std::nullopt;
    return texts[size_t(*code)];
}

std::optional<std::string> bufferModeText(std::string_view value)
{
    const auto v = replyInteger(value);
    if (!v)
        return std::nullopt;
    // Only 1 is "ON"; any other number is "OFF".
    return *v == 1 ? "ON" : "OFF";
}

std::optional<std::string> bufferCountText(std::string_view value)
{
    const auto v = replyInteger(value);
    if (!v)
        return std::nullopt;
    return std::to_string(*v);
}

std::optional<std::string> moveModeText(std::string_view value)
{
    const auto v = replyInteger(value);
    if (!v)
        return std::nullopt;
    // Only 0 is "ABS"; any other number is "INC".
    return *v == 0 ? "ABS" : "INC";
}

std::optional<LimitLamps> limitLamps(std::string_view reply)
{
    const auto v = replyInteger(reply);
    if (!v)
        return std::nullopt;
    auto set = [word = *v](int32_t bit) { return BitAnd(word, bit) == bit; };
    // The fields are filled in the order plus, minus, home, so bit 2 comes before bit 1. A reply
    // of 5 lights minus and home and leaves plus dark.
    return LimitLamps{set(2), set(1), set(4)};
}

std::optional<std::string> motionStateText(std::string_view reply)
{
    const auto v = replyInteger(reply);
    if (!v)
        return std::nullopt;
    // The code is compared as a whole number, not bit by bit: 3 is "Accel", while 2 and 4 name
    // nothing.
    switch (*v) {
    case 0: return "Idle";
    case 1: return "Constant";
    case 3: return "Accel";
    case 5: return "Decel";
    default: return std::nullopt;
    }
}

std::optional<std::string> programStatusText(std::string_view reply)
{
    const auto v = replyInteger(reply);
    if (!v)
        return std::nullopt;
    switch (*v) {
    case 0: return "Idle";
    case 1: return "Running";
    case 2: return "Paused";
    case 4: return "Errored";
    default: return std::nullopt;
    }
}

template <size_t N>
std::optional<std::array<bool, N>> maskLamps(std::string_view reply)
{
    const auto v = replyInteger(reply);
    if (!v)
        return std::nullopt;
    std::array<bool, N> lamps{};
    // A mask of 5 lights lamps 0 and 2. Bits from N upwards are ignored.
    for (size_t i = 0; i < N; ++i)
        lamps[i] = BitAnd(*v, int32_t{1} << i) != 0;
    return lamps;
}

// The template body is in this source file and the header declares these two sizes extern, so
// another lamp count needs its own instantiation here to link.
template std::optional<std::array<bool, 4>> maskLamps<4>(std::string_view);
template std::optional<std::array<bool, 8>> maskLamps<8>(std::string_view);

namespace {

void paintList(std::string_view reply, const StatusLayout& layout,
               std::array<StatusSnapshot::Text, kMaxAxes>& boxes)
{
    // splitValues would turn an empty reply into one empty value, which would blank the first box.
    if (reply.empty())
        return;  // no values at all
    const auto values = splitValues(reply);
    // Clamped at both ends, so a negative axis count paints nothing and a large one stays inside
    // the boxes.
    const size_t axes = std::min(size_t(std::max(layout.axes, 0)), boxes.size());
    for (size_t i = 0; i < axes && i < values.size(); ++i)
        boxes[i] = values[i];
    // With two axes, "1:2:3:4" leaves "1" in the first box and "4" in the second. This runs after
    // the loop because it replaces the value just written there.
    if (layout.listRestToLastAxis && axes > 0 && values.size() > axes)
        boxes[axes - 1] = values.back();
}

// The motor words of the axes, then buffer mode, start, end, space and the
// move mode.
void paintMst(std::string_view reply, int axes, StatusSnapshot& snap)
{
    const auto values = splitValues(reply);
    const size_t words = size_t(std::min(axes, kMaxAxes));
    // A word that is not a number skips its own axis only; the others are still painted.
    for (size_t axis = 0; axis < words && axis < values.size(); ++axis)
        if (const auto word = replyInteger(values[axis]))
            snap.motor[axis] = decodeMotorStatus(*word);
    // The values after the motor words are found by offset from the axis count: with four axes,
    // buffer mode is value 4 and move mode value 8, counting from 0. A layout with the wrong axis
    // count would shift all five.
    auto after = [&](size_t n) -> std::optional<std::string_view> {
        const size_t at = words + n;
        if (at >= values.size())
            return std::nullopt;
        return std::string_view(values[at]);
    };
    // A missing value leaves the field untouched, but one that is present and not a number assigns
    // nothing and so clears what the field held.
    if (const auto v = after(0)) snap.bufferMode = bufferModeText(*v);
    if (const auto v = after(1)) snap.bufferStart = bufferCountText(*v);
    if (const auto v = after(2)) snap.bufferEnd = bufferCountText(*v);
    if (const auto v = after(3)) snap.bufferAvailable = bufferCountText(*v);
    if (const auto v = after(4)) snap.moveMode = moveModeText(*v);
}

template <size_t N>
void paintLamps(const std::optional<std::array<bool, N>>& lamps, int count,
                std::array<StatusSnapshot::Lamp, N>& dest)
{
    if (!lamps)
        return;
    // Lamps from `count` on are not written, so a layout with four outputs leaves the upper four
    // unpainted even if their bits are set. The N test bounds a larger count.
    for (size_t i = 0; i < size_t(count) && i < N; ++i)
        dest[i] = (*lamps)[i];
}

}  // namespace

void decodeStatus(StatusDecoder decoder, int index, std::string_view reply,
                  const StatusLayout& layout, StatusSnapshot& snap)
{
    // Guards the per-axis arrays; the layout may have fewer axes than the arrays hold, and those
    // beyond it are not painted either.
    const bool axis = index >= 0 && index < std::min(layout.axes, kMaxAxes);
    switch (decoder) {
    case StatusDecoder::Holdtrue:
        // holdtrueText has a text for every reply, so an unreadable one paints "NA" instead of
        // keeping the old state.
        if (axis) snap.holdtrue[index] = holdtrueText(reply);
        break;
    case StatusDecoder::Delta:
        if (axis) snap.delta[index] = std::string(reply);
        break;
    case StatusDecoder::Sync:
        // A reply starting with '?' leaves the field alone; any other unreadable reply paints the
        // empty text.
        if (axis && !reply.starts_with('?')) snap.sync[index] = ProcessSync(reply);
        break;
    case StatusDecoder::Position: paintList(reply, layout, snap.position); break;
    case StatusDecoder::Encoder: paintList(reply, layout, snap.encoder); break;
    case StatusDecoder::Speed: paintList(reply, layout, snap.speed); break;
    case StatusDecoder::MotorStatus: paintMst(reply, layout.axes, snap); break;
    case StatusDecoder::Tr: snap.tr = std::string(reply); break;
    case StatusDecoder::ProgramIndex: snap.programIndex = std::string(reply); break;
    case StatusDecoder::ProgramStatus:
        if (auto text = programStatusText(reply)) snap.programStatus = std::move(text);
        break;
    case StatusDecoder::Analog:
        if (index >= 0 && index < int(snap.analog.size())) snap.analog[index] = std::string(reply);
        break;
    case StatusDecoder::EnableOutputs: paintLamps(maskLamps<4>(reply), 4, snap.enableOutput); break;
    case StatusDecoder::DigitalInputs: paintLamps(maskLamps<8>(reply), 8, snap.digitalInput); break;
    case StatusDecoder::DigitalOutputs:
        paintLamps(maskLamps<8>(reply), layout.digitalOutputs, snap.digitalOutput);
        break;
    case StatusDecoder::AnalogValue:
        // Unlike Analog, which stores the reply as it came, this stores the parsed integer and
        // skips a non-number.
        if (index >= 0 && index < int(snap.analog.size()))
            if (const auto v = replyInteger(reply)) snap.analog[index] = std::to_string(*v);
        break;
    case StatusDecoder::AxisEnableOutput:
        // Only the lowest bit counts, so 3 lights the lamp and 2 turns it off.
        if (axis && index < int(snap.enableOutput.size()))
            if (const auto v = replyInteger(reply)) snap.enableOutput[index] = BitAnd(*v, 1) == 1;
        break;
    case StatusDecoder::AxisPosition:
    case StatusDecoder::AxisEncoder:
    case StatusDecoder::AxisSpeed:
        if (axis)
            if (const auto v = replyInteger(reply)) {
                // The three arrays have the same type, so a reference picks the target and the
                // parsing is shared.
                auto& boxes = decoder == StatusDecoder::AxisPosition ? snap.position
                              : decoder == StatusDecoder::AxisEncoder ? snap.encoder
                                                                      : snap.speed;
                boxes[index] = std::to_string(*v);
            }
        break;
    case StatusDecoder::AxisMotorStatus:
        if (axis)
            if (const auto v = replyInteger(reply)) snap.motor[index] = decodeAxisMotorStatus(*v);
        break;
    case StatusDecoder::HoldtrueCode:
        if (axis)
            if (auto text = holdtrueCodeText(reply, layout.holdtrueTexts)) snap.holdtrue[index] = std::move(text);
        break;
    case StatusDecoder::MoveMode:
        if (auto text = moveModeText(reply)) snap.moveMode = std::move(text);
        break;
    case StatusDecoder::HoldtrueState:
        // `text` tests whether there is a value, not whether it is blank, so the empty text of an
        // unnamed code is still painted.
        if (auto text = holdtrueStateText(reply); axis && text) snap.holdtrue[index] = std::move(text);
        break;
    case StatusDecoder::SyncState:
        if (auto text = syncStateText(reply); axis && text) snap.sync[index] = std::move(text);
        break;
    case StatusDecoder::ProgramStatusCode:
        if (auto text = programStatusCodeText(reply)) snap.programStatus = std::move(text);
        break;
    case StatusDecoder::AxisLimits:
        if (auto lamps = limitLamps(reply); axis && lamps) snap.limits[index] = *lamps;
        break;
    case StatusDecoder::AxisMotionState:
        if (auto text = motionStateText(reply); axis && text) snap.motionState[index] = std::move(text);
        break;
    }
}

}  // namespace kinovar
