/*
 * Turns drawing values into editable texts and those texts into file lines, and tests them for
 * zero before a save. The stroke length feeds both A and B, so the set-up's own B is dropped.
 */
#include "common/files/drawsetupform.h"

#include "common/dxf/dxfnumber.h"

namespace kinovar {

DrawSetupFields drawSetupFields(const DrawSetup& s)
{
    DrawSetupFields f;
    f.XStroke = formatGeneral15(s.A);
    f.LengthFactor = formatGeneral15(s.D);
    f.PulseFactor = formatGeneral15(s.C);
    f.mm = s.E == 1;
    f.HSPD = formatGeneral15(s.H);
    f.LSPD = formatGeneral15(s.L);
    f.ACC = formatGeneral15(s.G);
    return f;
}

std::vector<std::string> drawSetupFileLines(const DrawSetupFields& f)
{
    return {"A" + f.XStroke,      "B" + f.XStroke,  "C" + f.PulseFactor, "D" + f.LengthFactor,
            f.mm ? "E1" : "E2",   "H" + f.HSPD,     "L" + f.LSPD,        "G" + f.ACC};
}

std::optional<std::string> drawSetupRefusal(const DrawSetupFields& f)
{
    const std::pair<const std::string*, const char*> checked[] = {
        {&f.XStroke, "Max Stroke Length"}, {&f.PulseFactor, "Pulses"}, {&f.LengthFactor, "Length"}};
    for (const auto& [text, name] : checked) {
        // Text that is not a number passes this check; only a value read as 0 is refused, and the
        // first such field is named.
        const auto v = parseDxfNumber(*text);
        if (v && *v == 0)
            return std::string(name) + " can not be 0.";
    }
    return std::nullopt;
}

}  // namespace kinovar
