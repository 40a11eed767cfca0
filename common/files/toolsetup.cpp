/*
 * Keeps settings as an ordered list of key and value pairs, so duplicate keys survive a load and
 * save while a lookup sees the last one. Empty lines are dropped.
 */
#include "common/files/toolsetup.h"

#include "common/files/textfile.h"

namespace kinovar {

ToolSetupFile ToolSetupFile::parse(std::string_view bytes)
{
    ToolSetupFile f;
    for (auto& line : splitLines(bytes)) {
        if (line.empty())
            continue;
        // HSP:100 gives HSP and 100; the fourth character is skipped without being checked. A line
        // of four characters or fewer gets an empty value.
        std::string key = line.substr(0, 3);
        std::string val = line.size() > 4 ? line.substr(4) : std::string();
        f.entries_.emplace_back(std::move(key), std::move(val));
    }
    return f;
}

std::optional<ToolSetupFile> ToolSetupFile::load(const std::string& path)
{
    auto bytes = readFileBytes(path);
    if (!bytes)
        return std::nullopt;
    return parse(*bytes);
}

std::optional<std::string> ToolSetupFile::value(std::string_view key) const
{
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
        if (it->first == key)
            return it->second;
    return std::nullopt;
}

std::vector<std::string> ToolSetupFile::lines() const
{
    std::vector<std::string> out;
    out.reserve(entries_.size());
    for (const auto& [k, v] : entries_)
        out.push_back(k + ":" + v);
    return out;
}

bool ToolSetupFile::save(const std::string& path) const { return writeTextLines(path, lines()); }

}  // namespace kinovar
