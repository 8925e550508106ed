/*
 * Keeps the player's profile: identity, room results and totals, the move to the next stage,
 * saving, settings and the application's pause, focus and quit events. SavePlayer writes only when
 * something is pending; Commit forces the write and refreshes the save file. A finished room
 * passes through LevelCompleted, which books its gain into the totals, stores the bests through
 * SaveInfo, clears the level fields and commits once. Other parts of the game attach through
 * Hooks, and a hook left unset is skipped.
 */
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

// Kept in a function so that the flag is ready at its first use, whatever order static objects are
// set up in.
bool& ReadOnlyFlag() {
    static bool readOnly = false;
    return readOnly;
}

// Sums that stop at the largest value instead of wrapping: a total at its maximum stays there.
template <class T> T SaturatedAdd(T value, T gain) {
    static_assert(std::is_integral_v<T>);
    // Compares with max - gain because value + gain could already overflow. In a 32-bit int,
    // 2147483640 plus 10 is above the limit, as 2147483640 > 2147483637, and gives 2147483647.
    // Only the upper end is guarded; the gains passed here are 0 or more.
    if (gain > 0 && value > std::numeric_limits<T>::max() - gain) {
        return std::numeric_limits<T>::max();
    }
    return value + gain;
}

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

// The frame rate comes from the profile's powerSaving, so the profile is loaded before
// ApplyPowerSaving runs.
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

// "zh-Hant" becomes "zh_hant" and gives ZHT, plain "zh" gives ZHS, and "fr_CA.UTF-8" is cut down
// to "fr" and checked against the known codes, with "EN" as the fallback.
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

// Counts characters, not bytes, so the cut does not split one: a two-byte accented letter counts
// once. A name within the limit comes back whole.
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
    // The stamp takes 12 digits and a closing zero, 13 of the 16 bytes.
    char stamp[16];
    std::strftime(stamp, sizeof stamp, "%y%m%d%H%M%S", &utc);
    // A generator of its own, so that a new profile does not shift the game's seeded draws.
    RandomGenerator random(std::random_device{}());
    tqPlayerId = "TQ" + std::string(stamp) + std::to_string(random.Range(1000, 9999));
    // Position 10 lies past "TQ", the date and the hour, so the name gets the minute, the second
    // and the first two random digits. At 09:26:53 with 4821 drawn, that is 265348.
    tqPlayerName = kDefaultPlayerPrefix + tqPlayerId.substr(10, 6);
}

bool Player::IsDirty() const {
    // The comparison finds stored fields that were changed without setting dirtyFlag.
    return dirtyFlag || StoredFields() != lastWritten || AchievementManager::Instance().IsDirty();
}

bool Player::SavePlayer() {
    if (!IsDirty()) {
        return true;
    }
    dirtyFlag = false;
    WriteStoredFields();
    AchievementManager::Instance().Save();
    // Read-only mode stops short of the disk write but still reports success.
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
    // Forces SavePlayer past its early return. The save file is written even when that save
    // failed, and the result speaks only for the profile save.
    dirtyFlag = true;
    const bool saved = SavePlayer();
    if (totalScore != 0) {
        WriteSaveFile();
    }
    return saved;
}

// Clears the room in progress but leaves gameLevel alone. Callers that still need the score or
// coins must copy them first, as LevelCompleted does with the statLevel fields.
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
    // Without this reload the cache would keep the scores of the replaced table.
    LoadStageInfoToCache(currentStage);
    dirtyFlag = true;
}

// One text holds one stage's table: `stage` must be positive but does not select anything. The
// cache is replaced as a whole, with a fresh table when no text is stored.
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
                // Reached only when the copy kept aside differs from this text, so loading the
                // same unreadable text again does not repeat the step.
                SetAsideStoredText(kStageLevelInfo, text, "does not parse (" + error + ")");
            }
            table = StageRoomTable::ParseLenient(text);
        }
    }
    cachedStageScore = table.score;
    cachedStageStar = table.star;
}

// Overwrites the room's slot even with a lower score, so the caller must pass the best values.
// Loading first keeps the other rooms, since the whole table is written back. A stage or room out
// of range is ignored.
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
    // A room without coins counts as 1 of 1, a full share, which also avoids a division by zero.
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
    // Only the improvement counts: a best of 1200 beaten with 1500 adds 300, a replay with 1000
    // adds 0. Score and stars are compared separately, so one can gain without the other.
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
    // Runs whether or not the commit succeeded; booked.saved carries that result to the caller.
    if (Hooks().uploadPlayerInformation) {
        Hooks().uploadPlayerInformation(booked.deltaScore, booked.deltaStar);
    }
    return booked;
}

bool Player::CompleteStage() {
    // currentStage moves first because SetCurrentStageLevelInfo reloads the cache for it. At
    // kMaxPlayableStage the number stays and the same stage starts again with an empty table.
    currentStage = std::min(currentStage + 1, GameConstants::kMaxPlayableStage);
    SetCurrentStageLevelInfo("");
    // The stage feats of the automatic checks go out with the new stage.
    AchievementManager::Instance().UnlockNewAchievements();
    // Forced: the emptied room table must never be written without the new stage.
    return Commit();
}

void Player::ApplyPowerSaving() {
    if (Hooks().targetFrameRateChanged) {
        Hooks().targetFrameRateChanged(CalculateFPS());
    }
}

int Player::CalculateFPS() const {
    // powerSaving 0 gives 30, 0.5 gives 45 and 1 gives 60, so a higher value means a higher rate.
    return static_cast<int>(powerSaving * 30.0f + 30.0f);
}

void Player::SetMusicVolume(float volume) {
    // clamp would let NaN through, as comparisons with it are false, so non-finite values take the
    // default. The hook gets the corrected value, not the one passed in.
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
    // The duration falls as the interval rises: 0.5 gives 19 (19.5 cut off) and 1 gives 5,
    // provided the interval is not below kNoHintsBelow, where it is 0.
    hintDuration_ =
        hintInterval_ < kNoHintsBelow ? 0 : static_cast<int>((1.0f - hintInterval_) * 29.0f + 5.0f);
}

void Player::SetPlayerName(const std::string& name) {
    tqPlayerName = CutPlayerName(name);
    dirtyFlag = true;
}

void Player::SaveUnlessBoardInPlay(const char* event) {
    // With no hook set, the board counts as not in play and the profile is saved. A failed save
    // leaves dirtyFlag set, so a later event tries again.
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
        // Regaining focus puts time back to normal speed, whatever scale was set before.
        Time::SetTimeScale(1.0f);
    }
    if (Hooks().pauseAudio) {
        Hooks().pauseAudio(!focused);
    }
}

void Player::OnApplicationQuit() {
    TQDebug::Log("Player: OnApplicationQuit");
    // Saves before the hooks run, so what is written does not depend on what they do.
    SaveUnlessBoardInPlay("OnApplicationQuit");
    if (Hooks().pauseAudio) {
        Hooks().pauseAudio(true);
    }
    if (Hooks().closeAllDialogs) {
        Hooks().closeAllDialogs();
    }
}

} // namespace km
