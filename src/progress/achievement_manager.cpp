/*
 * Decides when achievements are earned and keeps the flags and counters behind them in one
 * comma-separated stored text. Bus events raise counters in memory, and UnlockNewAchievements
 * later compares them, the stage, the stars and the friend count with the rule table. Feats of a
 * single moment go through UnlockNewAchievementManually, which also asks for a minimum stage. A
 * level's bookkeeping starts with the play-time mark and the flag snapshot; room times must be
 * added before the level-complete check reads the total. Changes reach storage through Save, so a
 * caller that earns or counts something has to save afterwards.
 */
#include "progress/achievement_manager.h"

#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/text_split.h"
#include "foundation/tq_event_manager.h"
#include "foundation/tq_storage.h"
#include "progress/maze_manager.h"
#include "progress/player.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <memory>
#include <utility>

namespace km {

namespace {

// What an achievement measures. COUNTER uses the counter at `counter` in stored order.
enum class Measure { NONE, STAGE, COUNTER, STARS, FRIENDS, GAME_TIME };

// One row per achievement id. The automatic check reads measure, counter, target and above; the
// progress display reads measure, counter and divisor, and falls back to target when divisor is 0.
struct Rule {
    const char* name;
    Measure measure;
    int counter;      // COUNTER only: index in stored order
    long long target; // the automatic check's threshold
    bool above;       // true: earned when the value is above the target, else at or above it
    double divisor;   // progress = value / divisor (0: no measurable progress)
    int prerequisite; // stage, 0 for none
    bool manual;      // earned at a moment of play, not by the automatic check
};

// Counter indices in stored order.
enum Counter {
    // These values index the array returned by Counters(), so both orders must change together.
    // The last two slots there, 18 and 19, hold play times and have no name here because no
    // COUNTER rule uses them.
    SMALLBOMB = 0,
    LINEBOMB = 1,
    COLORBOMB = 2,
    RANDOMBOMB = 3,
    COLORDESTROYER = 4,
    BLOCKCAKE = 5,
    MIX_2SMALL = 6,
    MIX_2LINE = 7,
    MIX_SMALLLINE = 8,
    MIX_2RANDOM = 9,
    MIX_2COLOR = 10,
    MIX_RANDOMOTHER = 11,
    MIX_COLOROTHER = 12,
    ICEBOMB = 13,
    BLOCKMOVABLE = 14,
    CRACK_ICE = 15,
    CRACK_WEB = 16,
    BOTTOM_BLOCKMOVABLE = 17,
};

// Builds an automatic row that is earned at the target itself, not only above it. The target
// doubles as the divisor, so 2500 of 5000 shows as 0.5.
constexpr Rule Check(const char* name, Measure measure, int counter, long long target, int prerequisite = 0) {
    return {name, measure, counter, target, false, static_cast<double>(target), prerequisite, false};
}
// Builds a row that the automatic check skips. A measure and divisor given here serve the progress
// display alone: 360000 is 100 hours in seconds.
constexpr Rule Moment(const char* name, int prerequisite, Measure measure = Measure::NONE,
                      double divisor = 0) {
    return {name, measure, 0, 0, false, divisor, prerequisite, true};
}

// Indexed directly by achievement id, so the rows must stay in the order of the AC_ constants. A
// missing row would still compile, leaving a zeroed rule whose null name breaks Name(). Rows with
// above set need one more than the target: the 50th level counts as complete once the current
// stage is 51.
constexpr std::array<Rule, AC_TOTAL> kRules = {{
    // The first stage's progress is all or nothing; the others count stages.
    {"AC_COMPLETE_THE_1ST_LEVEL", Measure::STAGE, 0, 1, true, 0, 0, false},
    {"AC_COMPLETE_THE_50TH_LEVEL", Measure::STAGE, 0, 50, true, 50, 20, false},
    {"AC_COMPLETE_THE_200TH_LEVEL", Measure::STAGE, 0, 200, true, 200, 50, false},
    {"AC_COMPLETE_THE_500TH_LEVEL", Measure::STAGE, 0, 500, true, 500, 200, false},
    Moment("AC_UNLOCK_A_ROOM_UNDER_7_MINS", 2),
    Moment("AC_UNLOCK_A_ROOM_UNDER_5_MINS", 6),
    Moment("AC_UNLOCK_A_ROOM_UNDER_3_MINS", 40),
    Check("AC_BLOW_UP_5000_MINI_BOMBS", Measure::COUNTER, SMALLBOMB, 5000),
    Check("AC_BLOW_UP_50000_MINI_BOMBS", Measure::COUNTER, SMALLBOMB, 50000),
    Check("AC_BLOW_UP_500000_MINI_BOMBS", Measure::COUNTER, SMALLBOMB, 500000),
    Check("AC_BLOW_UP_2000_DIRECTIONAL_BOMBS", Measure::COUNTER, LINEBOMB, 2000),
    Check("AC_BLOW_UP_20000_DIRECTIONAL_BOMBS", Measure::COUNTER, LINEBOMB, 20000),
    Check("AC_BLOW_UP_200000_DIRECTIONAL_BOMBS", Measure::COUNTER, LINEBOMB, 200000),
    Check("AC_BLOW_UP_1000_LAVA_BOMBS", Measure::COUNTER, COLORBOMB, 1000),
    Check("AC_BLOW_UP_10000_LAVA_BOMBS", Measure::COUNTER, COLORBOMB, 10000),
    Check("AC_BLOW_UP_50000_LAVA_BOMBS", Measure::COUNTER, COLORBOMB, 50000),
    Check("AC_BLOW_UP_2000_SEEKER_BOMBS", Measure::COUNTER, RANDOMBOMB, 2000),
    Check("AC_BLOW_UP_20000_SEEKER_BOMBS", Measure::COUNTER, RANDOMBOMB, 20000),
    Check("AC_BLOW_UP_200000_SEEKER_BOMBS", Measure::COUNTER, RANDOMBOMB, 200000),
    Check("AC_BLAST_1999_TILES_WITH_EYE_OF_HORUS", Measure::COUNTER, COLORDESTROYER, 1999),
    Check("AC_BLAST_19999_TILES_WITH_EYE_OF_HORUS", Measure::COUNTER, COLORDESTROYER, 19999),
    Check("AC_BLAST_99999_TILES_WITH_EYE_OF_HORUS", Measure::COUNTER, COLORDESTROYER, 99999),
    Check("AC_DESTRUCT_2000_CLOCKWORKS", Measure::COUNTER, BLOCKCAKE, 2000),
    Check("AC_DESTRUCT_5000_CLOCKWORKS", Measure::COUNTER, BLOCKCAKE, 5000),
    Check("AC_MIX_2_MINI_BOMBS_1000_TIMES", Measure::COUNTER, MIX_2SMALL, 1000),
    Check("AC_MIX_2_MINI_BOMBS_3000_TIMES", Measure::COUNTER, MIX_2SMALL, 3000),
    Check("AC_MIX_2_DIRECTIONAL_BOMBS_3000_TIMES", Measure::COUNTER, MIX_2LINE, 3000),
    Check("AC_MIX_2_DIRECTIONAL_BOMBS_9000_TIMES", Measure::COUNTER, MIX_2LINE, 9000),
    Check("AC_MIX_DIRECTIONAL_WITH_MINI_BOMBS_8000_TIMES", Measure::COUNTER, MIX_SMALLLINE, 8000),
    Check("AC_MIX_2_SEEKER_BOMBS_1234_TIMES", Measure::COUNTER, MIX_2RANDOM, 1234),
    Check("AC_MIX_2_LAVA_BOMBS_99_TIMES", Measure::COUNTER, MIX_2COLOR, 99),
    Check("AC_MIX_SEEKER_BOMBS_WITH_OTHERS_12345_TIMES", Measure::COUNTER, MIX_RANDOMOTHER, 12345),
    Check("AC_MIX_LAVA_BOMBS_WITH_OTHERS_1111_TIMES", Measure::COUNTER, MIX_COLOROTHER, 1111),
    Check("AC_DESTROY_88_FROSTING_CRYSTALS", Measure::COUNTER, ICEBOMB, 88),
    Check("AC_DESTROY_888_FROSTING_CRYSTALS", Measure::COUNTER, ICEBOMB, 888),
    Check("AC_DESTROY_8888_FROSTING_CRYSTALS", Measure::COUNTER, ICEBOMB, 8888),
    Check("AC_DESTROY_666_RUNE_STONES", Measure::COUNTER, BLOCKMOVABLE, 666),
    Check("AC_DESTROY_6666_RUNE_STONES", Measure::COUNTER, BLOCKMOVABLE, 6666),
    Check("AC_DESTROY_66666_RUNE_STONES", Measure::COUNTER, BLOCKMOVABLE, 66666),
    Check("AC_CRACK_10000_ICE_CUBES", Measure::COUNTER, CRACK_ICE, 10000),
    Check("AC_CRACK_60000_ICE_CUBES", Measure::COUNTER, CRACK_ICE, 60000),
    Check("AC_REMOVE_50000_SPIDER_WEB", Measure::COUNTER, CRACK_WEB, 50000),
    Check("AC_REMOVE_100000_SPIDER_WEB", Measure::COUNTER, CRACK_WEB, 100000),
    Check("AC_OBTAIN_1000_STARS", Measure::STARS, 0, 1000),
    Check("AC_OBTAIN_10000_STARS", Measure::STARS, 0, 10000),
    Check("AC_OBTAIN_100000_STARS", Measure::STARS, 0, 100000),
    Moment("AC_OBTAIN_25K_SCORE_IN_ONE_ROOM", 10),
    Moment("AC_OBTAIN_50K_SCORE_IN_ONE_ROOM", 15),
    {"AC_HAS_2_FRIENDS_ON_FACEBOOK", Measure::FRIENDS, 0, 2, true, 2, 0, false},
    {"AC_HAS_5_FRIENDS_ON_FACEBOOK", Measure::FRIENDS, 0, 5, true, 5, 0, false},
    Moment("AC_SPEND_100_HOURS_ON_THIS_GAME", 0, Measure::GAME_TIME, 360000),
    Moment("AC_SPEND_5000_HOURS_ON_THIS_GAME", 0, Measure::GAME_TIME, 18000000),
    Moment("AC_MISSING_FIVE_COINS_IN_ONE_ROOM", 3),
    Moment("AC_DO_NOT_HIT_ANY_SPIDER", 12),
    Check("AC_DROP_5000_RUNE_STONES_TO_BOTTOM", Measure::COUNTER, BOTTOM_BLOCKMOVABLE, 5000),
    Moment("AC_NOT_MOVING_INTO_A_DEAD_END", 20),
    Moment("AC_OBTAIN_3_STARS_IN_ALL_ROOMS_ON_ONE_LEVEL", 21),
    Moment("AC_DESTROY_ALL_FROSTING_CRYSTALS_BEFORE_THEY_MELT_DOWN", 5),
    Moment("AC_ACHIEVE_30_CHAINS_BONUS", 8),
    Moment("AC_ACHIEVE_50_CHAINS_BONUS", 28),
    Moment("AC_COMPLETE_A_LEVEL_WITHIN_12_HOURS", 25),
    Moment("AC_COMPLETE_A_LEVEL_WITHIN_24_HOURS", 10),
}};

// Progress is shown for the ids up to the last one with a measurable goal.
constexpr int kLastProgressId = AC_DROP_5000_RUNE_STONES_TO_BOTTOM;

// Guards the rule and text tables, which have AC_TOTAL entries. The flag arrays are longer, with
// kMaxAchievement slots, so a valid flag index is not always a valid id.
bool ValidId(int id) {
    return id >= 0 && id < AC_TOTAL;
}

// A function-local static exists from its first use, so a localizer can be installed before any
// manager is built, whose constructor already looks texts up.
std::function<std::string(std::string_view)>& Localizer() {
    static std::function<std::string(std::string_view)> localizer;
    return localizer;
}

// With no localizer installed the key comes back unchanged, so descriptions are never blank for
// that reason.
std::string Localize(std::string_view key) {
    const auto& localizer = Localizer();
    return localizer ? localizer(key) : std::string(key);
}

// Takes a copy so it can lower the case in place. Nothing is trimmed: a flag with a space around
// it, or an empty part, yields no value and makes Parse fail.
std::optional<bool> ParseFlag(std::string text) {
    // Going through unsigned char matters because std::tolower is undefined for negative values,
    // which plain char can hold for non-ASCII bytes.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (text == "true") {
        return true;
    }
    if (text == "false") {
        return false;
    }
    return std::nullopt;
}

// Holds the current manager. Resetting the slot is enough to start over, since the next Instance()
// call builds a new manager that reads storage again.
std::unique_ptr<AchievementManager>& InstanceSlot() {
    static std::unique_ptr<AchievementManager> instance;
    return instance;
}

} // namespace

namespace {

// One plain function is generated per table row, so a listener needs no captured state. It looks
// the manager up on every event and therefore never holds a pointer to one that was reset. Only
// the counter changes here; no achievement is checked and nothing is saved.
template <std::size_t index> void CountEvent() {
    // A counter at its maximum stays there rather than wrap.
    int& counter = AchievementManager::Instance().*kAchievementCounterEvents[index].second;
    if (counter < std::numeric_limits<int>::max()) {
        ++counter;
    }
}

// The comma fold expands to one StartListening call per index, pairing each event name with the
// CountEvent made for the same row.
template <std::size_t... index> void ListenToCounterEvents(std::index_sequence<index...>) {
    (TQEventManager::StartListening(kAchievementCounterEvents[index].first,
                                    TQEventManager::Listener::Of(&CountEvent<index>)),
     ...);
}

// The event only reports the chain; the manual path still refuses it below the row's prerequisite
// stage, 8 here and 28 for the 50-chain feat.
void OnChains30() {
    AchievementManager::Instance().UnlockNewAchievementManually(AC_ACHIEVE_30_CHAINS_BONUS);
}

void OnChains50() {
    AchievementManager::Instance().UnlockNewAchievementManually(AC_ACHIEVE_50_CHAINS_BONUS);
}

} // namespace

// Subscription is tied to the process and creation to the slot. After a reset a new manager is
// made but the listeners are not added again; a second set would count every event twice.
AchievementManager& AchievementManager::Instance() {
    // The bus outlives every manager; the listeners reach whichever manager is current.
    static const bool listening = [] {
        ListenToCounterEvents(std::make_index_sequence<kAchievementCounterEvents.size()>());
        TQEventManager::StartListening(kEventChains30, TQEventManager::Listener::Of(&OnChains30));
        TQEventManager::StartListening(kEventChains50, TQEventManager::Listener::Of(&OnChains50));
        return true;
    }();
    (void)listening;
    auto& instance = InstanceSlot();
    if (!instance) {
        instance = std::make_unique<AchievementManager>();
        // A fresh engine (tests) starts from the stored text again, as a new run would.
        Application::AddResetListener("AchievementManager", [] { InstanceSlot().reset(); });
    }
    return *instance;
}

// Must not call Instance(), directly or through a helper: the slot is still empty while the shared
// manager is being built, so the call would start building another one.
AchievementManager::AchievementManager() {
    InitAchievementManager();
    ReadLocalizedString();
}

// Affects later look-ups only. Descriptions already copied into achivement keep their old text
// until ReadLocalizedString runs again.
void AchievementManager::SetLocalizer(std::function<std::string(std::string_view)> localizer) {
    Localizer() = std::move(localizer);
}

// This order is the storage format as well as the meaning of the Counter indices. Moving an entry
// would make existing stored texts load into the wrong counters.
std::array<int*, AchievementManager::kCounterCount> AchievementManager::Counters() {
    return {&blast_smallbomb,      &blast_linebomb,      &blast_colorbomb,      &blast_randombomb,
            &blast_colordestroyer, &blast_blockcake,     &mix_2smallbomb,       &mix_2linebomb,
            &mix_smallline,        &mix_2randombomb,     &mix_2colorbomb,       &mix_randomOther,
            &mix_colorOther,       &destroy_icebomb,     &destroy_blockmovable, &crack_ice,
            &crack_spiderweb,      &bottom_blockmovable, &totalGameTime,        &levelStartTime};
}

// The const_cast only reuses the list above so that the order is written once; callers get
// pointers to const and nothing is modified.
std::array<const int*, AchievementManager::kCounterCount> AchievementManager::Counters() const {
    auto counters = const_cast<AchievementManager*>(this)->Counters();
    std::array<const int*, kCounterCount> result{};
    std::copy(counters.begin(), counters.end(), result.begin());
    return result;
}

// An installed profileFacts wins over the player. With neither, the defaults of stage 1 and 0
// stars satisfy no stage or star rule, since even the first needs a stage above 1.
AchievementManager::ProfileFacts AchievementManager::Facts() const {
    if (profileFacts) {
        return profileFacts();
    }
    if (const Player* player = Player::ExistingInstance()) {
        return {player->currentStage, player->totalStar};
    }
    return {};
}

// Works on a local record and touches no manager state, so a failure halfway leaves nothing half
// applied. Empty text is valid and gives all flags false with no counters.
std::optional<AchievementManager::Record> AchievementManager::Parse(const std::string& text,
                                                                    std::string* error) {
    Record record;
    if (text.empty()) {
        return record;
    }
    const std::vector<std::string> parts = SplitText(text, ',');
    auto fail = [&](std::string why) -> std::optional<Record> {
        // Callers may pass no error pointer, so the reason is written only when one is given.
        if (error != nullptr) {
            *error = std::move(why);
        }
        return std::nullopt;
    };
    // Every value is followed by ",": the part after the last one is empty.
    const std::size_t values = parts.back().empty() ? parts.size() - 1 : parts.size();
    // Fewer flags than slots are accepted and the rest stay false: "True,False," has two values,
    // so ids 2 and up remain unearned. Values past the 100th are left for the counters.
    const std::size_t flagParts = std::min<std::size_t>(values, kMaxAchievement);
    for (std::size_t i = 0; i < flagParts; ++i) {
        const auto flag = ParseFlag(parts[i]);
        if (!flag) {
            return fail("part " + std::to_string(i) + " (\"" + parts[i].substr(0, 16) +
                        "\") is not True or False");
        }
        record.unlocked[i] = *flag;
    }
    // Counters are taken only as a complete set, which needs at least 100 + 20 = 120 parts. With
    // fewer, the record carries no counters; parts beyond the 120th are not read.
    if (parts.size() >= kMaxAchievement + kCounterCount) {
        std::array<int, kCounterCount> counters{};
        for (int i = 0; i < kCounterCount; ++i) {
            const std::string& part = parts[kMaxAchievement + i];
            const auto value = TQStorage::ParseInt(part);
            // Negative counts are refused, which keeps the overflow test in SetFinishRoomTime
            // valid for loaded totals.
            if (!value || *value < 0) {
                return fail("counter " + std::to_string(i) + " (\"" + part.substr(0, 16) +
                            "\") is not a whole number of 0 or more");
            }
            counters[i] = *value;
        }
        record.counters = counters;
    }
    return record;
}

// Flags are replaced as a whole, but counters keep their present values when the record has none.
// lastSavedText is left to the caller, which knows what storage holds.
void AchievementManager::Apply(const Record& record) {
    achievementUnlocked = record.unlocked;
    if (record.counters) {
        auto counters = Counters();
        for (int i = 0; i < kCounterCount; ++i) {
            *counters[i] = (*record.counters)[i];
        }
    }
}

void AchievementManager::InitAchievementManager() {
    const std::string text = TQStorage::GetString(kAchievementUnlocked);
    // Remembers the raw text even if it fails to parse, because IsDirty compares against what is
    // stored. A first run, or a text holding flags only, is therefore dirty until saved.
    lastSavedText = text;
    if (text.empty()) {
        return;
    }
    std::string error;
    const auto record = Parse(text, &error);
    if (!record) {
        // Kept aside so nothing is lost; the flags and counters stay as they are.
        TQStorage::SetString(kAchievementSetAside, text);
        TQDebug::LogWarning("AchievementManager: the stored \"" + std::string(kAchievementUnlocked) +
                            "\" does not parse (" + error + "); kept aside under \"" + kAchievementSetAside +
                            "\"");
        return;
    }
    Apply(*record);
}

// The inverse of Parse. It is also the basis of IsDirty, so it must produce identical text for
// identical state.
std::string AchievementManager::AchievementInfoText() const {
    std::string text;
    // Room for the longest flag, "False," with 6 characters, and about 8 per counter: 100 * 6 + 20
    // * 8 = 760. Larger counters only cause the string to grow.
    text.reserve(kMaxAchievement * 6 + kCounterCount * 8);
    for (bool flag : achievementUnlocked) {
        text += flag ? "True," : "False,";
    }
    for (const int* counter : Counters()) {
        text += std::to_string(*counter) + ",";
    }
    return text;
}

// Remembering the same string that is written is what makes IsDirty false straight after a save.
void AchievementManager::Save() {
    lastSavedText = AchievementInfoText();
    TQStorage::SetString(kAchievementUnlocked, lastSavedText);
}

bool AchievementManager::IsDirty() const {
    return AchievementInfoText() != lastSavedText;
}

// Returns the live state, which can be newer than storage: the save happens only when nothing is
// stored, not whenever there are unsaved changes.
std::string AchievementManager::CurrentAchievementInfo() {
    if (TQStorage::GetString(kAchievementUnlocked).empty()) {
        Save();
    }
    return AchievementInfoText();
}

// Parsing comes first so that bad text changes neither memory nor storage. Good text is stored
// exactly as given, not rewritten, so lower-case flags or absent counters leave IsDirty true
// afterwards. The level-start snapshot is not refreshed.
bool AchievementManager::SetCurrentAchievementInfo(const std::string& text) {
    std::string error;
    const auto record = Parse(text, &error);
    if (!record) {
        TQDebug::LogWarning("AchievementManager: achievement info not applied: " + error);
        return false;
    }
    Apply(*record);
    TQStorage::SetString(kAchievementUnlocked, text);
    lastSavedText = text;
    return true;
}

void AchievementManager::ReadLocalizedString() {
    for (int id = 0; id < AC_TOTAL; ++id) {
        // Text keys count from 1 while ids count from 0, so id 0 reads "ACDesc1".
        achivement[id][0] = Localize("ACDesc" + std::to_string(id + 1));
        // The stage is kept as text because GetAchievementDescription inserts it into a sentence;
        // FullfillPrerequisiteLevel parses it back, and an empty string there means no
        // prerequisite.
        const int stage = kRules[id].prerequisite;
        achivement[id][1] = stage > 0 ? std::to_string(stage) : std::string();
    }
}

std::string AchievementManager::Name(int id) {
    return ValidId(id) ? kRules[id].name : std::string();
}

// False also for an id out of range, so false alone does not prove that the automatic check
// handles the id.
bool AchievementManager::IsManual(int id) {
    return ValidId(id) && kRules[id].manual;
}

int AchievementManager::PrerequisiteStage(int id) {
    return ValidId(id) ? kRules[id].prerequisite : 0;
}

// Indexes without a check: callers have already confirmed that the id is valid and not yet earned.
// The flag is set in memory only.
void AchievementManager::Earn(int id) {
    achievementUnlocked[id] = true;
    TQDebug::Log("AchievementManager: earned " + Name(id));
}

// Prerequisite stages are not consulted here. Rows that have one are stage rows whose own target
// lies beyond it, such as target 50 with prerequisite 20, so passing the target implies it.
void AchievementManager::UnlockNewAchievement(int id) {
    if (!ValidId(id) || achievementUnlocked[id]) {
        return;
    }
    const Rule& rule = kRules[id];
    if (rule.manual) {
        return;
    }
    long long value = 0;
    switch (rule.measure) {
    case Measure::STAGE:
        value = Facts().currentStage;
        break;
    case Measure::STARS:
        value = Facts().totalStar;
        break;
    case Measure::FRIENDS:
        value = socialFriendCount;
        break;
    case Measure::COUNTER:
        value = *Counters()[rule.counter];
        break;
    // Rows with these measures are all manual and have returned above; the cases keep the switch
    // complete and earn nothing.
    case Measure::GAME_TIME:
    case Measure::NONE:
        return;
    }
    // Counter rows pass at the target, so 5000 of 5000 earns. Stage and friend rows need more:
    // stage 50 against target 50 fails and 51 passes.
    if (rule.above ? value > rule.target : value >= rule.target) {
        Earn(id);
    }
}

// Can be called repeatedly, because ids already earned return at once.
void AchievementManager::UnlockNewAchievements() {
    for (int id = 0; id < AC_TOTAL; ++id) {
        UnlockNewAchievement(id);
    }
}

// ValidId has to come first, since the flag lookup indexes with the id. A feat done before its
// prerequisite stage is dropped, not remembered, and has to be achieved again later.
void AchievementManager::UnlockNewAchievementManually(int id) {
    if (ValidId(id) && !achievementUnlocked[id] && FullfillPrerequisiteLevel(id)) {
        Earn(id);
    }
}

bool AchievementManager::FullfillPrerequisiteLevel(int id) const {
    if (!ValidId(id)) {
        return false;
    }
    const std::string& text = achivement[id][1];
    if (text.empty()) {
        return true;
    }
    // A prerequisite that does not parse counts as stage 0 and so blocks nothing.
    return Facts().currentStage >= TQStorage::ParseInt(text).value_or(0);
}

// Tells whether the achievement has been earned, unlike IsAchievementUnlocked.
bool AchievementManager::IsAchievementAcquired(int id) const {
    return ValidId(id) && achievementUnlocked[id];
}

// Means the prerequisite stage is reached, so the achievement is open to be earned; it says
// nothing about having earned it.
bool AchievementManager::IsAchievementUnlocked(int id) const {
    return ValidId(id) && FullfillPrerequisiteLevel(id);
}

// Until the prerequisite stage is reached the real description is withheld, and a sentence naming
// that stage is returned in its place.
std::string AchievementManager::GetAchievementDescription(int id) const {
    if (!ValidId(id)) {
        return {};
    }
    if (FullfillPrerequisiteLevel(id)) {
        return achivement[id][0];
    }
    std::string text = Localize("ACUnlockedAtFloor");
    // Only the first placeholder is filled. A text without one, such as the bare key when no
    // localizer is set, is returned as it is.
    const auto at = text.find("%1");
    if (at != std::string::npos) {
        text.replace(at, 2, achivement[id][1]);
    }
    return text;
}

// Uses the same sources as the automatic check, plus total play time for the hour feats: 180000
// seconds of 360000 gives 0.5.
float AchievementManager::GetAchievementProgress(int id) const {
    if (!ValidId(id) || id > kLastProgressId) {
        return 0.0f;
    }
    const Rule& rule = kRules[id];
    double value = 0;
    switch (rule.measure) {
    case Measure::STAGE:
        value = Facts().currentStage;
        break;
    case Measure::STARS:
        value = Facts().totalStar;
        break;
    case Measure::FRIENDS:
        value = socialFriendCount;
        break;
    case Measure::COUNTER:
        value = *Counters()[rule.counter];
        break;
    case Measure::GAME_TIME:
        value = totalGameTime;
        break;
    case Measure::NONE:
        return 0.0f;
    }
    double progress = 0;
    // Among rows that get this far only the first-stage one has divisor 0. It jumps from 0 at
    // stage 1 to 1 at stage 2, and this branch also avoids dividing by zero.
    if (rule.divisor > 0) {
        progress = value / rule.divisor;
    } else {
        progress = value > rule.target ? 1.0 : 0.0;
    }
    // The earned flag is not consulted, so an earned achievement also returns at most 0.9999; ask
    // IsAchievementAcquired to tell a finished one.
    return std::clamp(static_cast<float>(progress), 0.0f, kMaxProgress);
}

void AchievementManager::SetFinishRoomTime(float seconds) {
    // A clock that stepped back must not take play time away.
    const int whole = seconds > 0 ? static_cast<int>(std::min(seconds, 1.0e9f)) : 0;
    // Compares with the room left below the maximum instead of adding first, because signed
    // overflow is undefined. The total then stays at the maximum rather than wrap.
    totalGameTime = whole > std::numeric_limits<int>::max() - totalGameTime ? std::numeric_limits<int>::max()
                                                                            : totalGameTime + whole;
    // The limits are tested separately since each feat has its own prerequisite stage. A room
    // finished in 170 seconds at stage 10 earns the 7 and 5 minute feats, but not the 3 minute
    // one, which needs stage 40.
    if (seconds <= kRoomUnder7Mins) {
        UnlockNewAchievementManually(AC_UNLOCK_A_ROOM_UNDER_7_MINS);
    }
    if (seconds <= kRoomUnder5Mins) {
        UnlockNewAchievementManually(AC_UNLOCK_A_ROOM_UNDER_5_MINS);
    }
    if (seconds <= kRoomUnder3Mins) {
        UnlockNewAchievementManually(AC_UNLOCK_A_ROOM_UNDER_3_MINS);
    }
    // The total already includes the room just finished. Both hour feats need one second more than
    // the round figure: the first constant is 360001 tested with >=, the second 18000000 tested
    // with >.
    if (totalGameTime >= kPlayed100Hours) {
        UnlockNewAchievementManually(AC_SPEND_100_HOURS_ON_THIS_GAME);
        if (totalGameTime > kPlayed5000Hours) {
            UnlockNewAchievementManually(AC_SPEND_5000_HOURS_ON_THIS_GAME);
        }
    }
}

// The second test is nested because 50000 implies 25000, yet both calls are made: the stages
// differ, so 50000 points at stage 12 earn only the 25K feat.
void AchievementManager::SetFinishRoomScore(int score) {
    if (score >= kRoomScore25K) {
        UnlockNewAchievementManually(AC_OBTAIN_25K_SCORE_IN_ONE_ROOM);
        if (score >= kRoomScore50K) {
            UnlockNewAchievementManually(AC_OBTAIN_50K_SCORE_IN_ONE_ROOM);
        }
    }
}

// The mark is in accumulated play seconds, not clock time, so hours away from the game do not
// count. It is one of the stored counters and survives a restart once saved.
void AchievementManager::RecordLevelStartTime() {
    levelStartTime = totalGameTime;
}

void AchievementManager::RecordLevelCompleteTime(const std::vector<int>& roomScores,
                                                 const std::vector<int>& roomStars, int rooms,
                                                 int shortestPath) {
    // The last room's time must already have gone through SetFinishRoomTime, or the level appears
    // shorter than it was.
    const int played = totalGameTime - levelStartTime;
    // A level under 12 hours also tries the 24 hour feat, whose prerequisite is stage 10 instead
    // of 25. Exactly 43200 seconds falls to the second branch, which accepts up to 86399.
    if (played < kStageWithin12Hours) {
        UnlockNewAchievementManually(AC_COMPLETE_A_LEVEL_WITHIN_12_HOURS);
        UnlockNewAchievementManually(AC_COMPLETE_A_LEVEL_WITHIN_24_HOURS);
    } else if (played <= kStageWithin24Hours) {
        UnlockNewAchievementManually(AC_COMPLETE_A_LEVEL_WITHIN_24_HOURS);
    }
    // Limits the loop to rooms that have both a score and a star entry, so a larger room count
    // cannot read past either list.
    rooms = std::min({rooms, static_cast<int>(roomScores.size()), static_cast<int>(roomStars.size())});
    // Starts false when there are no rooms, as an empty loop would otherwise pass for a perfect
    // level.
    bool allThreeStars = rooms > 0;
    int scored = 0;
    for (int room = 0; room < rooms; ++room) {
        allThreeStars = allThreeStars && roomStars[room] >= 3;
        scored += roomScores[room] > 0 ? 1 : 0;
    }
    if (allThreeStars) {
        UnlockNewAchievementManually(AC_OBTAIN_3_STARS_IN_ALL_ROOMS_ON_ONE_LEVEL);
    }
    // A score above 0 marks a room as played. With a main path of 8 rooms, 9 scored rooms mean a
    // detour and the feat is not earned.
    if (scored == shortestPath) {
        UnlockNewAchievementManually(AC_NOT_MOVING_INTO_A_DEAD_END);
    }
}

void AchievementManager::RecordLevelCompleteTime() {
    Player* player = Player::Instance();
    // The room table is read from the player's cache, so the stage has to be loaded into it first.
    // currentStage must still be the finished stage when this runs.
    player->LoadStageInfoToCache(player->currentStage);
    RecordLevelCompleteTime(
        std::vector<int>(player->cachedStageScore.begin(), player->cachedStageScore.end()),
        std::vector<int>(player->cachedStageStar.begin(), player->cachedStageStar.end()),
        MazeManager::GetTotalRooms(player->currentStage), MazeManager::Instance().mazeShortestPath);
}

// Keeps the flags as well as their count: IsNewAchievementUnlocked compares the count, while
// GetNewAchievementUnlockedIdx needs the flags to find which one changed.
void AchievementManager::MarkAchievementUnlockedForLevelStart() {
    levelStartAchievementUnlocked = achievementUnlocked;
    achievementUnlockedForLevelStart =
        static_cast<int>(std::count(achievementUnlocked.begin(), achievementUnlocked.end(), true));
}

bool AchievementManager::IsNewAchievementUnlocked() {
    // Counters raised by events have not been checked yet, so the automatic rules run before
    // counting. A yes/no question thus can change the flags.
    UnlockNewAchievements();
    const int now =
        static_cast<int>(std::count(achievementUnlocked.begin(), achievementUnlocked.end(), true));
    return now > achievementUnlockedForLevelStart;
}

// Returns the lowest id whose flag differs from the snapshot, or -1. It runs no checks itself, so
// call IsNewAchievementUnlocked first to include achievements reached through counters.
int AchievementManager::GetNewAchievementUnlockedIdx() const {
    for (int id = 0; id < kMaxAchievement; ++id) {
        if (achievementUnlocked[id] != levelStartAchievementUnlocked[id]) {
            return id;
        }
    }
    return -1;
}

} // namespace km
