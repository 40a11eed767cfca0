/*
 * Turns a controller's ID and version replies into a model name, a program size, a firmware number
 * and a set of enabled controls. identifyModel comes first; when it sets needsProbe, the size
 * comes from two probe commands, the second chosen by secondProbe from the first reply and both
 * replies weighed by probedProgramLines. The model and firmware number then feed the gates, the
 * start-up read choices and the About text. Nothing is stored here, so each result depends on its
 * arguments alone.
 */
#include "kq7panel/main/modelgates.h"

#include "kq7panel/main/statusdecode.h"

namespace kinovar {

bool isBoardModel(std::string_view model)
{
    return model == kModelKQ7QZV || model == kModelKQ7QZVF;
}

std::optional<Identification> identifyModel(std::string_view idReply)
{
    // The match is exact, so a reply with even one extra blank or character counts as unknown.
    if (idReply == "Kinovar-KQ7-QZV")
        return Identification{kModelKQ7QZV, 8388607, false};
    if (idReply == "Kinovar-KQ7-QZV-F")
        return Identification{kModelKQ7QZVF, 1275, false};
    if (idReply == "Kinovar-KQ7-ZQ8" || idReply == "Kinovar-KQ7-SA")
        return Identification{kModelKQ7SA, 0, true};
    return std::nullopt;
}

// An empty reply is not a refusal; the probes then treat it as an accepted line.
static bool refused(std::string_view reply) { return !reply.empty() && reply[0] == '?'; }

std::string secondProbe(std::string_view firstReply)
{
    // Halves the search: after SA1784 is refused the lower limit is tried, otherwise the higher
    // one.
    return refused(firstReply) ? "SA1529" : "SA3229";
}

int32_t probedProgramLines(std::string_view firstReply, std::string_view secondReply)
{
    // Lines count from 0, so the size is the highest accepted line plus one: SA1784 accepted and
    // SA3229 refused gives 1785. The 1275 is what remains when both are refused.
    if (refused(firstReply))
        return refused(secondReply) ? 1275 : 1530;
    return refused(secondReply) ? 1785 : 3230;
}

std::optional<int32_t> firmwareFromVersionReply(std::string_view reply)
{
    // substr throws when its start lies past the end, which an empty reply would cause. "V156"
    // gives 156, and characters after the fourth are ignored.
    if (reply.size() < 2)
        return std::nullopt;
    return replyInteger(reply.substr(1, 3));
}

ControlGates firmwareGates(std::string_view model, int32_t firmware)
{
    // Starts with everything enabled and only takes away. For KVR-KQ7-SA at 150, decel, onTheFly
    // and xThread go off while latches stays on.
    ControlGates g;
    if (model == kModelKQ7SA) {
        if (firmware >= 156)
            return g;
        g.decel = g.onTheFly = false;
        if (firmware < 151) g.xThread = false;
        if (firmware < 147) g.latches = false;
        return g;
    }
    if (firmware < 104)
        g.decel = g.onTheFly = false;
    return g;
}

ControlGates controlGates(std::string_view model, int32_t firmware)
{
    ControlGates g = firmwareGates(model, firmware);
    // Only the switches named here change, so whatever the firmware has turned off stays off.
    if (isBoardModel(model)) {
        g.greyOutputs = true;
        g.analog = false;
        g.view = false;
    }
    if (model == kModelKQ7QZV)
        g.clearSpace = false;
    return g;
}

bool readsIdLabel(std::string_view model, int32_t firmware)
{
    return model != kModelKQ7SA || firmware >= 144;
}

bool readsDeceleration(std::string_view model, int32_t firmware)
{
    return !(model == kModelKQ7SA && firmware < 156);
}

std::string aboutText(std::string_view softwareVersion, std::string_view model, int32_t firmware)
{
    const std::string cr = "\r";
    std::string text = "Software Version: " + std::string(softwareVersion) + cr + cr + "Model: " +
                       std::string(model) + cr + cr + "Firmware Version: V" +
                       std::to_string(firmware) + cr + cr;
    if (!(model == kModelKQ7SA && firmware < 159))
        return text;
    text += "The following GUI features are not supported by this firmware:" + cr;
    struct Row {
        int32_t below;
        const char* line;
    };
    static const Row rows[] = {
        {159, " - Standalone error polarity"},
        {159, " - Digital input polarity"},
        {156, " - Low speed homing routine"},
        {156, " - Deceleration option for linear motion"},
        {156, " - Acceleration/deceleration for circular interpolation"},
        {155, " - Standalone commands [SLE] and [SLT]"},
        {152, " - 64-bit compatibility"},
        {151, " - Multi-threading support for standalone"},
        {149, " - Enable output configuration on boot-up (EOBOOT)"},
        {149, " - Digital output polarity (DOP)"},
        {149, " - Enable output poalrity (EOP)"},
        {148, " - Digital output configuration on boot-up (DOBOOT)"},
        {147, " - Latch support"},
        {155, " - Larger radius for circular interpolation"},
    };
    // The rows stand in display order, not by number (a 155 follows the 147), so every row is
    // tested instead of stopping at the first miss. Firmware 150 lists nine lines.
    for (const Row& r : rows)
        if (firmware < r.below)
            text += cr + r.line;
    return text;
}

}  // namespace kinovar
