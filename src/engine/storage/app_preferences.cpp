#include "engine/storage/app_preferences.h"

#include "engine/core/paths.h"
#include "engine/core/settings.h"

#include <stdexcept>

namespace km {

namespace {

constexpr std::string_view kPreferencesFileSetting = "preferencesFile";
constexpr std::string_view kDefaultPreferencesFile = "preferences.json";

std::unique_ptr<AppPreferences>& SharedSlot() {
    static std::unique_ptr<AppPreferences> shared;
    return shared;
}

std::string Required(std::string_view key) {
    auto value = Settings::Get(key);
    if (!value || value->empty()) {
        throw std::runtime_error("settings: \"" + std::string(key) +
                                 "\" is not set (content/settings.json, --config or " +
                                 Settings::EnvironmentName(key) + ")");
    }
    return std::move(*value);
}

std::filesystem::path PreferencesFile(const std::filesystem::path& folder) {
    const std::string name = Settings::GetOr(kPreferencesFileSetting, kDefaultPreferencesFile);
    // The setting names a file inside the data folder, never a path out of it.
    const std::filesystem::path relative(name);
    if (name.empty() || relative.has_parent_path() || relative.is_absolute() || name == "." || name == "..") {
        throw std::runtime_error("settings: \"preferencesFile\" must be a plain file name, not \"" + name +
                                 "\"");
    }
    return folder / relative;
}

} // namespace

KeyMaterial KeyMaterialFromSettings() {
    return KeyMaterial{Required("cipherPassword"), Required("cipherSalt")};
}

AppPreferences::AppPreferences(const std::filesystem::path& file, const KeyMaterial& material)
    : store(std::make_unique<PreferenceStore>(file)),
      encrypted(std::make_unique<EncryptedPreferences>(*store, material)) {}

AppPreferences& AppPreferences::Shared() {
    auto& shared = SharedSlot();
    if (!shared) {
        shared =
            std::make_unique<AppPreferences>(PreferencesFile(Paths::DataFolder()), KeyMaterialFromSettings());
    }
    return *shared;
}

AppPreferences& AppPreferences::ResetForTests(const std::filesystem::path& folder) {
    auto& shared = SharedSlot();
    shared.reset();
    shared = std::make_unique<AppPreferences>(PreferencesFile(folder), KeyMaterialFromSettings());
    return *shared;
}

} // namespace km
