/*
 * Turns a model's profile data and a firmware number into what a main screen may offer: which
 * controls stay enabled, what start-up reads, and the text of the About boxes. The number comes
 * out of a version reply through firmwareFromVersionReply and is then compared with the thresholds
 * in the profile. No state is kept between calls.
 */
#include "common/protocol/modelgates.h"

#include "common/protocol/statusdecode.h"

namespace kinovar {

std::optional<int32_t> firmwareFromVersionReply(std::string_view reply)
{
    // substr(1, 3) throws on an empty view, so the length is tested first. A short reply still
    // works: "V7" gives 7, and "V1234" gives 123.
    if (reply.size() < 2)
        return std::nullopt;
    return replyInteger(reply.substr(1, 3));
}

ControlGates firmwareGates(const ModelProfile& model, int32_t firmware)
{
    ControlGates g;
    // Gates only switch controls off, so their order does not matter, and of two gates for one
    // control the higher minimum decides. With minimum 120, firmware 119 disables the control and
    // 120 keeps it.
    for (const FirmwareGate& gate : model.firmwareGates) {
        if (firmware >= gate.minimum)
            continue;
        switch (gate.control) {
        case GatedControl::Decel: g.decel = false; break;
        case GatedControl::OnTheFly: g.onTheFly = false; break;
        case GatedControl::XThread: g.xThread = false; break;
        case GatedControl::Latches: g.latches = false; break;
        case GatedControl::LowSpeedHoming: g.lowSpeedHoming = false; break;
        }
    }
    return g;
}

ControlGates controlGates(const ModelProfile& model, int32_t firmware)
{
    ControlGates g = firmwareGates(model, firmware);
    if (model.boardModel) {
        g.greyOutputs = true;
        g.analog = false;
        g.view = false;
    }
    // Copied for every model, board or not, since no firmware gate touches it.
    g.clearSpace = model.clearSpace;
    return g;
}

bool readsIdLabel(const ModelProfile& model, int32_t firmware)
{
    // The default threshold kAnyFirmware is the smallest int32_t, so an unset profile field makes
    // this true for every firmware.
    return firmware >= model.readsIdLabelFrom;
}

bool readsDeceleration(const ModelProfile& model, int32_t firmware)
{
    return firmware >= model.readsDecelerationFrom;
}

std::string aboutText(std::string_view softwareVersion, std::string_view modelName,
                      const ModelProfile& model, int32_t firmware)
{
    const std::string cr = "\r";
    std::string text = "Software Version: " + std::string(softwareVersion) + cr + cr;
    if (model.aboutNamesModel)
        text += "Model: " + std::string(modelName) + cr + cr;
    text += "Firmware Version: V" + std::to_string(firmware) + cr + cr;
    // Collected apart so that the heading appears only when at least one feature is missing. Each
    // line starts with its CR, which with the heading's own CR leaves an empty line below the
    // heading.
    std::string lines;
    for (const UnsupportedFeature& f : model.unsupported)
        if (firmware < f.below)
            lines += cr + f.line;
    if (lines.empty())
        return text;
    return text + "The following GUI features are not supported by this firmware:" + cr + lines;
}

std::string unsupportedListText(const std::string& guiLine, const std::string& firmwareLine,
                                int32_t headerBelow, const std::vector<UnsupportedFeature>& unsupported,
                                int32_t firmware)
{
    std::string text = guiLine + "\r\n" + firmwareLine + "\r\n";
    // The heading depends on headerBelow alone, whereas each feature line below depends on its own
    // threshold.
    if (firmware < headerBelow)
        text += "The following GUI features are not supported by this firmware:\r\n\r\n";
    for (const UnsupportedFeature& f : unsupported)
        if (firmware < f.below)
            text += f.line + "\r\n";
    return text;
}

}  // namespace kinovar
