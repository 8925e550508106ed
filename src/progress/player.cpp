#include "progress/player.h"

#include "engine/core/log.h"
#include "engine/core/platform_services.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/storage/encrypted_preferences.h"
#include "foundation/tq_storage.h"
#include "progress/achievement_manager.h"
#include "progress/stage_room_table.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <ctime>
#include <limits>
#include <optional>
#include <random>
#include <type_traits>

namespace km {

namespace {

// The stored keys whose values the save file also carries.
constexpr const char* kSaveFileKeys[] = {Player::kTQPlayerId,     Player::kTQPlayerName,
                                         Player::kCurrentStage,   Player::kTotalScore,
                                         Player::kTotalScoreStr,  Player::kTotalStar,
                                         Player::kStageLevelInfo, AchievementManager::kAchievementUnlocked};

bool& ReadOnlyFlag() {
    static bool readOnly = false;
    return readOnly;
}

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    while (true) {
        const auto end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) {
            return parts;
        }
        start = end + 1;
    }
}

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
    const float value = TQStorage::GetFloat(key, defaultValue);
    return std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : defaultValue;
}

float Chance(const char* key) {
    const float value = TQStorage::GetFloat(key, 0.0f);
    return std::isfinite(value) ? std::clamp(value, 0.0f, 100.0f) : 0.0f;
}

// Text then int: the newer text key holds 64-bit values, the older int key what was there before.
long long TextThenInt(const char* textKey, const char* intKey) {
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

void SetAside(const char* key, const std::string& text, const std::string& why) {
    TQStorage::SetString(std::string(key) + Player::kSetAsideSuffix, text);
    TQDebug::LogWarning(std::string("Player: the stored \"") + key + "\" " + why + "; kept aside under \"" +
                        key + Player::kSetAsideSuffix + "\"");
}

// A count or total the game never writes below 0, refused as the save file refuses a negative
// total: kept aside, read as 0.
template <class T> T NonNegative(const char* key, T value) {
    if (value >= 0) {
        return value;
    }
    SetAside(key, std::to_string(value), "is negative");
    return 0;
}

// Sums that stop at the largest value instead of wrapping: a total at its maximum stays there.
template <class T> T SaturatedAdd(T value, T gain) {
    static_assert(std::is_integral_v<T>);
    if (gain > 0 && value > std::numeric_limits<T>::max() - gain) {
        return std::numeric_limits<T>::max();
    }
    return value + gain;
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

PlayerHooks& Player::Hooks() {
    static PlayerHooks hooks;
    return hooks;
}

void Player::SetReadOnly(bool readOnly) {
    ReadOnlyFlag() = readOnly;
}

bool Player::IsReadOnly() {
    return ReadOnlyFlag();
}

void Player::Awake() {
    InitPlayer();
}

void Player::InitPlayer() {
    LoadPlayer();
    UpgradeFromEarlierVersion();
    ApplyPowerSaving();
    AchievementManager::Instance();
}

std::string Player::ValidLanguageCode(const std::string& code) {
    std::string upper = code;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    for (const char* known : kLanguageCodes) {
        if (upper == known) {
            return upper;
        }
    }
    return "EN";
}

std::string Player::LanguageCodeForDevice(const std::string& deviceLanguage) {
    std::string lower = deviceLanguage;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // "zh_TW.UTF-8", "zh-Hant", "zh_HK@stroke": the region or script says which Chinese.
    lower = lower.substr(0, lower.find_first_of(".@"));
    std::replace(lower.begin(), lower.end(), '-', '_');
    if (lower.starts_with("zh")) {
        for (const char* traditional : {"_hant", "_tw", "_hk", "_mo"}) {
            if (lower.find(traditional) != std::string::npos) {
                return "ZHT";
            }
        }
        return "ZHS";
    }
    return ValidLanguageCode(lower.substr(0, 2));
}

std::string Player::CutPlayerName(const std::string& name) {
    std::size_t at = 0;
    for (std::size_t characters = 0; at < name.size() && characters < kMaxPlayerNameLength; ++characters) {
        // Step over one UTF-8 character: its lead byte and any continuation bytes.
        ++at;
        while (at < name.size() && (static_cast<unsigned char>(name[at]) & 0xC0) == 0x80) {
            ++at;
        }
    }
    return name.substr(0, at);
}

void Player::GenerateIdentity() {
    if (!fbPlayerId.empty()) {
        tqPlayerId = fbPlayerId;
        tqPlayerName = TQStorage::GetString(kFBPlayerName);
        return;
    }
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[16];
    std::strftime(stamp, sizeof stamp, "%y%m%d%H%M%S", &utc);
    // A generator of its own, so that a new profile does not shift the game's seeded draws.
    RandomGenerator random(std::random_device{}());
    tqPlayerId = "TQ" + std::string(stamp) + std::to_string(random.Range(1000, 9999));
    tqPlayerName = kDefaultPlayerPrefix + tqPlayerId.substr(10, 6);
}

void Player::LoadPlayer() {
    musicVolume_ = Fraction(kMusicVolume, kDefaultMusicVolume);
    sfxVolume_ = Fraction(kSfxVolume, kDefaultSfxVolume);
    SetHintInterval(Fraction(kHintInterval, kDefaultHintInterval));
    powerSaving = Fraction(kPowerSaving, kDefaultPowerSaving);
    gamePlayed = NonNegative(kGamePlayed, TQStorage::GetInt(kGamePlayed));
    gameRated = TQStorage::GetBool(kGameRated);
    preferredLanguage = TQStorage::GetString(kPreferredLanguage);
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
    GDPRconsentAgreed = TQStorage::GetBool(kGDPRconsentAgreed, true);
    GDPRUploadData = TQStorage::GetBool(kGDPRUploadData, true);

    tqPlayerName = TQStorage::GetString(kTQPlayerName);
    applePlayerId = TQStorage::GetString(kApplePlayerId);
    fbPlayerId = TQStorage::GetString(kFBPlayerId);
    twPlayerId = TQStorage::GetString(kTWPlayerId);
    googlePlayerId = TQStorage::GetString(kGooglePlayerId);
    FBShowedSessionExpiredReminder = TQStorage::GetBool(kFBShowedSessionExpiredReminder);
    isVIPPlayer = TQStorage::GetBool(kIsVIPPlayer);
    vipPlayerName.clear();
    for (std::string& name : Split(TQStorage::GetString(kVipPlayerName), '|')) {
        if (!name.empty()) {
            vipPlayerName.push_back(std::move(name));
        }
    }

    tqPlayerId.clear();
    currentStage = 1;
    totalScore = 0;
    totalStar = 0;
    const std::string combined = TQStorage::GetString(kCombinedTQPlayerIdStageScoreStar);
    if (!combined.empty()) {
        const std::vector<std::string> parts = Split(combined, ',');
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
        currentStage = std::clamp(TQStorage::GetInt(kCurrentStage, 1), 1, GameConstants::kMaxPlayableStage);
        totalScore = NonNegative(kTotalScore, TextThenInt(kTotalScoreStr, kTotalScore));
        totalStar = NonNegative(kTotalStar, TQStorage::GetInt(kTotalStar));
    }
    if (tqPlayerId.empty()) {
        GenerateIdentity();
    }
    thisWeekScore = NonNegative(kThisWeekScoreStr, TextThenInt(kThisWeekScoreStr, kThisWeekScore));
    thisWeekStar = NonNegative(kThisWeekStar, TQStorage::GetInt(kThisWeekStar));
    lastWeekScore = NonNegative(kLastWeekScoreStr, TextThenInt(kLastWeekScoreStr, kLastWeekScore));
    lastWeekStar = NonNegative(kLastWeekStar, TQStorage::GetInt(kLastWeekStar));
    thisWeekLBPosition = std::max(0, TQStorage::GetInt(kThisWeekLBPosition));
    LoadStageInfoToCache(currentStage);

    gameLevel = TQStorage::GetInt(kGameLevel);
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

std::vector<std::pair<std::string, std::string>> Player::StoredFields() const {
    std::string vipNames;
    for (const std::string& name : vipPlayerName) {
        vipNames += name + "|";
    }
    const std::string combined = tqPlayerId + "," + std::to_string(currentStage) + "," +
                                 std::to_string(totalScore) + "," + std::to_string(totalStar);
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

void Player::WriteStoredFields() {
    // The texts are those of TQStorage's typed setters (invariant numbers, booleans as 1 / 0),
    // so every typed getter reads them back.
    auto fields = StoredFields();
    for (const auto& [key, text] : fields) {
        TQStorage::SetString(key, text);
    }
    lastWritten = std::move(fields);
}

bool Player::IsDirty() const {
    return dirtyFlag || StoredFields() != lastWritten || AchievementManager::Instance().IsDirty();
}

bool Player::SavePlayer() {
    if (!IsDirty()) {
        return true;
    }
    dirtyFlag = false;
    WriteStoredFields();
    AchievementManager::Instance().Save();
    if (IsReadOnly()) {
        return true;
    }
    if (!TQStorage::Save()) {
        // Still pending: the next save tries again.
        dirtyFlag = true;
        TQDebug::LogWarning("Player: the profile could not be written to disk");
        return false;
    }
    TQDebug::Log("Player Data Saved");
    return true;
}

bool Player::Commit() {
    dirtyFlag = true;
    const bool saved = SavePlayer();
    if (totalScore != 0) {
        WriteSaveFile();
    }
    return saved;
}

void Player::ResetGameLevel() {
    levelScore = 0;
    levelCoin = 0;
    levelCoinToSpawn = 0;
    levelMaxCoin = 0;
    levelMovedStep = 0;
    levelBackTilesOrgCount = 0;
    levelLastLadyBugAppearStep = 0;
    levelLastSnakeAppearStep = 0;
    levelLastIceBombAppearStep = 0;
    levelLastBlockMovableAppearStep = 0;
    levelMissCoin = false;
    levelKeyDropped = false;
    levelBoardString.clear();
    levelSubstituteStage = 0;
    levelDropLadyBugChance = 0;
    levelGenerateSnakeChance = 0;
    levelDropIceBombChance = 0;
    levelDropBlockMovableChance = 0;
    dirtyFlag = true;
}

std::string Player::CurrentStageLevelInfo() const {
    const std::string text = TQStorage::GetString(kStageLevelInfo);
    return text.empty() ? StageRoomTable::Empty() : text;
}

void Player::SetCurrentStageLevelInfo(const std::string& text) {
    TQStorage::SetString(kStageLevelInfo, text);
    LoadStageInfoToCache(currentStage);
    dirtyFlag = true;
}

void Player::LoadStageInfoToCache(int stage) {
    if (stage <= 0) {
        return;
    }
    const std::string text = TQStorage::GetString(kStageLevelInfo);
    StageRoomTable table;
    if (!text.empty()) {
        std::string error;
        if (auto parsed = StageRoomTable::Parse(text, &error)) {
            table = *parsed;
        } else {
            // What can be read is used; the text itself is kept aside before it is rewritten.
            if (TQStorage::GetString(std::string(kStageLevelInfo) + kSetAsideSuffix) != text) {
                SetAside(kStageLevelInfo, text, "does not parse (" + error + ")");
            }
            table = StageRoomTable::ParseLenient(text);
        }
    }
    cachedStageScore = table.score;
    cachedStageStar = table.star;
}

void Player::SaveInfo(int stage, int room, int score, int star) {
    if (stage <= 0 || room < 0 || room >= GameConstants::kMaxLevelPerStage) {
        return;
    }
    LoadStageInfoToCache(stage);
    cachedStageScore[room] = std::max(0, score);
    cachedStageStar[room] = std::clamp(star, 0, StageRoomTable::kMaxStars);
    StageRoomTable table;
    table.score = cachedStageScore;
    table.star = cachedStageStar;
    TQStorage::SetString(kStageLevelInfo, table.Format());
    dirtyFlag = true;
}

BookedRoom Player::LevelCompleted(const CompletedRoom& room) {
    levelScore = room.score;
    levelCoin = room.coin;
    levelMaxCoin = room.maxCoin;
    return LevelCompleted();
}

BookedRoom Player::LevelCompleted() {
    BookedRoom booked;
    LoadStageInfoToCache(currentStage);
    const int room = std::clamp(gameLevel, 0, GameConstants::kMaxLevelPerStage - 1);
    levelScore = std::max(0, levelScore);
    if (levelMaxCoin <= 0) {
        levelMaxCoin = 1;
        levelCoin = 1;
    } else {
        levelCoin = std::clamp(levelCoin, 0, levelMaxCoin);
    }
    const float share = static_cast<float>(levelCoin) / static_cast<float>(levelMaxCoin);
    booked.stars = share >= GameConstants::kAwardStar3   ? 3
                   : share >= GameConstants::kAwardStar2 ? 2
                   : share >= GameConstants::kAwardStar1 ? 1
                                                         : 0;
    const int bestScore = cachedStageScore[room];
    const int bestStar = cachedStageStar[room];
    booked.deltaScore = levelScore > bestScore ? levelScore - bestScore : 0;
    booked.deltaStar = booked.stars > bestStar ? booked.stars - bestStar : 0;
    totalScore = SaturatedAdd(totalScore, booked.deltaScore);
    totalStar = SaturatedAdd(totalStar, booked.deltaStar);
    statLevelScore = levelScore;
    statLevelStar = booked.stars;
    statLevelCoin = levelCoin;
    statLevelMaxCoin = levelMaxCoin;
    thisWeekScore = SaturatedAdd(thisWeekScore, booked.deltaScore);
    thisWeekStar = SaturatedAdd(thisWeekStar, booked.deltaStar);
    SaveInfo(currentStage, room, std::max(bestScore, levelScore), std::max(bestStar, booked.stars));
    gamePlayed = SaturatedAdd(gamePlayed, 1);
    ResetGameLevel();
    // The automatic checks see the new totals; what they earn goes out with this commit and
    // the refreshed save file.
    AchievementManager::Instance().UnlockNewAchievements();
    // One commit: the room table, the totals, the weekly figures, the rooms played and the
    // achievement counters reach the disk together, so a crash cannot keep the best score
    // (which makes a replay give no gain) while losing the gain itself.
    booked.saved = Commit();
    if (Hooks().uploadPlayerInformation) {
        Hooks().uploadPlayerInformation(booked.deltaScore, booked.deltaStar);
    }
    return booked;
}

bool Player::CompleteStage() {
    currentStage = std::min(currentStage + 1, GameConstants::kMaxPlayableStage);
    SetCurrentStageLevelInfo("");
    // The stage feats of the automatic checks go out with the new stage.
    AchievementManager::Instance().UnlockNewAchievements();
    // Forced: the emptied room table must never be written without the new stage.
    return Commit();
}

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
    if (IsReadOnly()) {
        return true;
    }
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

bool Player::RestoreGameData(const GameData& data) {
    if (auto why = SaveFile::Implausible(data)) {
        TQDebug::LogWarning("Player: record not restored: " + *why);
        return false;
    }
    tqPlayerId = data.PlayerId;
    tqPlayerName = CutPlayerName(data.PlayerName);
    currentStage = data.CurrentStage;
    totalScore = data.TotalScore;
    totalStar = data.TotalStar;
    SetCurrentStageLevelInfo(data.StageLevelInfo);
    AchievementManager::Instance().SetCurrentAchievementInfo(data.AchievementInfo);
    dirtyFlag = true;
    SavePlayer();
    return true;
}

void Player::WriteOrRestoreSaveFile() {
    EncryptedPreferences* store = TQStorage::Store();
    if (store == nullptr) {
        TQDebug::Log("Read file error no preferences to take the key material from");
        return;
    }
    const SaveFile::ReadResult file = SaveFile::Read(store->Cipher());
    if (file.status == SaveFile::Status::BAD) {
        TQDebug::Log("Read file error " + file.error);
        if (!IsReadOnly()) {
            if (auto aside = SaveFile::SetAside()) {
                TQDebug::LogWarning("Player: the unusable save file was moved aside to " + aside->string());
            }
        }
    }
    if (file.status == SaveFile::Status::OK) {
        const GameData& saved = file.data;
        // Only into a profile that has nothing newer: an empty one, or the same player behind.
        bool newer = saved.TotalScore > totalScore && saved.CurrentStage >= currentStage &&
                     (totalScore == 0 || saved.PlayerId == tqPlayerId);
        // A stored field the save file also holds that no longer decrypts read as its default:
        // the save file's copy is then the good one, unless it is behind on the score.
        const auto& damaged = store->UndecryptableKeys();
        const bool essentialsDamaged =
            std::any_of(std::begin(kSaveFileKeys), std::end(kSaveFileKeys),
                        [&](const char* key) { return damaged.find(key) != damaged.end(); });
        const bool samePlayer = saved.PlayerId == tqPlayerId || damaged.find(kTQPlayerId) != damaged.end();
        if (essentialsDamaged && samePlayer && saved.TotalScore >= totalScore) {
            TQDebug::LogWarning("Player: stored progress does not decrypt; taking it from qm7save.dat");
            newer = true;
        }
        if (newer && RestoreGameData(saved)) {
            TQDebug::Log("Restore from qm7save.dat success");
        }
    }
    if (totalScore != 0) {
        WriteSaveFile();
    } else if (file.status == SaveFile::Status::MISSING) {
        TQDebug::Log("TotalScore == 0 but no qm7save.dat found");
    }
}

void Player::UpgradeFromEarlierVersion() {
    const std::string running = PlatformServices::Version();
    const std::string stored = TQStorage::GetString(kAppVersion);
    if (stored == running) {
        return;
    }
    isReleaseNoteShown = false;
    const std::vector<std::string> parts = Split(stored, '.');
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
        if (!toFinal && *major == 2) {
            if (x <= 8) {
                for (const char* key : kOldLeaderboardKeys) {
                    TQStorage::DeleteKey(key);
                }
            }
            if (x == 9) {
                if (EncryptedPreferences* store = TQStorage::Store()) {
                    for (const char* key : kPlainCopiesOf29) {
                        store->DeletePlainKey(key);
                    }
                }
            }
            if (x <= 9) {
                const std::string merged =
                    TQStorage::GetString(kStageLevelInfo + std::to_string(currentStage));
                for (int stage = 0; stage <= std::min(currentStage, GameConstants::kMaxStage); ++stage) {
                    TQStorage::DeleteKey(kStageLevelInfo + std::to_string(stage));
                }
                // A stage without an old table keeps the table it has.
                if (!merged.empty()) {
                    TQStorage::SetString(kStageLevelInfo, merged);
                }
                LoadStageInfoToCache(currentStage);
            }
            if (x <= 15) {
                powerSaving = std::min(powerSaving, kUpgradedPowerSavingCap);
            }
        }
        if (*major == 1 || *major == 2) {
            PrivacyPolicyAccepted = true;
            GDPRconsentAgreed = true;
            GDPRUploadData = true;
            levelBoardString.clear();
        } else if (*major == 3) {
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
    TQStorage::SetString(kAppVersion, running);
    // The upgraded fields and the new version reach the disk together.
    dirtyFlag = true;
    SavePlayer();
}

void Player::ApplyPowerSaving() {
    if (Hooks().targetFrameRateChanged) {
        Hooks().targetFrameRateChanged(CalculateFPS());
    }
}

int Player::CalculateFPS() const {
    return static_cast<int>(powerSaving * 30.0f + 30.0f);
}

void Player::SetMusicVolume(float volume) {
    musicVolume_ = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : kDefaultMusicVolume;
    if (Hooks().musicVolumeChanged) {
        Hooks().musicVolumeChanged(musicVolume_);
    }
}

void Player::SetSfxVolume(float volume) {
    sfxVolume_ = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : kDefaultSfxVolume;
    if (Hooks().sfxVolumeChanged) {
        Hooks().sfxVolumeChanged(sfxVolume_);
    }
}

void Player::SetHintInterval(float interval) {
    hintInterval_ = std::isfinite(interval) ? std::clamp(interval, 0.0f, 1.0f) : kDefaultHintInterval;
    hintDuration_ =
        hintInterval_ < kNoHintsBelow ? 0 : static_cast<int>((1.0f - hintInterval_) * 29.0f + 5.0f);
}

void Player::SetPlayerName(const std::string& name) {
    tqPlayerName = CutPlayerName(name);
    dirtyFlag = true;
}

void Player::SaveUnlessBoardInPlay(const char* event) {
    if (Hooks().boardInPlay && Hooks().boardInPlay()) {
        TQDebug::Log(std::string("Player: ") + event +
                     " - game in progress, let GameLayer handles saving player");
        return;
    }
    SavePlayer();
}

void Player::OnApplicationPause(bool paused) {
    TQDebug::Log(std::string("Player: OnApplicationPause - ") + (paused ? "paused" : "resumed"));
    if (paused) {
        SaveUnlessBoardInPlay("OnApplicationPause");
    }
    if (Hooks().pauseAudio) {
        Hooks().pauseAudio(paused);
    }
}

void Player::OnApplicationFocus(bool focused) {
    TQDebug::Log(std::string("Player: OnApplicationFocus - ") + (focused ? "get focus" : "lost focus"));
    if (!focused) {
        SaveUnlessBoardInPlay("OnApplicationFocus");
    } else {
        Time::SetTimeScale(1.0f);
    }
    if (Hooks().pauseAudio) {
        Hooks().pauseAudio(!focused);
    }
}

void Player::OnApplicationQuit() {
    TQDebug::Log("Player: OnApplicationQuit");
    SaveUnlessBoardInPlay("OnApplicationQuit");
    if (Hooks().pauseAudio) {
        Hooks().pauseAudio(true);
    }
    if (Hooks().closeAllDialogs) {
        Hooks().closeAllDialogs();
    }
}

} // namespace km
