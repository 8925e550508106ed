// The build's settings (cipher key material, file names, service endpoints, ad units, store
// addresses): defaults from the resource "settings.json", overridden by a --config file, then by
// environment variables KEYMAZE_<KEY IN UPPER SNAKE CASE>, then by Set (tests). Values are text.
// Nothing here ever logs a value: some settings are secrets. Safe to call from any thread.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace km {

class Settings {
public:
    // The value of `key` after every layer of overrides; nothing when no layer has it.
    static std::optional<std::string> Get(std::string_view key);
    static std::string GetOr(std::string_view key, std::string_view fallback);

    // Reads a JSON object of settings over the defaults. Throws std::runtime_error naming the
    // file (and the line, for a syntax error) when the file is missing, unreadable, not an
    // object of texts, numbers or booleans, or names a setting the defaults do not know.
    static void LoadOverrides(const std::filesystem::path& file);

    // Highest-precedence value, for tests.
    static void Set(std::string_view key, std::string value);
    // Drops the --config and Set layers and reloads the defaults.
    static void Reset();

    // "cipherPassword" -> "KEYMAZE_CIPHER_PASSWORD".
    static std::string EnvironmentName(std::string_view key);
};

} // namespace km
