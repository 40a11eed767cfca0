/*
 * Reads and writes the drawing settings as lettered lines, with one line parser behind both
 * readers. loadScreenSetup takes a file whole or not at all and replaces a bad one with the
 * defaults, while readScreenSetup keeps each good line and leaves the disk alone. A saved B line
 * is not read back, because B follows A.
 */
#include "common/files/screensetup.h"

#include "common/dxf/dxfnumber.h"
#include "common/files/textfile.h"

namespace kinovar {

std::optional<size_t> applyScreenSetupLines(const std::vector<std::string>& lines, DrawSetup& setup,
                                            bool emptyLineIsError)
{
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.empty()) {
            if (emptyLineIsError)
                return i;
            continue;
        }
        double* field = nullptr;
        switch (line[0]) {
        case 'A': field = &setup.A; break;
        case 'C': field = &setup.C; break;
        case 'D': field = &setup.D; break;
        case 'E': field = &setup.E; break;
        case 'H': field = &setup.H; break;
        case 'L': field = &setup.L; break;
        case 'G': field = &setup.G; break;
        default: continue;  // "B" and every other letter
        }
        const auto v = parseDxfNumber(std::string_view(line).substr(1));
        if (!v)
            return i;
        *field = *v;
        // A250 sets both A and B to 250, and a later B90 line changes nothing.
        if (field == &setup.A)
            setup.B = *v;
    }
    return std::nullopt;
}

std::vector<std::string> screenSetupLines(const DrawSetup& s)
{
    return {"A" + formatGeneral15(s.A), "B" + formatGeneral15(s.B), "C" + formatGeneral15(s.C),
            "D" + formatGeneral15(s.D), "E" + formatGeneral15(s.E), "H" + formatGeneral15(s.H),
            "L" + formatGeneral15(s.L), "G" + formatGeneral15(s.G)};
}

bool saveScreenSetup(const std::string& path, const DrawSetup& setup)
{
    return writeTextLines(path, screenSetupLines(setup));
}

DrawSetup readScreenSetup(const std::string& path)
{
    DrawSetup setup = DrawSetup::defaults();
    const auto lines = path.find('*') == std::string::npos && fileExists(path) ? readTextLines(path) : std::nullopt;
    if (!lines)
        return setup;
    for (const std::string& line : *lines) {
        DrawSetup tried = setup;
        // A returned index means failure, even index 0, so the trial copy is kept only when
        // nothing is returned.
        if (!applyScreenSetupLines({line}, tried, false))
            setup = tried;
    }
    return setup;
}

DrawSetup loadScreenSetup(const std::string& path)
{
    DrawSetup setup = DrawSetup::defaults();
    const auto lines = path.find('*') == std::string::npos && fileExists(path)
                           ? readTextLines(path)
                           : std::nullopt;
    if (!lines) {
        // A file that exists but cannot be read comes here too. The result of the save is not
        // checked, so the defaults are returned either way.
        saveScreenSetup(path, setup);
        return setup;
    }
    if (applyScreenSetupLines(*lines, setup, true)) {
        // Lines before the bad one have already changed setup, so it is reset before saving.
        setup = DrawSetup::defaults();
        saveScreenSetup(path, setup);
    }
    return setup;
}

}  // namespace kinovar
