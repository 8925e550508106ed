/*
 * Checks when the achievement manager marks an achievement as earned, what progress bar it shows,
 * and how its state survives storage. Make builds a manager whose profile facts come from the
 * fixture's stage and stars; a test then changes counters or reports a moment of play, and Earned
 * reads the result back as a set of ids. Construction loads whatever text is in storage, so the
 * storage tests plant or save a text before they build the next manager. The last test uses the
 * shared instance instead, because that is the one the event bus feeds.
 */
#include "progress/achievement_manager.h"

#include "foundation/log_capture.h"
#include "foundation/tq_event_manager.h"
#include "foundation/tq_storage.h"
#include "progress/progress_fixture.h"

#include <gtest/gtest.h>

#include <set>

namespace km {
namespace {

class AchievementTest : public test::ProgressFixture {
protected:
    void SetUp() override {
        ProgressFixture::SetUp();
        // The localizer is static and would outlive a test that installs one, so it is cleared on
        // both sides of each test.
        AchievementManager::SetLocalizer(nullptr);
    }
    void TearDown() override {
        AchievementManager::SetLocalizer(nullptr);
        ProgressFixture::TearDown();
    }
    // A manager reading the stage and stars given here.
    std::unique_ptr<AchievementManager> Make() {
        auto manager = std::make_unique<AchievementManager>();
        // The lambda captures the fixture rather than copies of the numbers, so a test may change
        // stage or stars after Make and the same manager sees the new values. The manager must
        // therefore not outlive the fixture.
        manager->profileFacts = [this] { return AchievementManager::ProfileFacts{stage, stars}; };
        return manager;
    }
    // Collects ids from 0 up to AC_TOTAL - 1. Comparing the whole set also catches an achievement
    // that was earned by mistake, which a check of single ids would miss.
    std::set<int> Earned(const AchievementManager& manager) const {
        std::set<int> ids;
        for (int id = 0; id < AC_TOTAL; ++id) {
            if (manager.IsAchievementAcquired(id)) {
                ids.insert(id);
            }
        }
        return ids;
    }
    int stage = 1;
    int stars = 0;
};

// Each case gets a fresh manager at one below its target, then one more count. Several ids share a
// counter: at 49999 small bombs id 8 is still open while id 7, with its target of 5000, is long
// past, so only the case's own id is examined.
TEST_F(AchievementTest, CountersEarnAtTheirThresholdsAndShowProgressBelow) {
    struct Case {
        int id;
        // A pointer to member lets one loop drive each counter; it works because the counters are
        // plain int fields.
        int AchievementManager::*counter;
        int target;
    };
    using M = AchievementManager;
    const Case cases[] = {
        {7, &M::blast_smallbomb, 5000},
        {8, &M::blast_smallbomb, 50000},
        {9, &M::blast_smallbomb, 500000},
        {10, &M::blast_linebomb, 2000},
        {11, &M::blast_linebomb, 20000},
        {12, &M::blast_linebomb, 200000},
        {13, &M::blast_colorbomb, 1000},
        {14, &M::blast_colorbomb, 10000},
        {15, &M::blast_colorbomb, 50000},
        {16, &M::blast_randombomb, 2000},
        {17, &M::blast_randombomb, 20000},
        {18, &M::blast_randombomb, 200000},
        {19, &M::blast_colordestroyer, 1999},
        {20, &M::blast_colordestroyer, 19999},
        {21, &M::blast_colordestroyer, 99999},
        {22, &M::blast_blockcake, 2000},
        {23, &M::blast_blockcake, 5000},
        {24, &M::mix_2smallbomb, 1000},
        {25, &M::mix_2smallbomb, 3000},
        {26, &M::mix_2linebomb, 3000},
        {27, &M::mix_2linebomb, 9000},
        {28, &M::mix_smallline, 8000},
        {29, &M::mix_2randombomb, 1234},
        {30, &M::mix_2colorbomb, 99},
        {31, &M::mix_randomOther, 12345},
        {32, &M::mix_colorOther, 1111},
        {33, &M::destroy_icebomb, 88},
        {34, &M::destroy_icebomb, 888},
        {35, &M::destroy_icebomb, 8888},
        {36, &M::destroy_blockmovable, 666},
        {37, &M::destroy_blockmovable, 6666},
        {38, &M::destroy_blockmovable, 66666},
        {39, &M::crack_ice, 10000},
        {40, &M::crack_ice, 60000},
        {41, &M::crack_spiderweb, 50000},
        {42, &M::crack_spiderweb, 100000},
        {54, &M::bottom_blockmovable, 5000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(AchievementManager::Name(c.id));
        auto manager = Make();
        (*manager).*c.counter = c.target - 1;
        manager->UnlockNewAchievements();
        EXPECT_FALSE(manager->IsAchievementAcquired(c.id));
        // The bar is the plain ratio, capped at 0.9999. For a target of 5000 it is 4999 / 5000 =
        // 0.9998, but for 50000 the ratio 0.99998 is cut to 0.9999.
        EXPECT_FLOAT_EQ(manager->GetAchievementProgress(c.id),
                        std::min(0.9999f, static_cast<float>(c.target - 1) / static_cast<float>(c.target)));
        // Brings the counter to exactly the target, so the threshold is inclusive. The check that
        // follows goes through the single-id call, where the one before went through the call for
        // all ids.
        ++((*manager).*c.counter);
        manager->UnlockNewAchievement(c.id);
        EXPECT_TRUE(manager->IsAchievementAcquired(c.id));
        EXPECT_FLOAT_EQ(manager->GetAchievementProgress(c.id), 0.9999f) << "a bar never shows 100 %";
    }
}

TEST_F(AchievementTest, StageStarAndFriendChecksWithTheirProgress) {
    auto manager = Make();
    manager->UnlockNewAchievements();
    EXPECT_TRUE(Earned(*manager).empty()) << "a fresh profile has earned nothing";
    EXPECT_FLOAT_EQ(manager->GetAchievementProgress(0), 0.0f);
    // At stage 1 the bar for id 1 is already 1/50, while the bar for id 0 is still empty.
    EXPECT_FLOAT_EQ(manager->GetAchievementProgress(1), 1.0f / 50.0f);

    stage = 50;
    stars = 999;
    manager->socialFriendCount = 2;
    manager->UnlockNewAchievements();
    EXPECT_EQ(Earned(*manager), (std::set<int>{0}));
    // Stage 50 gives 50/50, cut to the cap, yet id 1 is absent from the earned set above. It joins
    // in the next step at stage 51, so a full bar does not mean the achievement is earned.
    EXPECT_FLOAT_EQ(manager->GetAchievementProgress(1), 0.9999f);
    // 999 stars give 0.999, which lies below the cap and is therefore the real ratio.
    EXPECT_FLOAT_EQ(manager->GetAchievementProgress(43), 0.999f);
    EXPECT_FLOAT_EQ(manager->GetAchievementProgress(48), 0.9999f);
    EXPECT_FLOAT_EQ(manager->GetAchievementProgress(49), 0.4f);

    stage = 51;
    stars = 10000;
    manager->socialFriendCount = 3;
    manager->UnlockNewAchievements();
    // The sets grow from step to step on the same manager: id 0 from the previous step stays
    // earned.
    EXPECT_EQ(Earned(*manager), (std::set<int>{0, 1, 43, 44, 48}));

    // Ids earned only at moments of play have no bar, nor do ids past the last measured one.
    manager->totalGameTime = 180000;
    // 180000 s is half of the 360000 s (100 hours) that earn id 50.
    EXPECT_FLOAT_EQ(manager->GetAchievementProgress(50), 0.5f);
    for (int id : {4, 46, 52, 55, 58, 61, 62, -1}) {
        EXPECT_FLOAT_EQ(manager->GetAchievementProgress(id), 0.0f) << id;
    }
    manager->UnlockNewAchievements();
    EXPECT_FALSE(manager->IsAchievementAcquired(50)) << "play time is earned at the end of a room only";
}

// Each case reports events to a fresh manager and compares the complete set of earned ids.
// Neighbouring cases change the stage or the reported value, so that the limits show from both
// sides.
TEST_F(AchievementTest, MomentsOfPlayEarnWhenTheirStageIsReached) {
    struct Case {
        const char* what;
        int stage;
        std::function<void(AchievementManager&)> events;
        std::set<int> earned;
    };
    // Room times have upper limits: at stage 40, 150 s earns 4, 5 and 6, 301 s earns 4 alone and
    // 421 s earns nothing. The stage gates apply separately, as 39 instead of 40 loses id 6.
    // Scores work the other way round, with 60000 earning 47 on top of 46 once the stage is 15.
    const Case cases[] = {
        {"150 s room at stage 40", 40, [](auto& m) { m.SetFinishRoomTime(150.7f); }, {4, 5, 6}},
        {"150 s room at stage 39", 39, [](auto& m) { m.SetFinishRoomTime(150); }, {4, 5}},
        {"150 s room at stage 1", 1, [](auto& m) { m.SetFinishRoomTime(150); }, {}},
        {"301 s room at stage 40", 40, [](auto& m) { m.SetFinishRoomTime(301); }, {4}},
        {"421 s room", 40, [](auto& m) { m.SetFinishRoomTime(421); }, {}},
        {"score 60000 at stage 15", 15, [](auto& m) { m.SetFinishRoomScore(60000); }, {46, 47}},
        {"score 25000 at stage 15", 15, [](auto& m) { m.SetFinishRoomScore(25000); }, {46}},
        {"score 60000 at stage 12", 12, [](auto& m) { m.SetFinishRoomScore(60000); }, {46}},
        {"100 hours",
         1,
         [](auto& m) {
             // The total is planted directly, since play time is judged when a room ends; the call
             // below supplies that moment.
             m.totalGameTime = 360000;
             m.SetFinishRoomTime(600);
         },
         {50}},
        {"5000 hours",
         1,
         [](auto& m) {
             m.totalGameTime = 18000000;
             m.SetFinishRoomTime(1000);
         },
         {50, 51}},
        {"stage in 10 hours",
         25,
         [](auto& m) {
             // A total above zero before the start gives the stage a start time other than 0 to be
             // measured from. The stage itself then takes 36000 s, which is 10 hours.
             m.totalGameTime = 1000;
             m.RecordLevelStartTime();
             m.SetFinishRoomTime(36000);
             m.RecordLevelCompleteTime({}, {}, 0, -1);
         },
         {60, 61}},
        {"stage in 20 hours",
         25,
         [](auto& m) {
             m.RecordLevelStartTime();
             // 72000 s is 20 hours: too long for id 60 but still good for 61. At 108000 s, 30
             // hours, the next case loses both.
             m.SetFinishRoomTime(72000);
             m.RecordLevelCompleteTime({}, {}, 0, -1);
         },
         {61}},
        {"stage in 30 hours",
         25,
         [](auto& m) {
             m.RecordLevelStartTime();
             m.SetFinishRoomTime(108000);
             m.RecordLevelCompleteTime({}, {}, 0, -1);
         },
         {}},
        {"three stars everywhere, only the main path played",
         21,
         [](auto& m) {
             m.totalGameTime = 100000;
             m.RecordLevelStartTime();
             // Advancing the total by hand makes the stage last 100000 s, about 27.8 hours, longer
             // than the 20 hours that still earn id 61 above. The set below can then hold just the
             // star and path ids.
             m.totalGameTime += 100000;
             m.RecordLevelCompleteTime({5, 5, 0, 9}, {3, 3, 3, 3}, 4, 3);
         },
         {55, 56}},
        {"a dead end played and a room at 2 stars",
         21,
         [](auto& m) {
             m.RecordLevelStartTime();
             m.totalGameTime += 100000;
             // Compared with the case before, the entry at index 2 is now 4 instead of 0, and one
             // star value drops to 2. Neither 55 nor 56 is left.
             m.RecordLevelCompleteTime({5, 5, 4, 9}, {3, 2, 3, 3}, 4, 3);
         },
         {}},
        {"chains and coins by hand",
         28,
         [](auto& m) {
             for (int id : {52, 53, 57, 58, 59}) {
                 m.UnlockNewAchievementManually(id);
             }
         },
         {52, 53, 57, 58, 59}},
        {"manual ids below their stage",
         4,
         [](auto& m) {
             // The same five ids as above, now gated by stage 4, which leaves 52. The ids 99 and
             // -3 check that numbers without an achievement are tolerated.
             for (int id : {52, 53, 57, 58, 59, 99, -3}) {
                 m.UnlockNewAchievementManually(id);
             }
         },
         {52}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The stage has to be set before the events run, because the manager reads it through the
        // fixture while it handles them.
        stage = c.stage;
        auto manager = Make();
        c.events(*manager);
        EXPECT_EQ(Earned(*manager), c.earned);
    }
}

TEST_F(AchievementTest, TheStoredTextRoundTripsAndAShortTextKeepsTheCounters) {
    auto manager = Make();
    manager->blast_smallbomb = 4999;
    manager->levelStartTime = 77;
    manager->totalGameTime = 1234;
    manager->achievementUnlocked[3] = true;
    manager->achievementUnlocked[61] = true;
    manager->Save();
    const std::string text = TQStorage::GetString(AchievementManager::kAchievementUnlocked);
    EXPECT_TRUE(text.starts_with("False,False,False,True,False,"));
    // The text closes with the total game time and then the level start time, in that order.
    EXPECT_TRUE(text.ends_with(",1234,77,"));
    // Each value is followed by a comma: 100 flags and 20 numbers, made up of 18 counters and the
    // two times.
    EXPECT_EQ(std::count(text.begin(), text.end(), ','), 120);
    EXPECT_FALSE(manager->IsDirty());
    manager->crack_ice = 1;
    // The counter is a plain field assigned from outside, so no setter can note the change; the
    // dirty state has to come from comparing values. This 1 is not saved, and the text loaded
    // after the restart must not contain it.
    EXPECT_TRUE(manager->IsDirty());
    Restart();

    auto loaded = Make();
    EXPECT_EQ(loaded->AchievementInfoText(), text);
    EXPECT_EQ(loaded->blast_smallbomb, 4999);
    EXPECT_EQ(Earned(*loaded), (std::set<int>{3, 61}));

    // 100 flags only (any letter case): the flags change, the counters stay.
    std::string flags;
    for (int id = 0; id < AchievementManager::kMaxAchievement; ++id) {
        flags += id == 7 ? "TRUE," : "false,";
    }
    // Accepting the flags also writes them to storage exactly as given, upper-case TRUE included,
    // as the last check of this test shows.
    ASSERT_TRUE(loaded->SetCurrentAchievementInfo(flags));
    EXPECT_EQ(Earned(*loaded), (std::set<int>{7}));
    EXPECT_EQ(loaded->blast_smallbomb, 4999);
    EXPECT_EQ(loaded->totalGameTime, 1234);
    EXPECT_EQ(TQStorage::GetString(AchievementManager::kAchievementUnlocked), flags);
}

TEST_F(AchievementTest, AStoredTextThatDoesNotParseIsKeptAsideAndChangesNothing) {
    auto good = Make();
    // Plants a 12 that the third bad text can find and turn into -12.
    good->blast_linebomb = 12;
    good->achievementUnlocked[5] = true;
    const std::string valid = good->AchievementInfoText();
    // In order: a word that is no flag, a number replaced by a letter, a negative counter, and a
    // last value of 99999999999, which does not fit a 32-bit int.
    const std::string bad[] = {
        "True,Maybe,False,",
        valid.substr(0, valid.size() - 4) + "x,", // a counter that is not a number
        std::string(valid).replace(valid.find(",12,"), 4, ",-12,"),
        valid.substr(0, valid.rfind(',', valid.size() - 2)) + ",99999999999,",
    };
    for (const std::string& text : bad) {
        SCOPED_TRACE(text.substr(0, 40));
        test::LogCapture log;
        auto manager = Make();
        manager->blast_linebomb = 3;
        // Rejection is all or nothing: the 3 set above must survive, although parts of the text
        // are readable.
        EXPECT_FALSE(manager->SetCurrentAchievementInfo(text));
        EXPECT_EQ(manager->blast_linebomb, 3);
        EXPECT_FALSE(AchievementManager::Parse(text).has_value());

        // Written straight to storage, so that the next manager meets the bad text while loading.
        // It starts from defaults, and the text is preserved under a second key.
        TQStorage::SetString(AchievementManager::kAchievementUnlocked, text);
        auto reloaded = Make();
        EXPECT_TRUE(Earned(*reloaded).empty());
        EXPECT_EQ(reloaded->blast_linebomb, 0);
        EXPECT_EQ(TQStorage::GetString(AchievementManager::kAchievementSetAside), text);
        EXPECT_TRUE(log.Contains("does not parse"));
    }
}

TEST_F(AchievementTest, DescriptionsAndTheNewestEarnedAchievement) {
    // Echoing the key makes the lookup visible in the result. The %1 in the locked text is where
    // the required stage goes.
    AchievementManager::SetLocalizer([](std::string_view key) {
        return key == "ACUnlockedAtFloor" ? std::string("Opens at floor %1") : "text of " + std::string(key);
    });
    stage = 30;
    auto manager = Make();
    // Stage 30 is below the 40 that id 6 needs, so the locked text replaces the description. Id 5
    // is open and shows its own text, whose key number is the id plus one.
    EXPECT_EQ(manager->GetAchievementDescription(6), "Opens at floor 40");
    EXPECT_EQ(manager->GetAchievementDescription(5), "text of ACDesc6");
    EXPECT_EQ(manager->GetAchievementDescription(62), "");
    EXPECT_TRUE(manager->IsAchievementUnlocked(5));
    EXPECT_FALSE(manager->IsAchievementUnlocked(6));
    EXPECT_EQ(manager->achivement[6][1], "40");
    EXPECT_EQ(manager->achivement[7][1], "");

    manager->UnlockNewAchievements();
    manager->achievementUnlocked[2] = true;
    // Records what is earned so far as the baseline for the two questions below. Id 2 was set
    // before this call, so it does not count as new.
    manager->MarkAchievementUnlockedForLevelStart();
    EXPECT_EQ(manager->achievementUnlockedForLevelStart, 2);
    EXPECT_FALSE(manager->IsNewAchievementUnlocked());
    EXPECT_EQ(manager->GetNewAchievementUnlockedIdx(), -1);
    manager->mix_2colorbomb = 99;
    // 99 mixes meet the target of id 30, and a score of 30000 is above the 25000 that earns id 46
    // at stage 15. More than one achievement is new, and the lowest id is reported.
    manager->SetFinishRoomScore(30000);
    EXPECT_TRUE(manager->IsNewAchievementUnlocked());
    EXPECT_EQ(manager->GetNewAchievementUnlockedIdx(), 30) << "the lowest id earned in the room";
}

TEST_F(AchievementTest, GameEventsOnTheBusFeedTheCountersAndTheChainFeats) {
    AchievementManager& manager = AchievementManager::Instance();
    // Captures nothing, unlike the lambda in Make, so the shared instance keeps no pointer to the
    // test object.
    manager.profileFacts = [] { return AchievementManager::ProfileFacts{28, 0}; };
    for (const auto& [event, counter] : kAchievementCounterEvents) {
        SCOPED_TRACE(event);
        // Measuring against the previous value keeps the check right even if an earlier event in
        // the table has already raised the same counter.
        const int before = manager.*counter;
        TQEventManager::TriggerEvent(event);
        TQEventManager::TriggerEvent(event);
        EXPECT_EQ(manager.*counter, before + 2);
    }
    // Still 2 after the whole table has run, so no other event there touches this counter.
    EXPECT_EQ(manager.blast_smallbomb, 2);
    EXPECT_EQ(manager.totalGameTime, 0);
    TQEventManager::TriggerEvent(AchievementManager::kEventChains30);
    EXPECT_TRUE(manager.IsAchievementAcquired(AC_ACHIEVE_30_CHAINS_BONUS));
    EXPECT_FALSE(manager.IsAchievementAcquired(AC_ACHIEVE_50_CHAINS_BONUS));

    // A new run's manager is fed, and only once per event.
    Open();
    // The new instance needs its facts set again. Stage 1 is chosen to block the chain feat below.
    AchievementManager::Instance().profileFacts = [] { return AchievementManager::ProfileFacts{1, 0}; };
    TQEventManager::TriggerEvent("eventCrackIce");
    EXPECT_EQ(AchievementManager::Instance().crack_ice, 1);
    TQEventManager::TriggerEvent(AchievementManager::kEventChains50);
    EXPECT_FALSE(AchievementManager::Instance().IsAchievementAcquired(AC_ACHIEVE_50_CHAINS_BONUS))
        << "below its stage";
}

} // namespace
} // namespace km
