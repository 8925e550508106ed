#include "progress/save_file.h"

#include "engine/core/paths.h"
#include "engine/storage/app_preferences.h"
#include "engine/storage/atomic_file.h"
#include "engine/storage/data_folder_lock.h"
#include "engine/storage/encrypted_preferences.h"
#include "progress/achievement_manager.h"
#include "progress/stage_room_table.h"
#include "rules/game_constants.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <limits>
#include <sstream>
#include <system_error>
#include <type_traits>
#include <unistd.h>

namespace km {

namespace {

// The file carries the player's id: private to the user.
constexpr mode_t kFileMode = 0600;
// A save file is a few kilobytes; anything far larger is not ours.
constexpr std::uintmax_t kMaxFileBytes = 1 << 20;

// The preference file must never be this one.
const bool kNameReserved = (AppPreferences::ReserveFileName(SaveFile::kFileName), true);

} // namespace

std::filesystem::path SaveFile::Path() {
    return Paths::DataFolder() / kFileName;
}

std::string SaveFile::ToJson(const GameData& data) {
    nlohmann::ordered_json root;
    root["PlayerId"] = data.PlayerId;
    root["CurrentStage"] = data.CurrentStage;
    root["TotalScore"] = data.TotalScore;
    root["TotalStar"] = data.TotalStar;
    root["StageLevelInfo"] = data.StageLevelInfo;
    root["AchievementInfo"] = data.AchievementInfo;
    root["PlayerName"] = data.PlayerName;
    // Replace invalid UTF-8 rather than throw: the name is typed by the player.
    return root.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::optional<GameData> SaveFile::FromJson(const std::string& text, std::string* error) {
    auto fail = [&](std::string why) -> std::optional<GameData> {
        if (error != nullptr) {
            *error = std::move(why);
        }
        return std::nullopt;
    };
    const nlohmann::json root = nlohmann::json::parse(text, nullptr, false);
    if (root.is_discarded() || !root.is_object()) {
        return fail("the record is not a JSON object");
    }
    GameData data;
    auto text_member = [&](const char* name, std::string& out) {
        const auto it = root.find(name);
        if (it == root.end() || !it->is_string()) {
            return false;
        }
        out = it->get<std::string>();
        return true;
    };
    auto int_member = [&](const char* name, auto& out) {
        const auto it = root.find(name);
        if (it == root.end() || !it->is_number_integer() ||
            (it->is_number_unsigned() &&
             it->get<unsigned long long>() >
                 static_cast<unsigned long long>(std::numeric_limits<long long>::max()))) {
            return false;
        }
        using T = std::remove_reference_t<decltype(out)>;
        const auto value = it->get<long long>();
        if (value < std::numeric_limits<T>::min() || value > std::numeric_limits<T>::max()) {
            return false;
        }
        out = static_cast<T>(value);
        return true;
    };
    if (!text_member("PlayerId", data.PlayerId)) {
        return fail("\"PlayerId\" is missing or not text");
    }
    if (!int_member("CurrentStage", data.CurrentStage)) {
        return fail("\"CurrentStage\" is missing or not a whole number");
    }
    if (!int_member("TotalScore", data.TotalScore)) {
        return fail("\"TotalScore\" is missing or not a whole number");
    }
    if (!int_member("TotalStar", data.TotalStar)) {
        return fail("\"TotalStar\" is missing or not a whole number");
    }
    if (!text_member("StageLevelInfo", data.StageLevelInfo)) {
        return fail("\"StageLevelInfo\" is missing or not text");
    }
    if (!text_member("AchievementInfo", data.AchievementInfo)) {
        return fail("\"AchievementInfo\" is missing or not text");
    }
    if (!text_member("PlayerName", data.PlayerName)) {
        return fail("\"PlayerName\" is missing or not text");
    }
    return data;
}

std::optional<std::string> SaveFile::Implausible(const GameData& data) {
    if (data.PlayerId.empty()) {
        return "the player id is empty";
    }
    // Play goes on past the last level file, so any stage the game plays is plausible.
    if (data.CurrentStage < 1 || data.CurrentStage > GameConstants::kMaxPlayableStage) {
        return "the stage " + std::to_string(data.CurrentStage) + " is outside 1.." +
               std::to_string(GameConstants::kMaxPlayableStage);
    }
    if (data.TotalScore < 0 || data.TotalStar < 0) {
        return "a total is negative";
    }
    std::string error;
    if (!StageRoomTable::Parse(data.StageLevelInfo, &error)) {
        return error;
    }
    if (!AchievementManager::Parse(data.AchievementInfo, &error)) {
        return "the achievement info does not parse: " + error;
    }
    return std::nullopt;
}

SaveFile::ReadResult SaveFile::Read(const TextCipher& cipher) {
    ReadResult result;
    const std::filesystem::path file = Path();
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) {
        result.status = ec ? Status::BAD : Status::MISSING;
        result.error = ec ? file.string() + ": " + ec.message() : std::string();
        return result;
    }
    result.status = Status::BAD;
    const auto size = std::filesystem::file_size(file, ec);
    if (ec || size > kMaxFileBytes) {
        result.error = file.string() + ": " + (ec ? ec.message() : "the file is too large to be a save file");
        return result;
    }
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in) {
        result.error = file.string() + ": the file cannot be read";
        return result;
    }
    const auto plain = cipher.Decrypt(text.str());
    if (!plain) {
        result.error = file.string() + ": the file does not decrypt (truncated, corrupted or written with "
                                       "other key material)";
        return result;
    }
    std::string error;
    auto data = FromJson(*plain, &error);
    if (!data) {
        result.error = file.string() + ": " + error;
        return result;
    }
    if (auto why = Implausible(*data)) {
        result.error = file.string() + ": " + *why;
        return result;
    }
    result.status = Status::OK;
    result.data = std::move(*data);
    return result;
}

bool SaveFile::Write(const GameData& data, const TextCipher& cipher, std::string* error) {
    try {
        return WriteFileAtomically(Path(), cipher.Encrypt(ToJson(data)), error);
    } catch (const std::exception& e) {
        if (error != nullptr) {
            *error = e.what();
        }
        return false;
    }
}

std::optional<std::filesystem::path> SaveFile::SetAside() {
    return MoveFileAside(Path());
}

bool SaveFile::WriteFileAtomically(const std::filesystem::path& file, const std::string& text,
                                   std::string* error) {
    const DataFolderLock::WriteGuard lock(file.has_parent_path() ? file.parent_path()
                                                                 : std::filesystem::path("."));
    if (!lock.Held()) {
        if (error != nullptr) {
            *error = lock.Error();
        }
        return false;
    }
    // With the lock held nobody else is writing: temp files still there are a crash's leftovers.
    RemoveStaleTemporaries(file);
    return km::WriteFileAtomically(file, text, error, kFileMode);
}

} // namespace km
