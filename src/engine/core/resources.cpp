/*
 * Finds a text resource by trying names under each content root and reads it whole. LoadText joins
 * the two steps, Find and ReadFileText, and logs which of them failed. Nothing is cached, and the
 * roots are fetched anew for each lookup, so changed roots or files count from the next call.
 */
#include "engine/core/resources.h"

#include "engine/core/log.h"
#include "engine/core/paths.h"

#include <array>
#include <fstream>
#include <sstream>
#include <system_error>

namespace km {

std::optional<std::string> ReadFileText(const std::filesystem::path& file) {
    // A folder opens as a stream that reads nothing: it would pass for an empty file.
    std::error_code ec;
    if (std::filesystem::is_directory(file, ec)) {
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream text;
    // For an empty file this sets the fail bit on text, not on in, so the result is an empty
    // string and not a failure.
    text << in.rdbuf();
    if (in.bad()) {
        return std::nullopt;
    }
    return text.str();
}

std::optional<std::filesystem::path> Resources::Find(std::string_view resourcePath) {
    static constexpr std::array<std::string_view, 4> kExtensions{"", ".json", ".txt", ".csv"};
    std::error_code ec;
    // Roots are the outer loop, so an earlier root wins whatever the extension: Level12.csv in the
    // first root hides Level12.json in the second.
    for (const auto& root : Paths::ContentRoots()) {
        for (std::string_view ext : kExtensions) {
            std::filesystem::path candidate = root / (std::string(resourcePath) + std::string(ext));
            // An error while checking counts as "not there" and the search goes on; a folder with
            // the same name is passed over too.
            if (std::filesystem::is_regular_file(candidate, ec)) {
                return candidate;
            }
        }
    }
    return std::nullopt;
}

std::optional<std::string> Resources::LoadText(std::string_view resourcePath) {
    const auto file = Find(resourcePath);
    if (!file) {
        TQDebug::Log("Resources: no resource \"" + std::string(resourcePath) + "\"");
        return std::nullopt;
    }
    auto text = ReadFileText(*file);
    if (!text) {
        TQDebug::Log("Resources: cannot read " + file->string());
    }
    return text;
}

} // namespace km
