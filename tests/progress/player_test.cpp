/*
 * Checks the player profile over its whole life: first start, saving and loading, booking rooms,
 * completing stages, pausing, damaged or extreme stored values, and upgrades from earlier
 * versions. Most tests plant values in the profile or in storage, trigger one action, then reopen
 * the storage and compare what a new run would see. The profile and the achievement counters are
 * shared singletons loaded from that storage, so stored input has to be planted before
 * Player::Instance() loads it, and the pointer is fetched again after Open() or Restart().
 */
#include "progress/player.h"

#include "engine/core/platform_services.h"
#include "engine/storage/app_preferences.h"
#include "engine/storage/encrypted_preferences.h"
#include "foundation/log_capture.h"
#include "foundation/tq_event_manager.h"
#include "foundation/tq_storage.h"
#include "progress/achievement_manager.h"
#include "progress/player_room_binding.h"
#include "progress/progress_fixture.h"
#include "progress/stage_room_table.h"

#include <gtest/gtest.h>

#include <limits>
#include <regex>
#include <sys/wait.h>
#include <unistd.h>

namespace km {
namespace {

class PlayerTest : public test::ProgressFixture {
protected:
    // The preference store beneath TQStorage. The tests use it to plant unencrypted keys and to
    // find the file whose raw text they inspect.
    static PreferenceStore& Plain() { return AppPreferences::Shared().Store(); }
    // Runs `body` in a child process on the same data folder, as another run of the program.
    void InChild(const std::function<void()>& body) {
        // A separate process has its own copy of the singletons, so nothing the body sets can
        // reach the parent through memory; what the parent reads afterwards came from disk.
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            Open();
            body();
            // _exit runs no destructors and no exit handlers, so the data must be written
            // explicitly first. The exit code is how a failed expectation in the child reaches the
            // parent.
            TQStorage::Save();
            ::_exit(::testing::Test::HasFailure() ? 1 : 0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // A child killed by a signal has no exit code, so WIFEXITED is checked before WEXITSTATUS
        // is given a meaning.
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child run failed";
        // Reopening makes the parent drop its earlier view of the storage and see what the child
        // wrote.
        Open();
    }
    // A table text with the given best score and stars in room 0.
    static std::string Table(int score0, int star0) {
        StageRoomTable table;
        table.score[0] = score0;
        table.star[0] = star0;
        return table.Format();
    }
};

TEST_F(PlayerTest, AFreshInstallHasANewIdentityAndTheDefaultSettings) {
    Player* player = Player::Instance();
    // The id is TQ, twelve digits and a number from 1000 to 9999, 18 characters in all.
    EXPECT_TRUE(std::regex_match(player->tqPlayerId, std::regex("TQ[0-9]{12}[1-9][0-9]{3}")))
        << player->tqPlayerId;
    // The default name takes six characters from index 10: the last four of the twelve digits and
    // the first two of the final number. TQ1234567890124567 would give Player901245.
    EXPECT_EQ(player->tqPlayerName, "Player" + player->tqPlayerId.substr(10, 6));
    EXPECT_EQ(player->currentStage, 1);
    EXPECT_EQ(player->totalScore, 0);
    EXPECT_FLOAT_EQ(player->musicVolume(), 0.5f);
    EXPECT_FLOAT_EQ(player->sfxVolume(), 1.0f);
    EXPECT_EQ(player->CalculateFPS(), 50);
    EXPECT_EQ(player->hintDuration(), 5);
    EXPECT_TRUE(player->GDPRUploadData);
    EXPECT_FALSE(player->PrivacyPolicyAccepted);
    EXPECT_EQ(player->CurrentStageLevelInfo(), StageRoomTable::Empty());
    EXPECT_EQ(TQStorage::GetString(Player::kAppVersion), PlatformServices::Version());

    // An interval below 0.1 gives a duration of 0. From 0.1 up the duration falls as the interval
    // grows, from 31 to 5 seconds, and values above 1.0 are treated like 1.0.
    const std::pair<float, int> hints[] = {{0.05f, 0}, {0.1f, 31}, {0.5f, 19}, {1.0f, 5}, {7.0f, 5}};
    for (const auto& [interval, seconds] : hints) {
        player->SetHintInterval(interval);
        EXPECT_EQ(player->hintDuration(), seconds) << interval;
    }
    EXPECT_EQ(Player::CutPlayerName(std::string(30, 'n')), std::string(25, 'n'));
    // The limit of 25 counts characters, not bytes. These 28 letters take two bytes each in UTF-8,
    // so a cut at 25 bytes would keep only twelve letters and split the next one.
    EXPECT_EQ(Player::CutPlayerName("ÄÖÜäöüßÄÖÜäöüßÄÖÜäöüßÄÖÜäöüß"), "ÄÖÜäöüßÄÖÜäöüßÄÖÜäöüßÄÖÜä");
}

TEST_F(PlayerTest, EveryValueIsReadBackByTheNextRun) {
    InChild([&] {
        Player* p = Player::Instance();
        p->SetMusicVolume(0.25f);
        p->SetSfxVolume(0.75f);
        p->SetHintInterval(0.5f);
        p->powerSaving = 0.2f;
        p->gameRated = true;
        p->preferredLanguage = "ZHT";
        p->isReleaseNoteShown = true;
        p->PrivacyPolicyAccepted = true;
        p->GDPRconsentAgreed = false;
        p->GDPRUploadData = false;
        p->SetPlayerName(std::string(30, 'x'));
        p->applePlayerId = "apple";
        p->fbPlayerId = "fb";
        p->twPlayerId = "tw";
        p->googlePlayerId = "google";
        p->FBShowedSessionExpiredReminder = true;
        p->isVIPPlayer = true;
        p->vipPlayerName = {"Ann", "Bo|b"};
        p->currentStage = 7;
        // This total and both weekly scores are larger than a 32-bit int can hold (2,147,483,647),
        // so they come back intact only if they stay 64-bit all the way through storage.
        p->totalScore = 5'000'000'000LL;
        p->totalStar = 77;
        p->thisWeekScore = 4'000'000'000LL;
        p->thisWeekStar = 8;
        p->lastWeekScore = 3'000'000'000LL;
        p->lastWeekStar = 9;
        p->thisWeekLBPosition = 12;
        p->gameLevel = 41;
        p->gameLevelRoomNum = "12b";
        p->nextGameLevel = 42;
        p->nextGameLevelRoomNum = "13b";
        p->levelScore = 999;
        p->levelBoardString = "1~2~3";
        p->levelCoin = 2;
        p->levelCoinToSpawn = 3;
        p->levelMissCoin = true;
        p->levelMaxCoin = 4;
        p->levelMovedStep = 5;
        p->levelBackTilesOrgCount = 6;
        p->levelKeyDropped = true;
        p->levelLastLadyBugAppearStep = 7;
        p->levelLastSnakeAppearStep = 8;
        p->levelLastIceBombAppearStep = 9;
        p->levelLastBlockMovableAppearStep = 10;
        p->levelDropLadyBugChance = 20.5f;
        p->levelGenerateSnakeChance = 10.25f;
        p->levelDropIceBombChance = 1.7f;
        p->levelDropBlockMovableChance = 6.0f;
        // The arguments are stage, room, score and stars. The stage matches currentStage, and the
        // result is read back below from index 41 of the two cached arrays.
        p->SaveInfo(7, 41, 1234, 2);
        AchievementManager::Instance().crack_ice = 321;
        p->dirtyFlag = false; // a pause earlier cleared it: the changes must still be saved
        EXPECT_TRUE(p->SavePlayer());
    });
    Player* p = Player::Instance();
    EXPECT_FLOAT_EQ(p->musicVolume(), 0.25f);
    EXPECT_FLOAT_EQ(p->sfxVolume(), 0.75f);
    EXPECT_EQ(p->hintDuration(), 19);
    EXPECT_FLOAT_EQ(p->powerSaving, 0.2f);
    EXPECT_EQ(p->CalculateFPS(), 36);
    EXPECT_TRUE(p->gameRated);
    EXPECT_EQ(p->preferredLanguage, "ZHT");
    EXPECT_TRUE(p->isReleaseNoteShown);
    EXPECT_TRUE(p->PrivacyPolicyAccepted);
    EXPECT_FALSE(p->GDPRconsentAgreed);
    EXPECT_FALSE(p->GDPRUploadData);
    EXPECT_EQ(p->tqPlayerName, std::string(25, 'x'));
    // The child created this id in its own memory, so the parent cannot compare the text and
    // checks its length instead.
    EXPECT_EQ(p->tqPlayerId.size(), 18u);
    EXPECT_EQ(p->applePlayerId, "apple");
    EXPECT_EQ(p->fbPlayerId, "fb");
    EXPECT_EQ(p->twPlayerId, "tw");
    EXPECT_EQ(p->googlePlayerId, "google");
    EXPECT_TRUE(p->FBShowedSessionExpiredReminder);
    EXPECT_TRUE(p->isVIPPlayer);
    EXPECT_EQ(p->vipPlayerName, (std::vector<std::string>{"Ann", "Bo", "b"})) << "names are bar-separated";
    EXPECT_EQ(p->currentStage, 7);
    EXPECT_EQ(p->totalScore, 5'000'000'000LL);
    EXPECT_EQ(p->totalStar, 77);
    EXPECT_EQ(p->thisWeekScore, 4'000'000'000LL);
    EXPECT_EQ(p->thisWeekStar, 8);
    EXPECT_EQ(p->lastWeekScore, 3'000'000'000LL);
    EXPECT_EQ(p->lastWeekStar, 9);
    EXPECT_EQ(p->thisWeekLBPosition, 12);
    EXPECT_EQ(p->gameLevel, 41);
    EXPECT_EQ(p->gameLevelRoomNum, "12b");
    EXPECT_EQ(p->nextGameLevel, 42);
    EXPECT_EQ(p->nextGameLevelRoomNum, "13b");
    EXPECT_EQ(p->levelScore, 999);
    EXPECT_EQ(p->levelBoardString, "1~2~3");
    EXPECT_EQ(p->levelCoin, 2);
    EXPECT_EQ(p->levelCoinToSpawn, 3);
    EXPECT_TRUE(p->levelMissCoin);
    EXPECT_EQ(p->levelMaxCoin, 4);
    EXPECT_EQ(p->levelMovedStep, 5);
    EXPECT_EQ(p->levelBackTilesOrgCount, 6);
    EXPECT_TRUE(p->levelKeyDropped);
    EXPECT_EQ(p->levelLastLadyBugAppearStep, 7);
    EXPECT_EQ(p->levelLastSnakeAppearStep, 8);
    EXPECT_EQ(p->levelLastIceBombAppearStep, 9);
    EXPECT_EQ(p->levelLastBlockMovableAppearStep, 10);
    EXPECT_FLOAT_EQ(p->levelDropLadyBugChance, 20.5f);
    EXPECT_FLOAT_EQ(p->levelGenerateSnakeChance, 10.25f);
    EXPECT_FLOAT_EQ(p->levelDropIceBombChance, 1.7f);
    EXPECT_FLOAT_EQ(p->levelDropBlockMovableChance, 6.0f);
    EXPECT_EQ(p->cachedStageScore[41], 1234);
    EXPECT_EQ(p->cachedStageStar[41], 2);
    EXPECT_EQ(AchievementManager::Instance().crack_ice, 321);
    // Id, stage, total score and total stars share one comma-separated entry, so they are stored
    // and read together.
    EXPECT_EQ(TQStorage::GetString(Player::kCombinedTQPlayerIdStageScoreStar),
              p->tqPlayerId + ",7,5000000000,77");
    // Nothing readable in the file itself.
    const std::string file = ReadText(Plain().File());
    // Key names must be hidden as well as values, which is why the raw text is searched for one of
    // each.
    EXPECT_EQ(file.find("combinedTQPlayerIdStageScoreStar"), std::string::npos);
    EXPECT_EQ(file.find("5000000000"), std::string::npos);
}

TEST_F(PlayerTest, ABookedRoomGivesStarsByCoinShareAndOnlyImprovementsCount) {
    struct Case {
        const char* what;
        // Given as score, coins collected and coins available.
        CompletedRoom room;
        int stars;
        long long deltaScore;
        int deltaStar;
    };
    // One room played again and again: each booking is measured against the best so far.
    const Case cases[] = {
        {"no coins to collect", {1000, 0, 0}, 3, 1000, 3},
        {"lower score, fewer coins", {500, 1, 3}, 1, 0, 0},
        {"better score", {1500, 2, 3}, 2, 500, 0},
        {"coins above the maximum are capped", {1500, 9, 3}, 3, 0, 0},
    };
    Player* p = Player::Instance();
    p->gameLevel = 4;
    long long total = 0;
    // Only a gain over the best so far adds to the totals. After 1000 points and 3 stars, 500
    // points add nothing, 1500 add 500 with no new star, and a repeated 1500 adds nothing, so the
    // total ends at 1500. The stars returned still describe the room just played, even when they
    // are below the best. With no coins available the room earns the full 3 stars.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const BookedRoom booked = p->LevelCompleted(c.room);
        EXPECT_EQ(booked.stars, c.stars);
        EXPECT_EQ(booked.deltaScore, c.deltaScore);
        EXPECT_EQ(booked.deltaStar, c.deltaStar);
        EXPECT_TRUE(booked.saved);
        total += c.deltaScore;
        EXPECT_EQ(p->totalScore, total);
        EXPECT_EQ(p->thisWeekScore, total);
        EXPECT_EQ(p->statLevelStar, c.stars);
        EXPECT_EQ(p->levelScore, 0) << "the room in progress is cleared";
    }
    EXPECT_EQ(p->totalStar, 3);
    // Every booking counts as a game played, including the two that improved nothing.
    EXPECT_EQ(p->gamePlayed, 4);
    EXPECT_EQ(p->cachedStageScore[4], 1500);
    EXPECT_EQ(p->cachedStageStar[4], 3);

    const std::pair<CompletedRoom, int> shares[] = {
        {{1, 2, 3}, 2}, {{1, 1, 3}, 1}, {{1, 0, 3}, 0}, {{1, 5, 5}, 3}};
    // Each third of the coins is worth a star, from none for 0 of 3 up to three for all of them.
    // Only the returned stars matter here, so it does no harm that the bookings go to the same
    // room.
    for (const auto& [room, stars] : shares) {
        EXPECT_EQ(p->LevelCompleted(room).stars, stars) << room.coin << " of " << room.maxCoin;
    }
}

TEST_F(PlayerTest, ABookedRoomIsOnDiskAtOnceWithEverythingItChanged) {
    Player* p = Player::Instance();
    // This settles the profile on disk, so what is found after reopening can be put down to the
    // booking.
    p->SavePlayer();
    p->gameLevel = 2;
    AchievementManager::Instance().blast_smallbomb = 40;
    // The play time is reported before the room is booked, so that the same booking stores it
    // along with the score and the counters.
    AchievementManager::Instance().SetFinishRoomTime(100);
    p->LevelCompleted({2500, 3, 3});
    // The program dies here: nothing else is written.
    Open();
    p = Player::Instance();
    EXPECT_EQ(p->totalScore, 2500);
    EXPECT_EQ(p->totalStar, 3);
    EXPECT_EQ(p->thisWeekScore, 2500);
    EXPECT_EQ(p->thisWeekStar, 3);
    EXPECT_EQ(p->gamePlayed, 1);
    EXPECT_EQ(p->cachedStageScore[2], 2500);
    EXPECT_EQ(AchievementManager::Instance().blast_smallbomb, 40);
    EXPECT_EQ(AchievementManager::Instance().totalGameTime, 100);
    EXPECT_EQ(SaveFile::Read(TQStorage::Store()->Cipher()).data.TotalScore, 2500) << "the save file follows";
}

TEST_F(PlayerTest, CompletingAStageIsSavedEvenAfterAPauseClearedTheFlag) {
    Player* p = Player::Instance();
    p->gameLevel = 0;
    p->LevelCompleted({100, 1, 1});
    Application::SetPaused(true); // saves and clears the flag
    Application::SetPaused(false);
    EXPECT_FALSE(p->IsDirty());
    // The pause has left nothing marked as changed, so a save that relied on the flag alone would
    // skip the new stage. Completing the stage moves 1 to 2 and empties the room table, but keeps
    // the total of 100.
    EXPECT_TRUE(p->CompleteStage());
    Open();
    p = Player::Instance();
    EXPECT_EQ(p->currentStage, 2);
    EXPECT_EQ(p->cachedStageScore[0], 0);
    EXPECT_EQ(TQStorage::GetString(Player::kStageLevelInfo), "");
    EXPECT_EQ(p->totalScore, 100);

    // A field changed behind the profile's back is still saved.
    p->SavePlayer();
    p->thisWeekLBPosition = 5;
    p->dirtyFlag = false;
    // Losing focus saves too. With the flag forced to false, the new position reaches the disk
    // only if the save notices the changed value itself.
    Application::SetFocus(false);
    Open();
    EXPECT_EQ(Player::Instance()->thisWeekLBPosition, 5);
}

TEST_F(PlayerTest, PauseFocusAndQuitLeaveSavingToABoardInPlay) {
    test::LogCapture log;
    bool inPlay = true;
    int audioPauses = 0;
    // The hooks are shared by the whole process. They let the profile ask whether a board is in
    // play and pause the audio without knowing either of them.
    Player::Hooks().boardInPlay = [&] { return inPlay; };
    Player::Hooks().pauseAudio = [&](bool paused) { audioPauses += paused ? 1 : 0; };
    Player* p = Player::Instance();
    p->SavePlayer();
    p->totalStar = 4;
    Application::SetPaused(true);
    EXPECT_TRUE(
        log.Contains("Player: OnApplicationPause - game in progress, let GameLayer handles saving player"));
    // While a board is in play the pause only logs and leaves the profile unsaved, so it must
    // still report changes. Once inPlay is false, the lost focus below saves and clears that
    // state.
    EXPECT_TRUE(p->IsDirty());
    Application::SetPaused(false);
    inPlay = false;
    Application::SetFocus(false);
    EXPECT_TRUE(log.Contains("Player: OnApplicationFocus - lost focus"));
    EXPECT_FALSE(p->IsDirty());
    // One for the pause and one for the lost focus: audio stops even when saving is left to the
    // board.
    EXPECT_EQ(audioPauses, 2);
    // The lambdas above refer to local variables, so they must be removed before this test returns
    // or a later pause would call into dead variables.
    Player::Hooks() = PlayerHooks{};
}

TEST_F(PlayerTest, StoredInputThatDoesNotFitIsReplacedNotTrusted) {
    TQStorage::SetString(Player::kPreferredLanguage, "../../../etc/passwd");
    TQStorage::SetInt(Player::kGameLevel, 5000);
    // Too high a volume is limited rather than reset: 7.0 becomes 1.0, although a fresh install
    // starts the music at 0.5. Text that is no usable number, such as the nan below, gives the
    // sound effects their default of 1.0.
    TQStorage::SetFloat(Player::kMusicVolume, 7.0f);
    TQStorage::SetString(Player::kSfxVolume, "nan");
    // The table is read as far as it makes sense: score 10 and 2 stars for room 0 are kept, and
    // the original text is set aside under a suffixed key.
    TQStorage::SetString(Player::kStageLevelInfo, "10|2|x|");
    // This entry is taken whole or not at all. The stage is not a number, so the valid id and
    // totals beside it are refused too.
    TQStorage::SetString(Player::kCombinedTQPlayerIdStageScoreStar, "TQ1,abc,5,6");
    Player* p = Player::Instance();
    EXPECT_EQ(p->preferredLanguage, "EN");
    EXPECT_EQ(p->gameLevel, 0);
    EXPECT_FLOAT_EQ(p->musicVolume(), 1.0f);
    EXPECT_FLOAT_EQ(p->sfxVolume(), 1.0f);
    EXPECT_EQ(p->cachedStageScore[0], 10);
    EXPECT_EQ(p->cachedStageStar[0], 2);
    EXPECT_EQ(TQStorage::GetString(std::string(Player::kStageLevelInfo) + Player::kSetAsideSuffix),
              "10|2|x|");
    EXPECT_EQ(TQStorage::GetString(std::string(Player::kCombinedTQPlayerIdStageScoreStar) +
                                   Player::kSetAsideSuffix),
              "TQ1,abc,5,6");
    EXPECT_NE(p->tqPlayerId, "TQ1");
    EXPECT_EQ(p->totalScore, 0);
    // A second bad entry replaces the first in the set-aside key, which therefore holds the latest
    // refused text.
    TQStorage::SetString(Player::kCombinedTQPlayerIdStageScoreStar, "TQ2,3");
    Restart();
    EXPECT_EQ(Player::Instance()->currentStage, 1) << "fewer than four parts: nothing is taken";
    EXPECT_EQ(TQStorage::GetString(std::string(Player::kCombinedTQPlayerIdStageScoreStar) +
                                   Player::kSetAsideSuffix),
              "TQ2,3");
    // Codes are accepted in either case, with two or three letters.
    for (const char* code : {"de", "ZHS", "zht", "EN"}) {
        EXPECT_EQ(Player::ValidLanguageCode(code).size(), std::string(code).size()) << code;
    }
    // A device reports plain zh, which is mapped to ZHS, and a language without a translation
    // falls back to EN.
    EXPECT_EQ(Player::LanguageCodeForDevice("zh"), "ZHS");
    EXPECT_EQ(Player::LanguageCodeForDevice("it"), "EN");
    EXPECT_EQ(Player::LanguageCodeForDevice("pt"), "PT");
}

TEST_F(PlayerTest, TotalsAtTheirMaximumStayThereThroughABookedRoomAndTheNextStart) {
    constexpr long long kMaxLong = std::numeric_limits<long long>::max();
    constexpr int kMaxInt = std::numeric_limits<int>::max();
    Player* p = Player::Instance();
    // Every total starts at the largest value its type can hold. Signed overflow is undefined in
    // C++, so each addition has to stop at the limit instead of wrapping to a negative number.
    p->totalScore = kMaxLong;
    p->totalStar = kMaxInt;
    p->thisWeekScore = kMaxLong;
    p->thisWeekStar = kMaxInt;
    p->gamePlayed = kMaxInt;
    AchievementManager& achievements = AchievementManager::Instance();
    achievements.blast_smallbomb = kMaxInt;
    achievements.totalGameTime = kMaxInt;
    ASSERT_TRUE(p->SavePlayer());
    Restart();
    p = Player::Instance();
    ASSERT_EQ(p->totalScore, kMaxLong) << "a total at its maximum is a value the game can write";
    // One more small bomb on a counter that is already full.
    TQEventManager::TriggerEvent("eventBlastSmallBomb");
    // Booked as autoplay books a won room: its end reported (600 s of play), then one commit.
    PlayerRoomLink link;
    PlayerRoomBinding::FillLink(*p, link);
    link.levelScore = 5000;
    // All coins collected gives 3 stars, so the star totals are pushed past their limit as well as
    // the scores.
    link.levelCoin = link.levelMaxCoin = 3;
    const BookedRoom booked = PlayerRoomBinding::BookRoom(*p, link, {600.0f, false, false});
    // The booking reports the room's full gain, although the total it is added to can no longer
    // grow.
    EXPECT_EQ(booked.deltaScore, 5000);
    EXPECT_TRUE(booked.saved);
    Restart();
    p = Player::Instance();
    EXPECT_EQ(p->totalScore, kMaxLong);
    EXPECT_EQ(p->totalStar, kMaxInt);
    EXPECT_EQ(p->thisWeekScore, kMaxLong);
    EXPECT_EQ(p->thisWeekStar, kMaxInt);
    EXPECT_EQ(p->gamePlayed, kMaxInt);
    EXPECT_EQ(AchievementManager::Instance().blast_smallbomb, kMaxInt);
    EXPECT_EQ(AchievementManager::Instance().totalGameTime, kMaxInt);
    const SaveFile::ReadResult file = SaveFile::Read(TQStorage::Store()->Cipher());
    // The save file has to accept the maxima as valid values, or a player at the limit could not
    // load it again.
    ASSERT_EQ(file.status, SaveFile::Status::OK) << file.error;
    EXPECT_EQ(file.data.TotalScore, kMaxLong);
    EXPECT_EQ(file.data.TotalStar, kMaxInt);
}

TEST_F(PlayerTest, StoredValuesTheGameNeverWritesAreKeptAsideAndReadAsTheirDefault) {
    struct Case {
        const char* key;
        const char* text;
    } cases[] = {
        {Player::kThisWeekScoreStr, "-5"}, {Player::kThisWeekStar, "-1"}, {Player::kLastWeekScoreStr, "-7"},
        {Player::kLastWeekStar, "-2"},     {Player::kGamePlayed, "-3"},
    };
    // These are well-formed numbers, so parsing alone would let them through. They are refused
    // because the totals are never negative.
    for (const Case& c : cases) {
        TQStorage::SetString(c.key, c.text);
    }
    // One past the highest playable stage. As with a damaged entry, the id in front of it is
    // refused too.
    TQStorage::SetString(Player::kCombinedTQPlayerIdStageScoreStar,
                         "TQ9," + std::to_string(GameConstants::kMaxPlayableStage + 1) + ",5,6");
    Player* p = Player::Instance();
    EXPECT_EQ(p->thisWeekScore, 0);
    EXPECT_EQ(p->thisWeekStar, 0);
    EXPECT_EQ(p->lastWeekScore, 0);
    EXPECT_EQ(p->lastWeekStar, 0);
    EXPECT_EQ(p->gamePlayed, 0);
    EXPECT_EQ(p->currentStage, 1) << "a stage past any the game plays";
    EXPECT_NE(p->tqPlayerId, "TQ9");
    for (const Case& c : cases) {
        EXPECT_EQ(TQStorage::GetString(std::string(c.key) + Player::kSetAsideSuffix), c.text) << c.key;
    }
    // Past the last level file is a stage like any other.
    TQStorage::SetString(Player::kCombinedTQPlayerIdStageScoreStar, "TQ9,1500,5,6");
    Restart();
    EXPECT_EQ(Player::Instance()->currentStage, 1500);
    EXPECT_EQ(Player::Instance()->tqPlayerId, "TQ9");
}

TEST_F(PlayerTest, ABookedRoomRunsTheAutomaticChecksAndStoresWhatTheyEarn) {
    Player* p = Player::Instance();
    p->currentStage = 3;
    AchievementManager& achievements = AchievementManager::Instance();
    // Both bomb counters start one short of their goals, and one event each brings them to 5000
    // and 2000.
    achievements.blast_smallbomb = 4999;
    achievements.blast_linebomb = 1999;
    TQEventManager::TriggerEvent("eventBlastSmallBomb");
    TQEventManager::TriggerEvent("eventBlastLineBomb");
    // 999 stars are not enough. The 3 stars of this room bring the total to 1002, so the
    // achievement is earned only if the checks run after the stars are added.
    p->totalStar = 999;
    p->LevelCompleted({300, 3, 3});
    Restart();
    AchievementManager& stored = AchievementManager::Instance();
    for (const int id : {AC_COMPLETE_THE_1ST_LEVEL, AC_BLOW_UP_5000_MINI_BOMBS,
                         AC_BLOW_UP_2000_DIRECTIONAL_BOMBS, AC_OBTAIN_1000_STARS}) {
        EXPECT_TRUE(stored.IsAchievementAcquired(id)) << AchievementManager::Name(id);
    }
    // Stage 3 is past the first but far from the fiftieth, which shows that the checks do not
    // simply hand out everything.
    EXPECT_FALSE(stored.IsAchievementAcquired(AC_COMPLETE_THE_50TH_LEVEL));
    const SaveFile::ReadResult file = SaveFile::Read(TQStorage::Store()->Cipher());
    ASSERT_EQ(file.status, SaveFile::Status::OK) << file.error;
    EXPECT_EQ(file.data.AchievementInfo, stored.AchievementInfoText()) << "the save file carries them";
}

// Older versions: plain (unencrypted) keys in the preference file, and older key names.
TEST_F(PlayerTest, UpgradesFromEarlierVersions) {
    struct Case {
        const char* version;
        // Runs after the upgrade on the loaded profile and states what that version keeps, changes
        // or removes.
        std::function<void(Player&)> check;
    };
    const std::string stage3Table = Table(700, 3);
    const Case cases[] = {
        {"2.9",
         [&](Player& p) {
             // Both totalScore (77) and totalScoreStr are planted. The text key can hold values
             // beyond a 32-bit int, so it has priority.
             EXPECT_EQ(p.totalScore, 123456789012LL) << "the text key wins over the int key";
             EXPECT_EQ(p.currentStage, 3);
             EXPECT_EQ(p.tqPlayerId, "TQold");
             EXPECT_EQ(p.thisWeekScore, 55);
             EXPECT_FLOAT_EQ(p.musicVolume(), 0.3f);
             EXPECT_FLOAT_EQ(p.powerSaving, 0.56f);
             // All three were stored as 0 or not stored at all, so true here comes from the
             // upgrade. The same happens for 3.4, while 3.10 resets only the upload setting and
             // 3.14 neither.
             EXPECT_TRUE(p.PrivacyPolicyAccepted && p.GDPRconsentAgreed && p.GDPRUploadData);
             EXPECT_EQ(p.levelBoardString, "");
             // The current stage is 3, so its table comes from stageLevelInfo3. stageLevelInfo2
             // holds a score of 1 in room 0, which would show up here if the wrong table were
             // picked.
             EXPECT_EQ(p.CurrentStageLevelInfo(), stage3Table);
             EXPECT_EQ(p.cachedStageScore[0], 700);
             for (const char* key :
                  {"stageLevelInfo0", "stageLevelInfo1", "stageLevelInfo2", "stageLevelInfo3"}) {
                 EXPECT_FALSE(TQStorage::HasKey(key)) << key;
             }
             // Once the values are taken over, their readable copies must not stay behind in the
             // preference file.
             for (const char* key :
                  {"musicVolume", "totalScoreStr", "currentStage", "FBPlayerName", "levelMainCoin"}) {
                 EXPECT_FALSE(Plain().HasKey(key)) << key << " plain copy";
             }
             EXPECT_TRUE(TQStorage::HasKey("LBFBId")) << "2.9 keeps the leaderboard keys";
         }},
        {"2.5",
         [&](Player& p) {
             EXPECT_FALSE(TQStorage::HasKey("LBFBId"));
             EXPECT_FALSE(TQStorage::HasKey("LastDownloadLeaderBoardThisWeekStr"));
             EXPECT_EQ(p.CurrentStageLevelInfo(), stage3Table);
             EXPECT_FLOAT_EQ(p.powerSaving, 0.56f);
         }},
        {"1.5",
         [&](Player& p) {
             EXPECT_FLOAT_EQ(p.powerSaving, 1.0f);
             EXPECT_EQ(p.levelBoardString, "");
             EXPECT_TRUE(p.PrivacyPolicyAccepted && p.GDPRUploadData);
             EXPECT_TRUE(TQStorage::HasKey("stageLevelInfo3")) << "1.x tables are not merged";
         }},
        {"3.4",
         [&](Player& p) {
             EXPECT_TRUE(p.PrivacyPolicyAccepted && p.GDPRconsentAgreed && p.GDPRUploadData);
             EXPECT_EQ(p.levelBoardString, "");
             EXPECT_FLOAT_EQ(p.powerSaving, 0.9f);
         }},
        {"3.10",
         [&](Player& p) {
             // Version parts have to be compared as numbers. As text or as a decimal, 3.10 would
             // sort before 3.4 and wrongly lose its board and have its consent changed.
             EXPECT_FALSE(p.PrivacyPolicyAccepted);
             EXPECT_TRUE(p.GDPRUploadData);
             EXPECT_EQ(p.levelBoardString, "9~9");
         }},
        {"3.14",
         [&](Player& p) {
             EXPECT_FALSE(p.PrivacyPolicyAccepted);
             EXPECT_FALSE(p.GDPRUploadData);
             EXPECT_EQ(p.levelBoardString, "9~9");
             EXPECT_FLOAT_EQ(p.powerSaving, 0.9f);
             EXPECT_TRUE(TQStorage::HasKey("stageLevelInfo3"));
         }},
        {"nonsense",
         [&](Player& p) {
             // A version that cannot be read leaves the stored board and upload setting as they
             // are.
             EXPECT_EQ(p.levelBoardString, "9~9");
             EXPECT_FALSE(p.GDPRUploadData);
         }},
    };
    // The same stored data is used for every version, so any difference between the checks comes
    // from the version alone. Emptying the store first keeps what one upgrade removed or wrote out
    // of the next round.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        Plain().DeleteAll();
        Plain().Set("AppVersion", c.version);
        Plain().Set("TQPlayerId", "TQold");
        Plain().Set("currentStage", "3");
        Plain().Set("totalScore", "77");
        Plain().Set("totalScoreStr", "123456789012");
        Plain().Set("thisWeekScore", "55");
        Plain().Set("musicVolume", "0.3");
        Plain().Set("powerSaving", "0.9");
        Plain().Set("FBPlayerName", "old name");
        Plain().Set("levelMainCoin", "4");
        Plain().Set("IsReleaseNoteShown", "1");
        Plain().Set("PrivacyPolicyAccepted", "0");
        Plain().Set("GDPRUploadData", "0");
        Plain().Set("levelBoardString", "9~9");
        Plain().Set("stageLevelInfo2", Table(1, 1));
        Plain().Set("stageLevelInfo3", stage3Table);
        // These two go in through TQStorage rather than as plain keys. Version 2.5 must remove
        // them and 2.9 must keep them.
        TQStorage::SetString("LBFBId", "x");
        TQStorage::SetString("LastDownloadLeaderBoardThisWeekStr", "x");
        Restart();
        Player* p = Player::Instance();
        // The release note was stored as shown, so every upgrade has to reset it for the new
        // version to present its own.
        EXPECT_FALSE(p->isReleaseNoteShown);
        EXPECT_EQ(TQStorage::GetString(Player::kAppVersion), PlatformServices::Version());
        c.check(*p);
        // A second restart shows that the new version number was stored, so the upgrade steps do
        // not run again at the next start.
        Restart();
        EXPECT_EQ(TQStorage::GetString(Player::kAppVersion), PlatformServices::Version()) << "on disk";
    }
}

// The counterpart to the upgrades: with the current version already stored, the release note flag
// and the board in progress are left untouched.
TEST_F(PlayerTest, TheSameVersionChangesNothing) {
    TQStorage::SetString(Player::kAppVersion, PlatformServices::Version());
    TQStorage::SetBool(Player::kIsReleaseNoteShown, true);
    TQStorage::SetString(Player::kLevelBoardString, "1~2");
    Player* p = Player::Instance();
    EXPECT_TRUE(p->isReleaseNoteShown);
    EXPECT_EQ(p->levelBoardString, "1~2");
}

} // namespace
} // namespace km
