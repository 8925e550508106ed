/*
 * Looks up text settings in four layers held in one process-wide state: test values, environment
 * variables, override files and defaults, the first match winning. Both JSON sources pass through
 * ParseSettings, which flattens nested objects into dotted keys. The defaults are read lazily, by
 * the first Get that finds nothing higher up or by LoadOverrides, which checks its names against
 * them. One mutex guards all the maps, and it is held while the defaults load, so code reached
 * from there must not call back into Settings.
 */
#include "engine/core/settings.h"

#include "engine/core/log.h"
#include "engine/core/resources.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <mutex>
#include <stdexcept>

namespace km {

namespace {

constexpr std::string_view kDefaultsResource = "settings.json";
constexpr std::string_view kEnvironmentPrefix = "KEYMAZE_";

using Values = std::map<std::string, std::string, std::less<>>;

struct SettingsState {
    std::mutex mutex;
    bool defaultsLoaded = false;
    Values defaults;
    Values overrides;
    Values forTests;
};

SettingsState& State() {
    static SettingsState s;
    return s;
}

size_t LineOf(const std::string& text, size_t byte) {
    byte = std::min(byte, text.size());
    return 1 + static_cast<size_t>(
                   std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(byte), '\n'));
}

// Deeper nesting is no settings file; the cap keeps a hostile one from overflowing the stack.
constexpr int kMaxNesting = 200;

// Flattens nested objects to "outer.inner" keys; an error text names the bad entry.
std::optional<std::string> Flatten(const nlohmann::json& object, const std::string& prefix, Values& out,
                                   int depth = 1) {
    // The outermost object has depth 1, so 200 levels pass and the 201st is refused.
    if (depth > kMaxNesting) {
        return "settings are nested more than " + std::to_string(kMaxNesting) + " objects deep";
    }
    // With the prefix "ads", a member "banner": true is stored as "ads.banner" = "true". Strings
    // are taken without the quotes that dump would add; arrays and null are refused. An error can
    // leave out partly filled, so the caller must discard it.
    for (const auto& [name, value] : object.items()) {
        const std::string key = prefix.empty() ? name : prefix + "." + name;
        if (value.is_object()) {
            if (auto error = Flatten(value, key, out, depth + 1)) {
                return error;
            }
        } else if (value.is_string()) {
            out[key] = value.get<std::string>();
        } else if (value.is_number() || value.is_boolean()) {
            out[key] = value.dump();
        } else {
            return "setting \"" + key + "\" must be a text, number, boolean or object";
        }
    }
    return std::nullopt;
}

// Parses a settings file's text; throws with "<name>:<line>: <what>".
Values ParseSettings(const std::string& text, const std::string& name) {
    nlohmann::json root;
    try {
        root = nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        throw std::runtime_error(name + ":" + std::to_string(LineOf(text, e.byte)) + ": not valid JSON (" +
                                 e.what() + ")");
    } catch (const nlohmann::json::exception& e) {
        // A number too large for a double is no parse error to the library but is one to us.
        throw std::runtime_error(name + ": not valid JSON (" + e.what() + ")");
    }
    if (!root.is_object()) {
        throw std::runtime_error(name + ": settings must be a JSON object");
    }
    Values values;
    if (auto error = Flatten(root, "", values)) {
        throw std::runtime_error(name + ": " + *error);
    }
    return values;
}

// The caller must hold the mutex.
void EnsureDefaults(SettingsState& s) {
    if (s.defaultsLoaded) {
        return;
    }
    // Set before the attempt, so a missing or broken file is tried and warned about once, not on
    // every lookup. The defaults then stay empty until Reset allows another try.
    s.defaultsLoaded = true;
    const auto text = Resources::LoadText(kDefaultsResource);
    if (!text) {
        TQDebug::LogWarning("Settings: the defaults \"settings.json\" are missing from the content folders");
        return;
    }
    try {
        s.defaults = ParseSettings(*text, std::string(kDefaultsResource));
    } catch (const std::exception& e) {
        TQDebug::LogWarning(std::string("Settings: ") + e.what());
    }
}

} // namespace

std::string Settings::EnvironmentName(std::string_view key) {
    std::string name(kEnvironmentPrefix);
    char previous = '\0';
    for (const char c : key) {
        const auto uc = static_cast<unsigned char>(c);
        // An underscore goes in only where a capital follows a lower-case letter or a digit, so a
        // run of capitals stays together: "store.iosURL" gives KEYMAZE_STORE_IOS_URL. Other
        // characters become underscores, so "a.b" and "a_b" share one variable. The unsigned char
        // casts matter because the cctype functions are undefined for negative values.
        if (std::isupper(uc) && (std::islower(static_cast<unsigned char>(previous)) ||
                                 std::isdigit(static_cast<unsigned char>(previous)))) {
            name += '_';
        }
        name += std::isalnum(uc) ? static_cast<char>(std::toupper(uc)) : '_';
        previous = c;
    }
    return name;
}

std::optional<std::string> Settings::Get(std::string_view key) {
    SettingsState& s = State();
    std::lock_guard lock(s.mutex);
    if (const auto it = s.forTests.find(key); it != s.forTests.end()) {
        return it->second;
    }
    // A variable that is set but empty still counts as a value and hides the layers below.
    if (const char* env = std::getenv(EnvironmentName(key).c_str())) {
        return std::string(env);
    }
    if (const auto it = s.overrides.find(key); it != s.overrides.end()) {
        return it->second;
    }
    EnsureDefaults(s);
    if (const auto it = s.defaults.find(key); it != s.defaults.end()) {
        return it->second;
    }
    return std::nullopt;
}

// The fallback serves only when no layer has the key; an empty value that was found is returned as
// it is.
std::string Settings::GetOr(std::string_view key, std::string_view fallback) {
    return Get(key).value_or(std::string(fallback));
}

void Settings::LoadOverrides(const std::filesystem::path& file) {
    const std::string name = file.string();
    const auto text = ReadFileText(file);
    if (!text) {
        throw std::runtime_error(name + ": cannot read the settings file");
    }
    Values values = ParseSettings(*text, name);

    SettingsState& s = State();
    std::lock_guard lock(s.mutex);
    EnsureDefaults(s);
    // A name the defaults lack is a typo that would otherwise be ignored without a word.
    if (!s.defaults.empty()) {
        for (const auto& [key, value] : values) {
            if (!s.defaults.contains(key)) {
                throw std::runtime_error(name + ": unknown setting \"" + key + "\"");
            }
        }
    }
    // A second file adds to the first: keys in both take the newer value, the others stay.
    for (auto& [key, value] : values) {
        s.overrides[key] = std::move(value);
    }
}

void Settings::Set(std::string_view key, std::string value) {
    SettingsState& s = State();
    std::lock_guard lock(s.mutex);
    s.forTests[std::string(key)] = std::move(value);
}

// Clearing the flag makes the next lookup that gets as far as the defaults read them again;
// nothing is read here.
void Settings::Reset() {
    SettingsState& s = State();
    std::lock_guard lock(s.mutex);
    s.overrides.clear();
    s.forTests.clear();
    s.defaults.clear();
    s.defaultsLoaded = false;
}

} // namespace km
