#include "engine/storage/preference_store.h"

#include "engine/core/log.h"
#include "engine/storage/atomic_file.h"
#include "engine/storage/data_folder_lock.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <system_error>
#include <unistd.h>

namespace km {

namespace {

// A store file holds secrets-by-proxy (encrypted values); keep it private to the user.
constexpr mode_t kFileMode = 0600;
// A profile's store is a few kilobytes; a file far larger is not ours, and reading it whole
// would take seconds and gigabytes.
constexpr std::uintmax_t kMaxFileBytes = 4u << 20;

// Parses the store file; an error text names what is wrong with it.
std::optional<std::string> Parse(const std::string& text,
                                 std::map<std::string, std::string, std::less<>>& out) {
    nlohmann::json root = nlohmann::json::parse(text, nullptr, false);
    if (root.is_discarded()) {
        return text.empty() ? "the file is empty" : "the file is not valid JSON (truncated or corrupted)";
    }
    if (!root.is_object()) {
        return "the file is not a JSON object";
    }
    for (auto& [key, value] : root.items()) {
        if (!value.is_string()) {
            return "the value of \"" + key + "\" is not text";
        }
        out.emplace(key, value.get<std::string>());
    }
    return std::nullopt;
}

} // namespace

PreferenceStore::PreferenceStore(std::filesystem::path file) : file(std::move(file)) {
    Load();
}

void PreferenceStore::Load() {
    values.clear();
    if (const auto reason = Read()) {
        values.clear();
        SetAsideAndReset(*reason);
    }
}

std::optional<std::string> PreferenceStore::Read() {
    std::error_code ec;
    // The name itself: a link that leads nowhere (or to itself) is a bad file, not a missing one.
    if (std::filesystem::symlink_status(file, ec).type() == std::filesystem::file_type::not_found) {
        return std::nullopt;
    }
    if (std::filesystem::is_directory(file, ec)) {
        // A folder opens as a stream that reads nothing; "empty" would mislead.
        return "it is a folder, not a file";
    }
    if (const std::uintmax_t size = std::filesystem::file_size(file, ec); !ec && size > kMaxFileBytes) {
        return "the file is too large to be a preference file (" + std::to_string(size) + " bytes, at most " +
               std::to_string(kMaxFileBytes) + ")";
    }
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    if (in) {
        text << in.rdbuf();
    }
    if (!in || in.bad()) {
        return "the file cannot be read";
    }
    return Parse(text.str(), values);
}

std::optional<std::string> PreferenceStore::Get(std::string_view key) const {
    const auto it = values.find(key);
    if (it == values.end()) {
        return std::nullopt;
    }
    return it->second;
}

void PreferenceStore::Set(std::string_view key, std::string value) {
    const auto it = values.find(key);
    if (it != values.end()) {
        it->second = std::move(value);
    } else {
        values.emplace(std::string(key), std::move(value));
    }
}

bool PreferenceStore::HasKey(std::string_view key) const {
    return values.find(key) != values.end();
}

void PreferenceStore::DeleteKey(std::string_view key) {
    const auto it = values.find(key);
    if (it != values.end()) {
        values.erase(it);
    }
}

void PreferenceStore::DeleteAll() {
    values.clear();
}

std::vector<std::string> PreferenceStore::Keys() const {
    std::vector<std::string> keys;
    keys.reserve(values.size());
    for (const auto& [key, value] : values) {
        keys.push_back(key);
    }
    return keys;
}

bool PreferenceStore::MoveAside(std::string_view reason) {
    std::error_code ec;
    if (std::filesystem::symlink_status(file, ec).type() == std::filesystem::file_type::not_found) {
        return true;
    }
    std::string error;
    const auto target = MoveFileAside(file, &error);
    if (!target) {
        TQDebug::LogWarning("PreferenceStore: " + file.string() + ": " + std::string(reason) +
                            "; it could not be moved aside (" + error +
                            "), so it is kept and not overwritten");
        return false;
    }
    movedAside = *target;
    TQDebug::LogWarning("PreferenceStore: " + file.string() + ": " + std::string(reason) +
                        "; moved aside to " + target->string() + ", starting empty");
    return true;
}

void PreferenceStore::SetAsideAndReset(std::string_view reason) {
    values.clear();
    problem = reason;
    // Until the bad file is safely beside us, Save must not replace it.
    badFileInPlace = !MoveAside(reason);
}

bool PreferenceStore::Save() {
    if (badFileInPlace) {
        badFileInPlace = !MoveAside("an unusable store file is still in place");
        if (badFileInPlace) {
            TQDebug::LogWarning("PreferenceStore: not saving " + file.string() + " over the unusable file");
            return false;
        }
    }
    nlohmann::json root = nlohmann::json::object();
    for (const auto& [key, value] : values) {
        root[key] = value;
    }
    const std::string text = root.dump(1) + "\n";

    const std::filesystem::path folder =
        file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    const DataFolderLock::WriteGuard lock(folder);
    if (!lock.Held()) {
        TQDebug::LogWarning("PreferenceStore: cannot save " + file.string() + ": " + lock.Error() +
                            "; the previous file is kept");
        return false;
    }
    // With the lock held nobody else is writing: temp files still there are a crash's leftovers.
    RemoveStaleTemporaries(file);
    std::string error;
    if (!WriteFileAtomically(file, text, &error, kFileMode)) {
        TQDebug::LogWarning("PreferenceStore: cannot save " + file.string() + ": " + error +
                            "; the previous file is kept");
        return false;
    }
    return true;
}

} // namespace km
