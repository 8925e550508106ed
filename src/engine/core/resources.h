// Resources by path, as the game names them ("Levels/Level12", "Localization/en"): text
// files found under the content roots, with or without their extension. A missing resource
// is one log line and an empty result, never an exception.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace km {

class Resources {
public:
    // The file behind a resource path: the exact name, else the name with .json, .txt or .csv,
    // in the first content root that has it.
    static std::optional<std::filesystem::path> Find(std::string_view resourcePath);
    // The whole text of a resource; logs and returns nothing when it is missing or unreadable.
    static std::optional<std::string> LoadText(std::string_view resourcePath);
};

// Reads a whole file; nothing when it cannot be opened.
std::optional<std::string> ReadFileText(const std::filesystem::path& file);

} // namespace km
