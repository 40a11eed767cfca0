#pragma once
// The setup files the GUIs write for the tools: one setting a line, a
// three-letter key, a colon and the value. The key is the first three
// characters and the value everything from the fifth; keys a tool does not
// use are ignored.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kinovar {

class ToolSetupFile {
public:
    static ToolSetupFile parse(std::string_view bytes);
    // Empty when the file cannot be read.
    static std::optional<ToolSetupFile> load(const std::string& path);

    // The value of the last line with this key (later lines override).
    std::optional<std::string> value(std::string_view key) const;
    bool has(std::string_view key) const { return value(key).has_value(); }
    const std::vector<std::pair<std::string, std::string>>& entries() const { return entries_; }

    // Builds a file: "KEY:value" lines.
    void add(std::string key, std::string value) { entries_.emplace_back(std::move(key), std::move(value)); }
    std::vector<std::string> lines() const;
    bool save(const std::string& path) const;

private:
    std::vector<std::pair<std::string, std::string>> entries_;
};

}  // namespace kinovar
