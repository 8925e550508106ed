// The player profile: settings, identity, progress through stages and rooms, scores and stars,
// the room in progress and bookkeeping for other layers. One process-wide component, loaded
// from TQStorage when created (with the upgrades from earlier versions) and written back on
// pause, focus loss and quit, and as one commit when a room or a stage is completed: every
// field that changed is written and the store flushed together, and the save file
// "qm7save.dat" is refreshed. Main thread only.
#pragma once

#include "engine/core/singleton_component.h"
#include "progress/save_file.h"
#include "rules/game_constants.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace km {

// What the profile asks of the layers above it; each is optional.
struct PlayerHooks {
    std::function<void(float)> musicVolumeChanged; // music and advertisement volume
    std::function<void(float)> sfxVolumeChanged;
    std::function<void(int)> targetFrameRateChanged;
    // True while a board is in play: the board then saves itself and the profile.
    std::function<bool()> boardInPlay;
    std::function<void(bool)> pauseAudio;
    std::function<void()> closeAllDialogs;
    // The cloud upload after a booked room, with the room's gains.
    std::function<void(long long deltaScore, int deltaStar)> uploadPlayerInformation;
};

// The result of a won room, as the board reports it.
struct CompletedRoom {
    int score = 0;
    int coin = 0;
    int maxCoin = 0; // 0: the room had no coins to collect
};

// What booking a room gave.
struct BookedRoom {
    int stars = 0;
    long long deltaScore = 0;
    int deltaStar = 0;
    bool saved = false; // the store reached the disk
};

class Player : public SingletonComponent<Player> {
public:
    static constexpr const char* kMusicVolume = "musicVolume";
    static constexpr const char* kSfxVolume = "sfxVolume";
    static constexpr const char* kHintInterval = "hintInterval";
    static constexpr const char* kPowerSaving = "powerSaving";
    static constexpr const char* kGamePlayed = "gamePlayed";
    static constexpr const char* kGameRated = "gameRated";
    static constexpr const char* kPreferredLanguage = "preferredLanguage";
    static constexpr const char* kIsReleaseNoteShown = "IsReleaseNoteShown";
    static constexpr const char* kPrivacyPolicyAccepted = "PrivacyPolicyAccepted";
    static constexpr const char* kGDPRconsentAgreed = "GDPRconsentAgreed";
    static constexpr const char* kGDPRUploadData = "GDPRUploadData";
    static constexpr const char* kTQPlayerId = "TQPlayerId";
    static constexpr const char* kTQPlayerName = "TQPlayerName";
    static constexpr const char* kApplePlayerId = "ApplePlayerId";
    static constexpr const char* kFBPlayerId = "FBPlayerId";
    static constexpr const char* kFBPlayerName = "FBPlayerName";
    static constexpr const char* kTWPlayerId = "TWPlayerId";
    static constexpr const char* kGooglePlayerId = "GooglePlayerId";
    static constexpr const char* kFBShowedSessionExpiredReminder = "FBShowedSessionExpiredReminder";
    static constexpr const char* kIsVIPPlayer = "IsVIPPLayer";
    static constexpr const char* kVipPlayerName = "vipPlayerName";
    static constexpr const char* kCurrentStage = "currentStage";
    static constexpr const char* kTotalScore = "totalScore";
    static constexpr const char* kTotalScoreStr = "totalScoreStr";
    static constexpr const char* kTotalStar = "totalStar";
    static constexpr const char* kCombinedTQPlayerIdStageScoreStar = "combinedTQPlayerIdStageScoreStar";
    static constexpr const char* kThisWeekScore = "thisWeekScore";
    static constexpr const char* kThisWeekScoreStr = "thisWeekScoreStr";
    static constexpr const char* kThisWeekStar = "thisWeekStar";
    static constexpr const char* kLastWeekScore = "lastWeekScore";
    static constexpr const char* kLastWeekScoreStr = "lastWeekScoreStr";
    static constexpr const char* kLastWeekStar = "lastWeekStar";
    static constexpr const char* kThisWeekLBPosition = "thisWeekLBPosition";
    static constexpr const char* kStageLevelInfo = "stageLevelInfo";
    static constexpr const char* kGameLevel = "gameLevel";
    static constexpr const char* kGameLevelRoomNum = "gameLevelRoomNum";
    static constexpr const char* kNextGameLevel = "nextGameLevel";
    static constexpr const char* kNextGameLevelRoomNum = "nextGameLevelRoomNum";
    static constexpr const char* kLevelScore = "levelScore";
    static constexpr const char* kLevelBoardString = "levelBoardString";
    static constexpr const char* kLevelSubstituteStage = "levelSubstituteStage";
    static constexpr const char* kLevelCoin = "levelCoin";
    static constexpr const char* kLevelCoinToSpawn = "LevelCoinToSpawn";
    static constexpr const char* kLevelMissCoin = "levelMissCoin";
    static constexpr const char* kLevelMaxCoin = "levelMainCoin";
    static constexpr const char* kLevelMovedStep = "levelMovedStep";
    static constexpr const char* kLevelBackTilesOrgCount = "levelBackTilesOrgCount";
    static constexpr const char* kLevelKeyDropped = "levelKeyDropped";
    static constexpr const char* kLevelLastLadyBugAppearStep = "levelLastLadyBugAppearStep";
    static constexpr const char* kLevelLastSnakeAppearStep = "levelLastSnakeAppearStep";
    static constexpr const char* kLevelLastIceBombAppearStep = "levelLastIceBombAppearStep";
    static constexpr const char* kLevelLastBlockMovableAppearStep = "levelLastBlockMovableAppearStep";
    static constexpr const char* kLevelDropLadyBugChance = "levelDropLadyBugChance";
    static constexpr const char* kLevelGenerateSnakeChance = "levelGenerateSnakeChance";
    static constexpr const char* kLevelDropIceBombChance = "levelDropIceBombChance";
    static constexpr const char* kLevelDropBlockMovableChance = "levelDropBlockMovableChance";
    static constexpr const char* kBkupFBPlayerId = "BkupFBPlayerId";
    static constexpr const char* kBkupTWPlayerId = "BkupTWPlayerId";
    static constexpr const char* kBkupApplePlayerId = "BkupApplePlayerId";
    static constexpr const char* kBkupGooglePlayerId = "BkupGooglePlayerId";
    static constexpr const char* kAppVersion = "AppVersion";
    // Where a stored list that does not parse is kept, so nothing is lost.
    static constexpr const char* kSetAsideSuffix = "SetAside";

    static constexpr const char* kDefaultPlayerPrefix = "Player";
    static constexpr std::size_t kMaxPlayerNameLength = 25;
    static constexpr float kDefaultMusicVolume = 0.5f;
    static constexpr float kDefaultSfxVolume = 1.0f;
    static constexpr float kDefaultHintInterval = 1.0f;
    static constexpr float kDefaultPowerSaving = 0.6666667f;
    // Older versions ran faster than the devices liked; their setting is capped on upgrade.
    static constexpr float kUpgradedPowerSavingCap = 0.56f;
    static constexpr float kNoHintsBelow = 0.1f;
    // The eleven language codes of the language table.
    static constexpr std::array<const char*, 11> kLanguageCodes = {"EN", "DE", "ES", "FR",  "PL", "PT",
                                                                   "RU", "JA", "KO", "ZHS", "ZHT"};

    static PlayerHooks& Hooks();
    // Commands that only report the profile: load (and upgrade in memory) but never write.
    static void SetReadOnly(bool readOnly);
    static bool IsReadOnly();

    // LoadPlayer, the upgrade from an earlier version, ApplyPowerSaving.
    void InitPlayer();
    void LoadPlayer();
    // Writes every stored field and the achievements and flushes the store, when anything
    // changed since the last save (or dirtyFlag is set). False when a write did not reach the
    // disk (the changes stay pending).
    bool SavePlayer();
    // Unsaved changes: dirtyFlag, or any stored field or achievement differs from what was last
    // written.
    bool IsDirty() const;

    // Books the room in progress (levelScore, levelCoin, levelMaxCoin, gameLevel) as one commit.
    BookedRoom LevelCompleted();
    // The same with the room's result as the board reports it.
    BookedRoom LevelCompleted(const CompletedRoom& room);
    // The stage's exit was chosen: the next stage (never past kMaxPlayableStage) with an empty
    // room table, as one commit.
    bool CompleteStage();
    void ResetGameLevel();
    void LoadStageInfoToCache(int stage);
    void SaveInfo(int stage, int room, int score, int star);
    std::string CurrentStageLevelInfo() const;
    void SetCurrentStageLevelInfo(const std::string& text);

    // Start-up: refreshes the save file from a profile with a score, or restores the essentials
    // from it into an empty profile (only a plausible record, all of it or nothing, never over
    // newer progress).
    void WriteOrRestoreSaveFile();
    // Writes the save file from the profile; false (logged) when it failed.
    bool WriteSaveFile();
    GameData CurrentGameData();
    // Applies a save-file or cloud record as one commit; false (logged, nothing changed) when it
    // is implausible.
    bool RestoreGameData(const GameData& data);

    void ApplyPowerSaving();
    int CalculateFPS() const;

    float musicVolume() const { return musicVolume_; }
    void SetMusicVolume(float volume);
    float sfxVolume() const { return sfxVolume_; }
    void SetSfxVolume(float volume);
    float hintInterval() const { return hintInterval_; }
    void SetHintInterval(float interval);
    int hintDuration() const { return hintDuration_; }
    void SetPlayerName(const std::string& name);

    // Language code of the language table for a text (any letter case); "EN" for anything else.
    static std::string ValidLanguageCode(const std::string& code);
    // The language code for a device locale ("de", "pt_BR.UTF-8", "zh_TW", "zh-Hant"): Chinese
    // goes to ZHT for Taiwan, Hong Kong, Macao and the Traditional script, else ZHS.
    static std::string LanguageCodeForDevice(const std::string& deviceLanguage);
    // A name cut to its first 25 characters (whole UTF-8 characters).
    static std::string CutPlayerName(const std::string& name);

    // Settings.
    float powerSaving = kDefaultPowerSaving;
    int gamePlayed = 0;
    bool gameRated = false;
    std::string preferredLanguage;
    bool isReleaseNoteShown = false;
    bool PrivacyPolicyAccepted = false;
    bool GDPRconsentAgreed = true;
    bool GDPRUploadData = true;

    // Identity.
    std::string tqPlayerId;
    std::string tqPlayerName;
    std::string applePlayerId;
    std::string fbPlayerId;
    std::string twPlayerId;
    std::string googlePlayerId;
    bool FBShowedSessionExpiredReminder = false;
    bool isVIPPlayer = false;
    std::vector<std::string> vipPlayerName;

    // Progress.
    int currentStage = 1;
    long long totalScore = 0;
    int totalStar = 0;
    long long thisWeekScore = 0;
    int thisWeekStar = 0;
    long long lastWeekScore = 0;
    int lastWeekStar = 0;
    int thisWeekLBPosition = 0;
    std::array<int, GameConstants::kMaxLevelPerStage> cachedStageScore{};
    std::array<int, GameConstants::kMaxLevelPerStage> cachedStageStar{};

    // Room in progress.
    int gameLevel = 0;
    std::string gameLevelRoomNum;
    // The maze label of room `room` (from 0) of `stage` when that is the profile's room, else
    // empty: other rooms (a chosen stage, the workbench) are named by number.
    std::string RoomLabelIfCurrent(int stage, int room) const {
        return currentStage == stage && gameLevel == room ? gameLevelRoomNum : std::string();
    }
    int nextGameLevel = 0;
    std::string nextGameLevelRoomNum;
    int levelScore = 0;
    std::string levelBoardString;
    // Above the last level file: the stage file drawn for the room in progress (0 = none), kept
    // with its saved board so a resumed room plays the layout it was saved on.
    int levelSubstituteStage = 0;
    int levelCoin = 0;
    int levelCoinToSpawn = 0;
    bool levelMissCoin = false;
    int levelMaxCoin = 0;
    int levelMovedStep = 0;
    int levelBackTilesOrgCount = 0;
    bool levelKeyDropped = false;
    int levelLastLadyBugAppearStep = 0;
    int levelLastSnakeAppearStep = 0;
    int levelLastIceBombAppearStep = 0;
    int levelLastBlockMovableAppearStep = 0;
    float levelDropLadyBugChance = 0;
    float levelGenerateSnakeChance = 0;
    float levelDropIceBombChance = 0;
    float levelDropBlockMovableChance = 0;

    // Results of the last booked room, for the completion screen.
    int statLevelScore = 0;
    int statLevelCoin = 0;
    int statLevelMaxCoin = 0;
    int statLevelStar = 0;

    bool dirtyFlag = true;

protected:
    void Awake() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationFocus(bool focused) override;
    void OnApplicationQuit() override;

private:
    // Every stored field as key and text, in the order they are written.
    std::vector<std::pair<std::string, std::string>> StoredFields() const;
    void WriteStoredFields();
    // dirtyFlag set, SavePlayer, then the save file.
    bool Commit();
    void UpgradeFromEarlierVersion();
    void GenerateIdentity();
    // A stored text that cannot be used is kept under key + kSetAsideSuffix, with a warning.
    static void SetAsideStoredText(const char* key, const std::string& text, const std::string& why);
    // Saves unless a board is in play (which then saves the profile itself).
    void SaveUnlessBoardInPlay(const char* event);

    float musicVolume_ = kDefaultMusicVolume;
    float sfxVolume_ = kDefaultSfxVolume;
    float hintInterval_ = kDefaultHintInterval;
    int hintDuration_ = 5;
    std::vector<std::pair<std::string, std::string>> lastWritten;
};

} // namespace km
