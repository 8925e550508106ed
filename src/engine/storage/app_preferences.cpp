/*
 * Builds the process's one pair of preference store and encrypted layer from values read through
 * Settings. Shared() creates the pair on first use: it checks the configured file name, joins it
 * to the data folder, reads the password and salt, and only then constructs. A failure in any of
 * these throws and leaves the slot empty, so the next call tries again. Reserved names are
 * consulted only while the file name is checked, so they must be registered before the preferences
 * are opened.
 */
#include "engine/storage/app_preferences.h"

#include "engine/core/paths.h"
#include "engine/core/settings.h"
#include "engine/storage/data_folder_lock.h"

#include <algorithm>
#include <set>
#include <stdexcept>

namespace km {

namespace {

constexpr std::string_view kPreferencesFileSetting = "preferencesFile";
constexpr std::string_view kDefaultPreferencesFile = "preferences.json";
// A file name may have 255 bytes; ".tmp-<pid>-<n>" and ".bad-<date>-<time>-<n>" must still fit.
constexpr std::size_t kMaxPreferencesFileName = 200;

std::unique_ptr<AppPreferences>& SharedSlot() {
    static std::unique_ptr<AppPreferences> shared;
    return shared;
}

// An empty value counts as missing, so a blank password or salt stops the opening instead of
// producing keys from nothing.
std::string Required(std::string_view key) {
    auto value = Settings::Get(key);
    if (!value || value->empty()) {
        throw std::runtime_error("settings: \"" + std::string(key) +
                                 "\" is not set (content/settings.json, --config or " +
                                 Settings::EnvironmentName(key) + ")");
    }
    return std::move(*value);
}

// Begins with the lock file's name, because that file lies in the same data folder. The
// function-local static is built on first call, so a reservation works even during static
// initialisation.
std::set<std::string>& ReservedNames() {
    static std::set<std::string> names{DataFolderLock::kFileName};
    return names;
}

// The name as it can be shown in a message: control characters as \xNN.
std::string Printable(const std::string& name) {
    std::string shown;
    for (const char c : name) {
        const auto uc = static_cast<unsigned char>(c);
        // Bytes from 0x80 up pass unchanged, which keeps UTF-8 names readable; a newline (0x0a)
        // becomes \x0a.
        if (uc < 0x20 || uc == 0x7f) {
            constexpr const char* kHex = "0123456789abcdef";
            shown += std::string("\\x") + kHex[uc >> 4] + kHex[uc & 0xf];
        } else {
            shown += c;
        }
    }
    return shown;
}

std::filesystem::path PreferencesFile(const std::filesystem::path& folder) {
    const std::string name = Settings::GetOr(kPreferencesFileSetting, kDefaultPreferencesFile);
    const auto refuse = [&](const std::string& why) {
        return std::runtime_error("settings: \"preferencesFile\" " + why + ", not \"" + Printable(name) +
                                  "\"");
    };
    // The setting names a file inside the data folder, never a path out of it.
    const std::filesystem::path relative(name);
    const bool control = std::any_of(name.begin(), name.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) == 0x7f;
    });
    // "." and ".." have no parent path and are not absolute, so they need tests of their own;
    // "a/b" is caught by has_parent_path.
    if (name.empty() || control || relative.has_parent_path() || relative.is_absolute() || name == "." ||
        name == "..") {
        throw refuse("must be a plain file name");
    }
    if (name.size() > kMaxPreferencesFileName) {
        throw refuse("must be at most " + std::to_string(kMaxPreferencesFileName) +
                     " characters long (its temporary and set-aside copies need room)");
    }
    // Sharing a name with another of the game's files (or with its temporary or set-aside
    // copies) would read each as the other.
    for (const std::string& reserved : ReservedNames()) {
        // With "keymaze.lock" reserved, "keymaze.lock.tmp-1" is refused too, while "keymaze.lock2"
        // is accepted.
        if (name == reserved || name.starts_with(reserved + ".")) {
            throw refuse("must not name the game's own file \"" + reserved + "\" or its copies");
        }
    }
    return folder / relative;
}

} // namespace

// Affects later openings only: preferences that are already open are not checked again. Reserving
// a name twice changes nothing.
void AppPreferences::ReserveFileName(std::string name) {
    ReservedNames().insert(std::move(name));
}

KeyMaterial KeyMaterialFromSettings() {
    return KeyMaterial{Required("cipherPassword"), Required("cipherSalt")};
}

// The encrypted layer is built on *store, so the store has to come first; the members' declaration
// order ensures that, and destroys the layer before the store.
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
    // The old pair is destroyed before the new one opens, so references from earlier calls are
    // invalid from here on. If the opening throws, the slot stays empty.
    shared.reset();
    shared = std::make_unique<AppPreferences>(PreferencesFile(folder), KeyMaterialFromSettings());
    return *shared;
}

} // namespace km
