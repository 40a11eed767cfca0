/*
 * Carries a pen routine between its file and one CR LF text for the box.
 */
#include "common/files/penfiles.h"

#include "common/files/textfile.h"

namespace kinovar {

std::string loadPenFile(const std::string& path)
{
    const bool usable = path.find('*') == std::string::npos;
    const auto lines = usable && fileExists(path) ? readTextLines(path) : std::nullopt;
    if (!lines) {
        // An existing file that could not be read also shows as empty, but is not overwritten
        // here.
        if (usable && !fileExists(path))
            writeFileBytes(path, {});
        return {};
    }
    std::string text;
    for (const std::string& line : *lines)
        text += line + "\r\n";
    return text;
}

bool savePenFile(const std::string& path, std::string_view boxText)
{
    return writeTextLines(path, splitLines(boxText));
}

}  // namespace kinovar
