/*
 * Converts the text of single replies into display texts, lamp states and numbers, without keeping
 * any state. Numeric text goes through replyInteger, so rounding and rejection are the same for
 * every decoder that reads it. A reply with several values is cut by splitValues first, and a
 * motor word reaches decodeMotorStatus already converted.
 */
#include "kq7panel/main/statusdecode.h"

#include "common/util/bits.h"
#include "common/util/numtext.h"

namespace kinovar {

std::optional<int32_t> replyInteger(std::string_view text)
{
    if (!isNumeric(text))
        return std::nullopt;
    // Halves go to the even neighbour: 2.5 reads as 2 and 3.5 as 4.
    return roundHalfEven32(leadingNumber(text));
}

std::string holdtrueText(std::string_view reply)
{
    static const char* const kTexts[] = {"IDLE",    "MOVING",  "CORRECTING", "STOPPING",
                                         "ABORTING", "JOGGING", "HOMING",     "ZHOMING",
                                         "ERR-RANGE", "ERR-ATTEMPT", "ERR-STALL", "ERR-LIMIT"};
    const auto code = replyInteger(reply);
    // The range test guards the array index; 11 is the last of the twelve texts, so the limit must
    // grow with the table.
    if (!code || *code < 0 || *code > 11)
        return "NA";
    return kTexts[*code];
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
    // The empty text is still a value: it blanks the box, where nullopt would leave it unchanged.
    default: return {};
    }
}

std::vector<std::string> splitValues(std::string_view reply)
{
    std::vector<std::string> values;
    size_t start = 0;
    for (;;) {
        // Empty pieces are kept so that later values hold their positions: "1::3" gives "1", ""
        // and "3". An empty reply gives one empty value, so the list is never empty.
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
    // The order sets the priority, and motion hides an error: 129 (128 + 1) reads "Accelerating".
    // The lamps below are independent of the text, so 24 (8 + 16) reads "Idle" with alarm and
    // plusLimit set.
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

std::optional<std::string> bufferModeText(std::string_view value)
{
    const auto v = replyInteger(value);
    if (!v)
        return std::nullopt;
    // Only 1 means on, while moveModeText tests for 0, so a value of 2 reads "OFF" here and "INC"
    // there.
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
    return *v == 0 ? "ABS" : "INC";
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
    // Reply "5" lights lamps 0 and 2; bits at N and above are ignored.
    for (size_t i = 0; i < N; ++i)
        lamps[i] = BitAnd(*v, int32_t{1} << i) != 0;
    return lamps;
}

// The template body is visible only in this source, so another lamp count needs an instantiation
// here and its extern line in the header, or linking fails.
template std::optional<std::array<bool, 4>> maskLamps<4>(std::string_view);
template std::optional<std::array<bool, 8>> maskLamps<8>(std::string_view);

}  // namespace kinovar
