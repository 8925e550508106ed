/*
 * Turns a profile record into an encrypted JSON file and back, and holds the part of the profile
 * that loads, lists, restores and upgrades its stored fields. Reading runs through size check,
 * decryption, JSON parsing and a plausibility check, and a record comes out only when all of them
 * pass. LoadPlayer repairs or sets aside each bad value, after which UpgradeFromEarlierVersion
 * adjusts the loaded fields, so it has to run second. WriteOrRestoreSaveFile then compares file
 * and profile, restores from the file when that is ahead, and rewrites it. The file is encrypted
 * with the preference store's cipher, so without a store it is neither read nor written.
 */
#include "progress/save_file.h"

#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/core/platform_services.h"
#include "engine/core/text_split.h"
#include "engine/storage/app_preferences.h"
#include "engine/storage/atomic_file.h"
#include "engine/storage/data_folder_lock.h"
#include "engine/storage/encrypted_preferences.h"
#include "foundation/tq_storage.h"
#include "progress/achievement_manager.h"
#include "progress/player.h"
#include "progress/stage_room_table.h"
#include "rules/game_constants.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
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

// Uses the ordered JSON type so that the members come out in the order they are assigned here.
// FromJson looks for the same seven names, so a renamed member has to change in both.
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

// All or nothing: the first member that is missing or of the wrong type ends the parse, and the
// half-filled record is dropped. Members it does not know are ignored. `error` may be null, and is
// left alone on success.
std::optional<GameData> SaveFile::FromJson(const std::string& text, std::string* error) {
    auto fail = [&](std::string why) -> std::optional<GameData> {
        if (error != nullptr) {
            *error = std::move(why);
        }
        return std::nullopt;
    };
    // The last argument turns exceptions off, so broken text gives a discarded value that the next
    // test catches.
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
    // Takes whole numbers only; 12.0 is a floating-point value in JSON terms and is refused. The
    // library keeps non-negative integers as unsigned, so one above the long long maximum has to
    // be caught before get<long long>(), which would turn it negative. The second range test
    // guards the narrower targets: for a 32-bit int, 3000000000 is refused rather than cut to a
    // wrong number.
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

// Gives the reason a record must not be used, or nothing when it is plausible. Read and
// Player::RestoreGameData both call it, so a record that did not come from the file passes the
// same test. The cheap range checks come before the two parses. The player name is not judged; the
// restore only cuts it to length.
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

// MISSING means that the file is not there; every other failure is BAD with a reason, and the
// caller treats the two differently. `data` is filled only together with OK.
SaveFile::ReadResult SaveFile::Read(const TextCipher& cipher) {
    ReadResult result;
    const std::filesystem::path file = Path();
    std::error_code ec;
    // exists() returns false both for an absent file and for a failed query; only the error code
    // tells them apart. A folder that cannot be searched must not pass for a first start.
    if (!std::filesystem::exists(file, ec)) {
        result.status = ec ? Status::BAD : Status::MISSING;
        result.error = ec ? file.string() + ": " + ec.message() : std::string();
        return result;
    }
    // Set ahead of the checks so that each early return below already carries it; OK replaces it
    // only at the very end.
    result.status = Status::BAD;
    const auto size = std::filesystem::file_size(file, ec);
    // Checked before reading so that an oversized file is never pulled into memory; the limit is 1
    // << 20 = 1048576 bytes.
    if (ec || size > kMaxFileBytes) {
        result.error = file.string() + ": " + (ec ? ec.message() : "the file is too large to be a save file");
        return result;
    }
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // Catches a file that could not be opened. An empty file gets past this test, because
    // inserting nothing marks `text` as failed and not `in`; it then goes to the cipher as an
    // empty string.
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

// Building the JSON, encrypting and writing may throw; callers get false and a message instead, so
// a failed write does not end the program.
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
    // A bare file name has an empty parent path, so the current folder is locked in that case. The
    // guard is a local and lives until the return, which keeps the clean-up and the write under
    // one lock.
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
    // The km:: is needed: the plain name would find this member first, which takes no file mode,
    // and not the free function.
    return km::WriteFileAtomically(file, text, error, kFileMode);
}

// ---- the profile as stored: load, version upgrade, the stored fields and the save file ----

namespace {

// The stored keys whose values the save file also carries.
constexpr const char* kSaveFileKeys[] = {Player::kTQPlayerId,     Player::kTQPlayerName,
                                         Player::kCurrentStage,   Player::kTotalScore,
                                         Player::kTotalScoreStr,  Player::kTotalStar,
                                         Player::kStageLevelInfo, AchievementManager::kAchievementUnlocked};

// The whole text has to be one number, apart from blanks around it: " 42 " gives 42, while "",
// "42x", "+42" and anything beyond 64 bits give nothing. The cast to unsigned char matters because
// isspace is undefined for negative char values.
std::optional<long long> ParseInt64(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
        text.remove_prefix(1);
    }
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
        text.remove_suffix(1);
    }
    long long value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// A stored fraction: clamped to 0..1, and the default when it is not a finite number.
float Fraction(const char* key, float defaultValue) {
    // The finite test is not covered by the clamp: every comparison with NaN is false, so
    // std::clamp would hand a NaN straight back.
    const float value = TQStorage::GetFloat(key, defaultValue);
    return std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : defaultValue;
}

// Same idea as Fraction on a scale of 0 to 100: a stored 130 becomes 100, -3 becomes 0, and a
// value that is not finite becomes 0.
float Chance(const char* key) {
    const float value = TQStorage::GetFloat(key, 0.0f);
    return std::isfinite(value) ? std::clamp(value, 0.0f, 100.0f) : 0.0f;
}

// Text then int: the newer text key holds 64-bit values, the older int key what was there before.
long long TextThenInt(const char* textKey, const char* intKey) {
    // The text has to win, because saving writes only the text key and leaves the int key at an
    // old value. A score of 3000000000, for instance, fits the text but not a 32-bit int.
    const std::string text = TQStorage::GetString(textKey);
    if (!text.empty()) {
        if (auto value = ParseInt64(text)) {
            return *value;
        }
        TQDebug::LogWarning(std::string("Player: the stored ") + textKey + " is not a number; reading " +
                            intKey);
    }
    return TQStorage::GetInt(intKey);
}

// The next save writes the value in use over the original key, so this copy is what remains of the
// bad text. There is one slot per key: a later bad text for the same key replaces the earlier one.
void SetAside(const char* key, const std::string& text, const std::string& why) {
    TQStorage::SetString(std::string(key) + Player::kSetAsideSuffix, text);
    TQDebug::LogWarning(std::string("Player: the stored \"") + key + "\" " + why + "; kept aside under \"" +
                        key + Player::kSetAsideSuffix + "\"");
}

// A count or total the game never writes below 0, refused as the save file refuses a negative
// total: kept aside, read as 0.
template <class T> T NonNegative(const char* key, T value) {
    // For a stored -5 the text "-5" is kept under the key with the suffix, and the caller gets 0.
    if (value >= 0) {
        return value;
    }
    SetAside(key, std::to_string(value), "is negative");
    return 0;
}

std::string Bool(bool value) {
    return value ? "1" : "0";
}

// Keys only ever deleted, by the upgrade from 2.8 and older.
constexpr const char* kOldLeaderboardKeys[] = {"LBFBId",
                                               "LBTotalScore",
                                               "LBFBName",
                                               "LBTotalStar",
                                               "LBThisWeekFBId",
                                               "LBThisWeekTotalScore",
                                               "LBThisWeekFBName",
                                               "LBThisWeekTotalStar",
                                               "LBThisWeekShowMe",
                                               "LBLastWeekFBId",
                                               "LBLastWeekTotalScore",
                                               "LBLastWeekFBName",
                                               "LBLastWeekTotalStar",
                                               "LBLastWeekShowMe",
                                               "LastDownloadLeaderBoardAllTimeStr",
                                               "LastDownloadLeaderBoardThisWeekStr",
                                               "LastDownloadLeaderBoardLastWeekStr"};

// Plain (unencrypted) copies that 2.9 left behind.
constexpr const char* kPlainCopiesOf29[] = {"AppVersion",
                                            "musicVolume",
                                            "sfxVolume",
                                            "hintInterval",
                                            "powerSaving",
                                            "gamePlayed",
                                            "gameRated",
                                            "IsVIPPLayer",
                                            "vipPlayerName",
                                            "ApplePlayerId",
                                            "FBPlayerId",
                                            "FBPlayerName",
                                            "FBShowedSessionExpiredReminder",
                                            "TWPlayerId",
                                            "GooglePlayerId",
                                            "TQPlayerId",
                                            "TQPlayerName",
                                            "totalScore",
                                            "totalScoreStr",
                                            "totalStar",
                                            "thisWeekScore",
                                            "thisWeekScoreStr",
                                            "thisWeekStar",
                                            "lastWeekScore",
                                            "lastWeekScoreStr",
                                            "lastWeekStar",
                                            "currentStage",
                                            "gameLevel",
                                            "gameLevelRoomNum",
                                            "nextGameLevel",
                                            "nextGameLevelRoomNum",
                                            "combinedTQPlayerIdStageScoreStar",
                                            "levelScore",
                                            "levelBoardString",
                                            "levelCoin",
                                            "levelMissCoin",
                                            "levelMainCoin",
                                            "levelMovedStep",
                                            "levelBackTilesOrgCount",
                                            "levelKeyDropped",
                                            "levelLastLadyBugAppearStep",
                                            "levelLastSnakeAppearStep",
                                            "levelLastIceBombAppearStep",
                                            "levelLastBlockMovableAppearStep",
                                            "levelDropLadyBugChance",
                                            "levelGenerateSnakeChance",
                                            "levelDropIceBombChance",
                                            "levelDropBlockMovableChance"};

} // namespace

// The helper above is local to this file; this member makes it reachable wherever Player's methods
// are defined.
void Player::SetAsideStoredText(const char* key, const std::string& text, const std::string& why) {
    SetAside(key, text, why);
}

// Fills every field from the store and brings each into its valid range, so the rest of the class
// need not check again. The order matters in the middle: the stage has to be settled before its
// room table is loaded into the cache. It changes the fields directly and discards whatever
// unsaved values they held.
void Player::LoadPlayer() {
    musicVolume_ = Fraction(kMusicVolume, kDefaultMusicVolume);
    sfxVolume_ = Fraction(kSfxVolume, kDefaultSfxVolume);
    SetHintInterval(Fraction(kHintInterval, kDefaultHintInterval));
    powerSaving = Fraction(kPowerSaving, kDefaultPowerSaving);
    gamePlayed = NonNegative(kGamePlayed, TQStorage::GetInt(kGamePlayed));
    gameRated = TQStorage::GetBool(kGameRated);
    preferredLanguage = TQStorage::GetString(kPreferredLanguage);
    // An empty text means that no language was stored yet, so the device decides. A stored code is
    // normalised instead: "de" becomes "DE" and an unknown code becomes "EN", and since both
    // differ from the stored text, both are logged.
    if (preferredLanguage.empty()) {
        preferredLanguage = LanguageCodeForDevice(PlatformServices::DeviceLocale());
    } else {
        const std::string valid = ValidLanguageCode(preferredLanguage);
        if (valid != preferredLanguage) {
            TQDebug::LogWarning("Player: the stored language \"" + preferredLanguage.substr(0, 16) +
                                "\" is not one of the game's; using " + valid);
        }
        preferredLanguage = valid;
    }
    isReleaseNoteShown = TQStorage::GetBool(kIsReleaseNoteShown);
    PrivacyPolicyAccepted = TQStorage::GetBool(kPrivacyPolicyAccepted);
    // Without a stored value these two read as true, in line with the initial values of the
    // fields.
    GDPRconsentAgreed = TQStorage::GetBool(kGDPRconsentAgreed, true);
    GDPRUploadData = TQStorage::GetBool(kGDPRUploadData, true);

    tqPlayerName = TQStorage::GetString(kTQPlayerName);
    applePlayerId = TQStorage::GetString(kApplePlayerId);
    fbPlayerId = TQStorage::GetString(kFBPlayerId);
    twPlayerId = TQStorage::GetString(kTWPlayerId);
    googlePlayerId = TQStorage::GetString(kGooglePlayerId);
    FBShowedSessionExpiredReminder = TQStorage::GetBool(kFBShowedSessionExpiredReminder);
    isVIPPlayer = TQStorage::GetBool(kIsVIPPlayer);
    // Emptied first, so that loading again does not append the names a second time.
    vipPlayerName.clear();
    for (std::string& name : SplitText(TQStorage::GetString(kVipPlayerName), '|')) {
        // StoredFields ends each name with '|', so "A|B|" leaves an empty piece after the last
        // separator, which is not a name.
        if (!name.empty()) {
            vipPlayerName.push_back(std::move(name));
        }
    }

    // Defaults first: when the combined text below is refused, these stay and make up the empty
    // profile that WriteOrRestoreSaveFile is willing to fill from the save file.
    tqPlayerId.clear();
    currentStage = 1;
    totalScore = 0;
    totalStar = 0;
    // Id, stage, score and stars share one key and so are stored as one value that cannot get out
    // of step. "abc,12,34500,80" reads as id abc, stage 12, score 34500 and 80 stars. Only when
    // this key is empty are the older separate keys read.
    const std::string combined = TQStorage::GetString(kCombinedTQPlayerIdStageScoreStar);
    if (!combined.empty()) {
        const std::vector<std::string> parts = SplitText(combined, ',');
        // The size test guards the indexing, so a short text leaves all three without a value.
        // Parts after the fourth are ignored.
        const auto stage = parts.size() >= 4 ? TQStorage::ParseInt(parts[1]) : std::nullopt;
        const auto score = parts.size() >= 4 ? ParseInt64(parts[2]) : std::nullopt;
        const auto stars = parts.size() >= 4 ? TQStorage::ParseInt(parts[3]) : std::nullopt;
        if (parts.size() < 4) {
            SetAside(kCombinedTQPlayerIdStageScoreStar, combined, "has fewer than four parts");
        } else if (!stage || !score || !stars || *stage < 1 || *stage > GameConstants::kMaxPlayableStage ||
                   *score < 0 || *stars < 0) {
            // Kept aside: the save file's copy is restored into the empty profile instead.
            SetAside(kCombinedTQPlayerIdStageScoreStar, combined, "does not parse");
        } else {
            tqPlayerId = parts[0];
            currentStage = *stage;
            totalScore = *score;
            totalStar = *stars;
        }
    } else {
        tqPlayerId = TQStorage::GetString(kTQPlayerId);
        // A stage from the older key is pulled into range, where the combined text is refused as a
        // whole: here a stored 0 becomes 1 and the other totals are still used.
        currentStage = std::clamp(TQStorage::GetInt(kCurrentStage, 1), 1, GameConstants::kMaxPlayableStage);
        totalScore = NonNegative(kTotalScore, TextThenInt(kTotalScoreStr, kTotalScore));
        totalStar = NonNegative(kTotalStar, TQStorage::GetInt(kTotalStar));
    }
    // Reached by a new profile and also after a refused combined text, so the profile leaves here
    // with an identity in either case.
    if (tqPlayerId.empty()) {
        GenerateIdentity();
    }
    thisWeekScore = NonNegative(kThisWeekScoreStr, TextThenInt(kThisWeekScoreStr, kThisWeekScore));
    thisWeekStar = NonNegative(kThisWeekStar, TQStorage::GetInt(kThisWeekStar));
    lastWeekScore = NonNegative(kLastWeekScoreStr, TextThenInt(kLastWeekScoreStr, kLastWeekScore));
    lastWeekStar = NonNegative(kLastWeekStar, TQStorage::GetInt(kLastWeekStar));
    thisWeekLBPosition = std::max(0, TQStorage::GetInt(kThisWeekLBPosition));
    // Depends on currentStage, so it must stay below the block that sets it.
    LoadStageInfoToCache(currentStage);

    gameLevel = TQStorage::GetInt(kGameLevel);
    // Rooms count from 0, and the last valid one is kMaxLevelPerStage - 1, the end of the cached
    // score and star arrays.
    if (gameLevel < 0 || gameLevel >= GameConstants::kMaxLevelPerStage) {
        TQDebug::LogWarning("Player: the stored room " + std::to_string(gameLevel) +
                            " is out of range; using 0");
        gameLevel = 0;
    }
    gameLevelRoomNum = TQStorage::GetString(kGameLevelRoomNum);
    nextGameLevel = std::clamp(TQStorage::GetInt(kNextGameLevel), 0, GameConstants::kMaxLevelPerStage - 1);
    nextGameLevelRoomNum = TQStorage::GetString(kNextGameLevelRoomNum);
    levelScore = std::max(0, TQStorage::GetInt(kLevelScore));
    levelBoardString = TQStorage::GetString(kLevelBoardString);
    levelSubstituteStage = TQStorage::GetInt(kLevelSubstituteStage);
    if (levelSubstituteStage < 0 || levelSubstituteStage > GameConstants::kMaxStage) {
        // The board draws a stage file anew.
        levelSubstituteStage = 0;
    }
    levelCoin = std::max(0, TQStorage::GetInt(kLevelCoin));
    levelCoinToSpawn = std::max(0, TQStorage::GetInt(kLevelCoinToSpawn));
    levelMissCoin = TQStorage::GetBool(kLevelMissCoin);
    levelMaxCoin = std::max(0, TQStorage::GetInt(kLevelMaxCoin));
    levelMovedStep = std::max(0, TQStorage::GetInt(kLevelMovedStep));
    levelBackTilesOrgCount = std::max(0, TQStorage::GetInt(kLevelBackTilesOrgCount));
    levelKeyDropped = TQStorage::GetBool(kLevelKeyDropped);
    // Unlike the counts above, these four steps are taken as stored, without a lower limit.
    levelLastLadyBugAppearStep = TQStorage::GetInt(kLevelLastLadyBugAppearStep);
    levelLastSnakeAppearStep = TQStorage::GetInt(kLevelLastSnakeAppearStep);
    levelLastIceBombAppearStep = TQStorage::GetInt(kLevelLastIceBombAppearStep);
    levelLastBlockMovableAppearStep = TQStorage::GetInt(kLevelLastBlockMovableAppearStep);
    levelDropLadyBugChance = Chance(kLevelDropLadyBugChance);
    levelGenerateSnakeChance = Chance(kLevelGenerateSnakeChance);
    levelDropIceBombChance = Chance(kLevelDropIceBombChance);
    levelDropBlockMovableChance = Chance(kLevelDropBlockMovableChance);

    // Nothing is known to be on disk in this form yet; the first save writes every field.
    lastWritten.clear();
    dirtyFlag = true;
}

// The list serves both as what is written and, kept in lastWritten, as the picture of what was
// written last. A new stored field therefore needs an entry here and a matching read in
// LoadPlayer; without the entry it is not saved from here and its changes go unnoticed.
std::vector<std::pair<std::string, std::string>> Player::StoredFields() const {
    std::string vipNames;
    for (const std::string& name : vipPlayerName) {
        vipNames += name + "|";
    }
    // The order of the parts is fixed by LoadPlayer, which picks them out by position.
    const std::string combined = tqPlayerId + "," + std::to_string(currentStage) + "," +
                                 std::to_string(totalScore) + "," + std::to_string(totalStar);
    // Stage, total score and total stars go out only inside the combined text; their older
    // separate keys are not refreshed here. The week scores use their text keys, which hold 64-bit
    // values. The stage's room table is not in this list either.
    return {
        {kMusicVolume, TQStorage::FormatFloat(musicVolume_)},
        {kSfxVolume, TQStorage::FormatFloat(sfxVolume_)},
        {kHintInterval, TQStorage::FormatFloat(hintInterval_)},
        {kPowerSaving, TQStorage::FormatFloat(powerSaving)},
        {kGamePlayed, std::to_string(gamePlayed)},
        {kGameRated, Bool(gameRated)},
        {kPreferredLanguage, preferredLanguage},
        {kIsReleaseNoteShown, Bool(isReleaseNoteShown)},
        {kPrivacyPolicyAccepted, Bool(PrivacyPolicyAccepted)},
        {kGDPRconsentAgreed, Bool(GDPRconsentAgreed)},
        {kGDPRUploadData, Bool(GDPRUploadData)},
        {kTQPlayerName, CutPlayerName(tqPlayerName)},
        {kApplePlayerId, applePlayerId},
        {kFBPlayerId, fbPlayerId},
        {kTWPlayerId, twPlayerId},
        {kGooglePlayerId, googlePlayerId},
        {kFBShowedSessionExpiredReminder, Bool(FBShowedSessionExpiredReminder)},
        {kIsVIPPlayer, Bool(isVIPPlayer)},
        {kVipPlayerName, vipNames},
        {kCombinedTQPlayerIdStageScoreStar, combined},
        {kThisWeekScoreStr, std::to_string(thisWeekScore)},
        {kThisWeekStar, std::to_string(thisWeekStar)},
        {kLastWeekScoreStr, std::to_string(lastWeekScore)},
        {kLastWeekStar, std::to_string(lastWeekStar)},
        {kThisWeekLBPosition, std::to_string(thisWeekLBPosition)},
        {kGameLevel, std::to_string(gameLevel)},
        {kGameLevelRoomNum, gameLevelRoomNum},
        {kNextGameLevel, std::to_string(nextGameLevel)},
        {kNextGameLevelRoomNum, nextGameLevelRoomNum},
        {kLevelScore, std::to_string(levelScore)},
        {kLevelBoardString, levelBoardString},
        {kLevelSubstituteStage, std::to_string(levelSubstituteStage)},
        {kLevelCoin, std::to_string(levelCoin)},
        {kLevelCoinToSpawn, std::to_string(levelCoinToSpawn)},
        {kLevelMissCoin, Bool(levelMissCoin)},
        {kLevelMaxCoin, std::to_string(levelMaxCoin)},
        {kLevelMovedStep, std::to_string(levelMovedStep)},
        {kLevelBackTilesOrgCount, std::to_string(levelBackTilesOrgCount)},
        {kLevelKeyDropped, Bool(levelKeyDropped)},
        {kLevelLastLadyBugAppearStep, std::to_string(levelLastLadyBugAppearStep)},
        {kLevelLastSnakeAppearStep, std::to_string(levelLastSnakeAppearStep)},
        {kLevelLastIceBombAppearStep, std::to_string(levelLastIceBombAppearStep)},
        {kLevelLastBlockMovableAppearStep, std::to_string(levelLastBlockMovableAppearStep)},
        {kLevelDropLadyBugChance, TQStorage::FormatFloat(levelDropLadyBugChance)},
        {kLevelGenerateSnakeChance, TQStorage::FormatFloat(levelGenerateSnakeChance)},
        {kLevelDropIceBombChance, TQStorage::FormatFloat(levelDropIceBombChance)},
        {kLevelDropBlockMovableChance, TQStorage::FormatFloat(levelDropBlockMovableChance)},
    };
}

// Hands every field to the store, changed or not; flushing to disk is left to SavePlayer.
void Player::WriteStoredFields() {
    // The texts are those of TQStorage's typed setters (invariant numbers, booleans as 1 / 0),
    // so every typed getter reads them back.
    auto fields = StoredFields();
    for (const auto& [key, text] : fields) {
        TQStorage::SetString(key, text);
    }
    // The move has to follow the loop, which still reads the list. From here on lastWritten is
    // what later changes are measured against.
    lastWritten = std::move(fields);
}

// Gathers the record the save file carries. The room table is that of the current stage, and the
// name is cut just as StoredFields cuts it, so file and store agree on it.
GameData Player::CurrentGameData() {
    GameData data;
    data.PlayerId = tqPlayerId;
    data.CurrentStage = currentStage;
    data.TotalScore = totalScore;
    data.TotalStar = totalStar;
    data.StageLevelInfo = CurrentStageLevelInfo();
    data.AchievementInfo = AchievementManager::Instance().CurrentAchievementInfo();
    data.PlayerName = CutPlayerName(tqPlayerName);
    return data;
}

bool Player::WriteSaveFile() {
    // Reports success, because in read-only mode leaving the file alone is the intended result and
    // not a failed write.
    if (IsReadOnly()) {
        return true;
    }
    // The store supplies the cipher, so a file can be read back only with the key material of the
    // store it was written with.
    EncryptedPreferences* store = TQStorage::Store();
    if (store == nullptr) {
        TQDebug::Log("Write file error no preferences to take the key material from");
        return false;
    }
    std::string error;
    if (!SaveFile::Write(CurrentGameData(), store->Cipher(), &error)) {
        TQDebug::Log("Write file error " + error);
        return false;
    }
    TQDebug::Log("Write to qm7save.dat success");
    return true;
}

// The check comes before the first assignment, so a refused record leaves the profile as it was.
// True means that the record was applied in memory; the result of SavePlayer is not passed on, and
// a save that fails leaves the changes pending.
bool Player::RestoreGameData(const GameData& data) {
    if (auto why = SaveFile::Implausible(data)) {
        TQDebug::LogWarning("Player: record not restored: " + *why);
        return false;
    }
    tqPlayerId = data.PlayerId;
    tqPlayerName = CutPlayerName(data.PlayerName);
    // Set before the room table, which is applied to the current stage.
    currentStage = data.CurrentStage;
    totalScore = data.TotalScore;
    totalStar = data.TotalStar;
    SetCurrentStageLevelInfo(data.StageLevelInfo);
    AchievementManager::Instance().SetCurrentAchievementInfo(data.AchievementInfo);
    dirtyFlag = true;
    SavePlayer();
    return true;
}

// Works in three steps: read the file and move an unusable one aside, restore from it when it is
// ahead, then write it anew from the profile. It needs a loaded profile, as every decision
// compares the file with the fields.
void Player::WriteOrRestoreSaveFile() {
    EncryptedPreferences* store = TQStorage::Store();
    if (store == nullptr) {
        TQDebug::Log("Read file error no preferences to take the key material from");
        return;
    }
    const SaveFile::ReadResult file = SaveFile::Read(store->Cipher());
    if (file.status == SaveFile::Status::BAD) {
        TQDebug::Log("Read file error " + file.error);
        // Moving the file aside keeps the write at the end from replacing it, so its contents can
        // still be looked at. A read-only run leaves it in place.
        if (!IsReadOnly()) {
            if (auto aside = SaveFile::SetAside()) {
                TQDebug::LogWarning("Player: the unusable save file was moved aside to " + aside->string());
            }
        }
    }
    if (file.status == SaveFile::Status::OK) {
        // An empty profile at stage 1 with score 0 takes a file with score 5000 at stage 3 whoever
        // it belongs to. A profile with 4000 at stage 3 takes it only when the ids match, and one
        // with 5000 does not, since equal scores are not ahead.
        const GameData& saved = file.data;
        // Only into a profile that has nothing newer: an empty one, or the same player behind.
        bool newer = saved.TotalScore > totalScore && saved.CurrentStage >= currentStage &&
                     (totalScore == 0 || saved.PlayerId == tqPlayerId);
        // A stored field the save file also holds that no longer decrypts read as its default:
        // the save file's copy is then the good one, unless it is behind on the score.
        const auto& damaged = store->UndecryptableKeys();
        // True when at least one of the listed keys is among those the store could not decrypt.
        const bool essentialsDamaged =
            std::any_of(std::begin(kSaveFileKeys), std::end(kSaveFileKeys),
                        [&](const char* key) { return damaged.find(key) != damaged.end(); });
        // When the id itself cannot be read, the profile's id says nothing about the owner, so a
        // mismatch does not count against the file.
        const bool samePlayer = saved.PlayerId == tqPlayerId || damaged.find(kTQPlayerId) != damaged.end();
        // Equal scores are enough here, unlike above: if only the name is unreadable and both
        // sides stand at 5000, the file still has the better copy. A file with 4000 is left
        // unused, as the profile has since moved on.
        if (essentialsDamaged && samePlayer && saved.TotalScore >= totalScore) {
            TQDebug::LogWarning("Player: stored progress does not decrypt; taking it from qm7save.dat");
            newer = true;
        }
        if (newer && RestoreGameData(saved)) {
            TQDebug::Log("Restore from qm7save.dat success");
        }
    }
    // Tested after the restore, so a score just taken from the file counts too. A profile with
    // score 0 never writes, which keeps an empty profile from replacing a file that could still be
    // restored.
    if (totalScore != 0) {
        WriteSaveFile();
    } else if (file.status == SaveFile::Status::MISSING) {
        TQDebug::Log("TotalScore == 0 but no qm7save.dat found");
    }
}

// Brings a profile stored by another version up to the running one, choosing the steps by the
// stored version number. It overrides fields that LoadPlayer has set, so it has to run after it.
void Player::UpgradeFromEarlierVersion() {
    const std::string running = PlatformServices::Version();
    const std::string stored = TQStorage::GetString(kAppVersion);
    // Any difference counts, not only an older number. With equal versions nothing is touched, so
    // the steps run once per version change.
    if (stored == running) {
        return;
    }
    isReleaseNoteShown = false;
    // Only the first two parts are used, and they are compared as whole numbers: "2.15.1" gives
    // major 2 and minor 15, which is later than 2.9. An empty or unreadable version skips all the
    // steps, but still resets the release note flag and records the running version.
    const std::vector<std::string> parts = SplitText(stored, '.');
    const auto major = parts.size() >= 2 ? TQStorage::ParseInt(parts[0]) : std::nullopt;
    const auto minor = parts.size() >= 2 ? TQStorage::ParseInt(parts[1]) : std::nullopt;
    if (major && minor) {
        TQDebug::Log("Player: upgrading the profile from version " + stored);
        const int x = *minor;
        bool toFinal = false;
        if (*major == 1 && x <= 6) {
            powerSaving = 1.0f;
        }
        if (*major == 1 && x <= 8) {
            levelBoardString.clear();
            toFinal = true;
        }
        // The limits overlap, so an older profile passes through more steps. From 2.8 the
        // leaderboard keys go, the room table moves and the power setting is capped; from 2.9 the
        // plain copies go instead of the leaderboard keys; from 2.12 only the cap applies, and
        // from 2.16 none of these.
        if (!toFinal && *major == 2) {
            if (x <= 8) {
                for (const char* key : kOldLeaderboardKeys) {
                    TQStorage::DeleteKey(key);
                }
            }
            if (x == 9) {
                if (EncryptedPreferences* store = TQStorage::Store()) {
                    for (const char* key : kPlainCopiesOf29) {
                        // Many of these names are also the keys the profile is stored under today,
                        // so only the plain copies may go; DeleteKey would be the wrong call here.
                        store->DeletePlainKey(key);
                    }
                }
            }
            if (x <= 9) {
                // The old form kept one table per stage with the stage number in the key, such as
                // "stageLevelInfo12" for stage 12. The current stage's table has to be read before
                // the loop, which deletes that key along with those of earlier stages.
                const std::string merged =
                    TQStorage::GetString(kStageLevelInfo + std::to_string(currentStage));
                for (int stage = 0; stage <= std::min(currentStage, GameConstants::kMaxStage); ++stage) {
                    TQStorage::DeleteKey(kStageLevelInfo + std::to_string(stage));
                }
                // A stage without an old table keeps the table it has.
                if (!merged.empty()) {
                    TQStorage::SetString(kStageLevelInfo, merged);
                }
                // LoadPlayer filled the cache before the table was moved, so it has to be filled
                // again.
                LoadStageInfoToCache(currentStage);
            }
            if (x <= 15) {
                // Lowers a higher setting and leaves a lower one alone: the default of 0.6666667
                // becomes 0.56, while 0.4 stays.
                powerSaving = std::min(powerSaving, kUpgradedPowerSavingCap);
            }
        }
        // Profiles from 1.x and 2.x keep their progress but lose the board saved in mid-room, and
        // the three consent flags are set whatever was loaded.
        if (*major == 1 || *major == 2) {
            PrivacyPolicyAccepted = true;
            GDPRconsentAgreed = true;
            GDPRUploadData = true;
            levelBoardString.clear();
        } else if (*major == 3) {
            // The two limits for 3.x add up: 3.5 gets both blocks, 3.6 to 3.13 only the upload
            // flag, and 3.14 and later neither.
            if (x <= 5) {
                PrivacyPolicyAccepted = true;
                GDPRconsentAgreed = true;
                levelBoardString.clear();
            }
            if (x <= 13) {
                GDPRUploadData = true;
            }
        }
    }
    // Recorded even when no step applied, or the same comparison would fail again at the next
    // start.
    TQStorage::SetString(kAppVersion, running);
    // The upgraded fields and the new version reach the disk together.
    dirtyFlag = true;
    // Should this save fail, the disk still holds the old version number, and unless a later save
    // succeeds the steps run again at the next start.
    SavePlayer();
}

} // namespace km
