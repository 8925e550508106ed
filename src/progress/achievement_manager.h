// The 62 achievements: earned flags and the lifetime counters that game events raise, the
// checks that earn them, their descriptions and progress, and their one stored text under
// "achievementUnlocked" (also carried by the save file and the cloud record). A stored or
// restored text that does not parse is logged and kept aside under "achievementUnlockedSetAside"
// and changes nothing. Main thread only.
#pragma once

#include "progress/achievement_type.h"

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace km {

class AchievementManager {
public:
    static constexpr int kMaxAchievement = 100;
    static constexpr int kCounterCount = 20;
    static constexpr const char* kAchievementUnlocked = "achievementUnlocked";
    static constexpr const char* kAchievementSetAside = "achievementUnlockedSetAside";
    // Room and stage time feats, in seconds.
    static constexpr int kRoomUnder7Mins = 420;
    static constexpr int kRoomUnder5Mins = 300;
    static constexpr int kRoomUnder3Mins = 180;
    static constexpr int kStageWithin12Hours = 43200;
    static constexpr int kStageWithin24Hours = 86399;
    static constexpr int kPlayed100Hours = 360001;
    static constexpr int kPlayed5000Hours = 18000000;
    static constexpr int kRoomScore25K = 25000;
    static constexpr int kRoomScore50K = 50000;
    static constexpr int kMissingCoins = 5;
    static constexpr int k30Chains = 30;
    static constexpr int k50Chains = 50;
    // Progress bars stop short of full until the achievement is earned.
    static constexpr float kMaxProgress = 0.9999f;

    // What the checks read from the profile.
    struct ProfileFacts {
        int currentStage = 1;
        int totalStar = 0;
    };

    // Flags and counters as the stored text holds them.
    struct Record {
        std::array<bool, kMaxAchievement> unlocked{};
        std::optional<std::array<int, kCounterCount>> counters; // absent: a text of flags only
    };

    // Raised by the destroy pass when the board's chain count reaches 30 and 50.
    static constexpr const char* kEventChains30 = "eventChains30";
    static constexpr const char* kEventChains50 = "eventChains50";

    // The process's manager; the first call also subscribes it to the game events
    // (kAchievementCounterEvents, kEventChains30, kEventChains50).
    static AchievementManager& Instance();

    // Loads the stored text (InitAchievementManager), then the descriptions.
    AchievementManager();

    void InitAchievementManager();
    void Save();
    // The text that Save writes: 100 flags, then the 20 counters, each followed by ",".
    std::string AchievementInfoText() const;
    // The achievement info for the save file and the cloud: the current text (saved first when
    // nothing is stored yet).
    std::string CurrentAchievementInfo();
    // Stores the text and reloads from it; false (nothing changed, logged) when it does not parse.
    bool SetCurrentAchievementInfo(const std::string& text);
    // Parses a stored text; nothing (and `error` says why) unless every part present parses:
    // flags "True"/"False" in any letter case, counters whole numbers >= 0.
    static std::optional<Record> Parse(const std::string& text, std::string* error = nullptr);
    // Unsaved changes: the current text differs from the last one stored.
    bool IsDirty() const;

    void ReadLocalizedString();
    void UnlockNewAchievement(int id);
    void UnlockNewAchievements();
    void UnlockNewAchievementManually(int id);
    bool FullfillPrerequisiteLevel(int id) const;
    bool IsAchievementAcquired(int id) const;
    bool IsAchievementUnlocked(int id) const;
    std::string GetAchievementDescription(int id) const;
    float GetAchievementProgress(int id) const;
    // Prerequisite stage of an id, 0 for none.
    static int PrerequisiteStage(int id);
    // "AC_BLOW_UP_5000_MINI_BOMBS"; empty outside 0..61.
    static std::string Name(int id);
    // True for ids earned only at a moment of play (never by the automatic check).
    static bool IsManual(int id);

    void SetFinishRoomTime(float seconds);
    void SetFinishRoomScore(int score);
    void RecordLevelStartTime();
    // Stage-end feats from the stage play time, the stage's room results (score and stars per
    // room slot) and the main path's room count.
    void RecordLevelCompleteTime(const std::vector<int>& roomScores, const std::vector<int>& roomStars,
                                 int rooms, int shortestPath);
    // The same with the profile's room table and the stored maze.
    void RecordLevelCompleteTime();
    void MarkAchievementUnlockedForLevelStart();
    bool IsNewAchievementUnlocked();
    int GetNewAchievementUnlockedIdx() const;

    // Text look-up for the descriptions ("ACDesc1".. "ACDesc62", "ACUnlockedAtFloor"); the
    // localization layer installs its own. Without one the key itself is the text.
    static void SetLocalizer(std::function<std::string(std::string_view)> localizer);
    // Where the checks read the stage and the stars; the profile installs itself.
    std::function<ProfileFacts()> profileFacts;
    // Entries of the social friend list (ids 48 and 49); kept by the sign-in layer.
    int socialFriendCount = 0;

    std::array<bool, kMaxAchievement> achievementUnlocked{};
    std::array<bool, kMaxAchievement> levelStartAchievementUnlocked{};
    int achievementUnlockedForLevelStart = 0;

    int blast_smallbomb = 0;
    int blast_linebomb = 0;
    int blast_colorbomb = 0;
    int blast_randombomb = 0;
    int blast_colordestroyer = 0;
    int blast_blockcake = 0;
    int mix_2smallbomb = 0;
    int mix_2linebomb = 0;
    int mix_smallline = 0;
    int mix_2randombomb = 0;
    int mix_2colorbomb = 0;
    int mix_randomOther = 0;
    int mix_colorOther = 0;
    int destroy_icebomb = 0;
    int destroy_blockmovable = 0;
    int crack_ice = 0;
    int crack_spiderweb = 0;
    int bottom_blockmovable = 0;
    int totalGameTime = 0;
    int levelStartTime = 0;

    // [id][0] description, [id][1] prerequisite stage as text (empty for none).
    std::array<std::array<std::string, 2>, AC_TOTAL> achivement;

private:
    // The counters in stored order.
    std::array<int*, kCounterCount> Counters();
    std::array<const int*, kCounterCount> Counters() const;
    ProfileFacts Facts() const;
    void Apply(const Record& record);
    void Earn(int id);
    std::string lastSavedText;
};

// Game events that feed the counters, raised on the event bus (TQEventManager) by the layers
// below, which cannot call up: each adds 1 to its counter (the two time counters are kept by the
// manager itself).
inline constexpr std::array<std::pair<const char*, int AchievementManager::*>,
                            AchievementManager::kCounterCount - 2>
    kAchievementCounterEvents = {{
        {"eventBlastSmallBomb", &AchievementManager::blast_smallbomb},
        {"eventBlastLineBomb", &AchievementManager::blast_linebomb},
        {"eventBlastColorBomb", &AchievementManager::blast_colorbomb},
        {"eventBlastRandomBomb", &AchievementManager::blast_randombomb},
        {"eventBlastColorDestroyer", &AchievementManager::blast_colordestroyer},
        {"eventBlastBlockCake", &AchievementManager::blast_blockcake},
        {"eventMix2SmallBomb", &AchievementManager::mix_2smallbomb},
        {"eventMix2LineBomb", &AchievementManager::mix_2linebomb},
        {"eventMixSmallLine", &AchievementManager::mix_smallline},
        {"eventMix2RandomBomb", &AchievementManager::mix_2randombomb},
        {"eventMix2ColorBomb", &AchievementManager::mix_2colorbomb},
        {"eventMixRandomOther", &AchievementManager::mix_randomOther},
        {"eventMixColorOther", &AchievementManager::mix_colorOther},
        {"eventDestroyIceBomb", &AchievementManager::destroy_icebomb},
        {"eventDestroyBlockMovable", &AchievementManager::destroy_blockmovable},
        {"eventCrackIce", &AchievementManager::crack_ice},
        {"eventCrackSpiderWeb", &AchievementManager::crack_spiderweb},
        {"eventBottomBlockMovable", &AchievementManager::bottom_blockmovable},
    }};

} // namespace km
