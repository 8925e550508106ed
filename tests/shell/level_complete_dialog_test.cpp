// The room-complete card driven headless over a room through the director: the coins counted
// up with the bar's star marks, the stars one by one, the buttons only after them, a skip by
// key, the weekly rank from a stand-in for the cloud client, and a newly earned achievement.
#include "board/game_scene.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "progress/achievement_manager.h"
#include "progress/achievement_type.h"
#include "progress/maze_route.h"
#include "progress/player.h"
#include "shell/achievement_scene.h"
#include "shell/shell_dialogs.h"
#include "shell/tq_dialog_manager.h"
#include "shell/view_director.h"
#include "shell_fixture.h"

#include <string>
#include <vector>

namespace km::test {
namespace {

// An empty result is read as 0 for both figures, so a row with shown 0 and gain 0 means that no
// better rank was found.
TEST(WeeklyRankTest, OnlyAKnownRankOfThisWeekBeatenByARealPositionIsBetter) {
    struct Case {
        const char* what;
        int known;
        bool sameWeek;
        int now;
        int shown; // 0: none
        int gain;
    };
    // The gain is the known rank minus the present one, as a smaller position is better: from 10
    // to 4 gives 6, from 2 to 1 gives 1. The last row repeats the first with only the week
    // changed, so the week alone must turn the result down.
    const Case cases[] = {
        {"up from 10 to 4", 10, true, 4, 4, 6},
        {"up by one", 2, true, 1, 1, 1},
        {"no board, or an unreadable one, gives 0", 10, true, 0, 0, 0},
        {"a negative answer", 10, true, -3, 0, 0},
        {"the same place", 4, true, 4, 0, 0},
        {"a worse place", 4, true, 9, 0, 0},
        {"no rank known yet", 0, true, 3, 0, 0},
        {"last week's rank", 10, false, 4, 0, 0},
    };
    for (const Case& c : cases) {
        const auto better = LevelCompleteDialog::BetterWeeklyRank(c.known, c.sameWeek, c.now);
        EXPECT_EQ(better ? better->position : 0, c.shown) << c.what;
        EXPECT_EQ(better ? better->gain : 0, c.gain) << c.what;
    }
}

class LevelCompleteDialogTest : public ShellFixture {
protected:
    // The rank hooks, the completed room and the unseen-stage flag are static and outlive a test,
    // so they are reset before the first scene is shown. The achievement mark comes last: only
    // what is unlocked after it counts as earned in the room.
    void SetUp() override {
        ShellFixture::SetUp();
        player = Player::Instance();
        SceneManager::RegisterScene(ViewDirector::kGameScene,
                                    [](Scene& scene) { GameScene::Build(scene, false); });
        director = ViewDirector::Instance();
        LevelCompleteDialog::weeklyRank = {};
        LevelCompleteDialog::completedRoom = {1, "1b", 0, 0};
        MazeRoute::stageCompletedUnseen = false;
        Show(ViewDirector::fsmGameScene);
        AchievementManager::Instance().MarkAchievementUnlockedForLevelStart();
    }
    // The rank test's hooks capture its local variables by reference, and those are gone once the
    // test body returns. They are cleared before the base teardown so that nothing later can call
    // them.
    void TearDown() override {
        LevelCompleteDialog::weeklyRank = {};
        ShellFixture::TearDown();
    }

    void Show(const std::string& state) {
        director->ChangeState(state);
        WaitFor(state);
    }
    // Both conditions must hold in the same frame: the state is current and the director has
    // finished changing to it. A timeout ends only this helper, so the calling test is marked
    // failed but runs on.
    void WaitFor(const std::string& state) {
        ASSERT_TRUE(FramesUntil([&] {
            return !director->IsBusy() && director->GetCurrentStateName() == state;
        })) << state;
    }
    // The card for a room booked with these figures, open and taking input.
    LevelCompleteDialog* Open(int score, int coins, int maxCoins, int stars) {
        // The figures are written before the state change because the card takes them from the
        // player as it opens.
        player->statLevelScore = score;
        player->statLevelCoin = coins;
        player->statLevelMaxCoin = maxCoins;
        player->statLevelStar = stars;
        director->ChangeState(ViewDirector::fsmLevelCompleteDialog);
        LevelCompleteDialog* card = nullptr;
        // The card does not exist until the state is entered, so it is looked up afresh in each
        // frame. After a timeout it can be null, which is why callers check the returned pointer.
        const bool open = FramesUntil([&] {
            card = FindObjectOfType<LevelCompleteDialog>();
            return card != nullptr && card->IsOpen();
        });
        // A fatal assertion needs a function returning void, so this one that returns the card
        // uses EXPECT.
        EXPECT_TRUE(open);
        return card;
    }

    Player* player = nullptr;
    ViewDirector* director = nullptr;
};

// Frame by frame: when each star mark lit, when each star popped, when the buttons came.
struct Timeline {
    // Frames are counted from the start of Watch, beginning at 0, and the index in a list is the
    // order of the mark or star. A frame of -1 means the event was not seen while watching.
    std::vector<int> markFrames;
    std::vector<int> starFrames;
    int buttonsFrame = -1;
    int barStoppedFrame = -1;
};

constexpr float kFrame = 1.0f / 60.0f;

// The card's counters are sampled before and after each frame, and the difference is booked to
// that frame. Two stars popping in one frame would give the same number twice, and whatever was
// lit before the call is not recorded.
Timeline Watch(LevelCompleteDialog* card, int frames) {
    Timeline t;
    for (int f = 0; f < frames; ++f) {
        const int marks = card->marksLit;
        const int stars = card->starsPopped;
        const bool counting = card->playAnimation;
        Application::RunFrame(kFrame);
        for (int i = marks; i < card->marksLit; ++i) {
            t.markFrames.push_back(f);
        }
        for (int i = stars; i < card->starsPopped; ++i) {
            t.starFrames.push_back(f);
        }
        // The bar stops in the frame where playAnimation turns from true to false. If it was
        // already false when watching began, barStoppedFrame stays -1.
        if (counting && !card->playAnimation) {
            t.barStoppedFrame = f;
        }
        if (t.buttonsFrame < 0 && card->buttonsShown) {
            t.buttonsFrame = f;
        }
    }
    return t;
}

TEST_F(LevelCompleteDialogTest, AllCoinsRunTheBarForThreeSecondsThenThreeStarsPopOneByOneThenTheButtons) {
    LevelCompleteDialog* card = Open(18450, 20, 20, 3);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->scoreText->text, "18,450") << "the score is there at once";
    EXPECT_EQ(card->coinText->text, "0/20");
    const auto* buttons = card->buttons->GetComponent<CanvasGroup>();
    EXPECT_FALSE(buttons->interactable) << "no way on before the stars";

    // Six seconds cover the whole run: 0.5 s of waiting, 3 s of bar, 1.5 s of stars and 0.3 s
    // before the buttons make 5.3 s, or 318 of the 360 frames.
    const Timeline t = Watch(card, 60 * 6);
    ASSERT_EQ(t.markFrames.size(), 3u);
    // The bar runs from 0.5 s after opening for 3 s: the marks at about 1/3, 2/3 and the end.
    const int start = t.barStoppedFrame - 180;
    // The start is worked back from the bar's last frame, 3 s or 180 frames earlier, because Open
    // has already used up some frames of the opening delay. Two frames of slack absorb rounding in
    // the summed frame times.
    EXPECT_NEAR(t.markFrames[0] - start, 60, 2);
    EXPECT_NEAR(t.markFrames[1] - start, 120, 2);
    EXPECT_EQ(t.markFrames[2], t.barStoppedFrame) << "the last mark lights on the bar's last frame";
    EXPECT_EQ(card->coinText->text, "20/20");
    EXPECT_FLOAT_EQ(card->progressBar->fillAmount, 1.0f);

    ASSERT_EQ(t.starFrames.size(), 3u);
    EXPECT_LT(t.starFrames[0], t.starFrames[1]);
    EXPECT_LT(t.starFrames[1], t.starFrames[2]) << "one by one";
    EXPECT_GE(t.starFrames[0], t.barStoppedFrame);
    // The buttons 3 x 0.5 + 0.3 s after the bar stopped.
    EXPECT_NEAR(t.buttonsFrame - t.barStoppedFrame, 108, 2);
    EXPECT_TRUE(buttons->interactable);
}

TEST_F(LevelCompleteDialogTest, NoCoinsStopTheBarAtOnceWithNoStarAndARoomWithoutCoinsCountsOutOfOne) {
    struct Case {
        int coins;
        int maxCoins;
        const char* text;
    };
    // A maximum of 0 is shown as 1, and 25 coins of 20 are held to 20. All three cases book no
    // stars, so no star may pop even when the bar fills.
    for (const Case c : {Case{0, 20, "0/20"}, Case{0, 0, "0/1"}, Case{25, 20, "20/20"}}) {
        LevelCompleteDialog* card = Open(500, c.coins, c.maxCoins, 0);
        ASSERT_NE(card, nullptr);
        const Timeline t = Watch(card, 60 * 4);
        EXPECT_EQ(card->coinText->text, c.text) << c.coins << " of " << c.maxCoins;
        EXPECT_TRUE(t.starFrames.empty());
        EXPECT_GE(t.buttonsFrame, 0) << "the buttons come 0.3 s after the bar";
        if (c.coins == 0) {
            EXPECT_TRUE(t.markFrames.empty());
            EXPECT_FLOAT_EQ(card->progressBar->fillAmount, 0.0f);
        }
        // The loop leaves through the level select and returns to the game scene, so that the next
        // case opens a new card.
        card->BtnLevelSelectClicked();
        WaitFor(ViewDirector::fsmLevelScene);
        Show(ViewDirector::fsmGameScene);
    }
}

TEST_F(LevelCompleteDialogTest, EnterWhileItCountsShowsTheEndAndTheNextEnterGoesOnOnce) {
    LevelCompleteDialog* card = Open(9000, 14, 20, 2);
    ASSERT_NE(card, nullptr);
    // At 60 frames a second this is about 0.67 s, past the 0.5 s delay and well inside the 3 s of
    // counting.
    Frames(40);
    ASSERT_TRUE(card->playAnimation);
    PressKey(Key::ENTER);
    EXPECT_FALSE(card->playAnimation);
    EXPECT_EQ(card->coinText->text, "14/20");
    // 14 of 20 is 0.7, past the marks at about 1/3 and 2/3 but short of the one at the end, so two
    // are lit. The two stars come from the booked figure, not from the coins.
    EXPECT_EQ(card->marksLit, 2);
    EXPECT_EQ(card->starsPopped, 2);
    EXPECT_TRUE(card->buttonsShown);
    EXPECT_EQ(director->GetCurrentStateName(), ViewDirector::fsmLevelCompleteDialog)
        << "the skip itself chooses nothing";

    // Next, pressed twice in one frame, asks once.
    int loads = 0;
    SceneManager::RegisterScene(ViewDirector::kGameLoadingScene, [&loads](Scene&) { ++loads; });
    // No frame runs between the three calls, so the first choice must shut out the others: one
    // load, and Exit does not change where the director goes.
    card->BtnContinueClicked();
    card->BtnContinueClicked();
    card->BtnExitClicked();
    ASSERT_TRUE(FramesUntil([&] { return !director->IsBusy(); }));
    EXPECT_EQ(director->GetCurrentStateName(), ViewDirector::fsmGameLoading);
    EXPECT_EQ(loads, 1);
}

TEST_F(LevelCompleteDialogTest, ABetterWeeklyRankShowsAndIsKeptAndNoBoardShowsNone) {
    int downloads = 0;
    int position = 4;
    // In order the hooks say whether a board is due, give the position, work out the kudos and
    // start a download. The position is captured by reference, so changing the variable later
    // changes what the next card sees.
    LevelCompleteDialog::weeklyRank = {[] { return true; }, [&position] { return position; },
                                       [](long long score, int stars) { return score * stars / 100000; },
                                       [&downloads] { ++downloads; }};
    player->thisWeekLBPosition = 10;
    player->thisWeekScore = 250000;
    player->thisWeekStar = 6;
    LevelCompleteDialog* card = Open(1000, 10, 20, 1);
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(card->rankPositionPanel);
    EXPECT_EQ(card->myWeeklyPos->text, "#4");
    EXPECT_NE(card->myWeeklyInc->text.find('6'), std::string::npos) << card->myWeeklyInc->text;
    // The kudos hook gets this week's figures, not the room's: 250000 x 6 / 100000 = 15.
    EXPECT_NE(card->myWeeklyKudos->text.find("15"), std::string::npos) << card->myWeeklyKudos->text;
    EXPECT_EQ(player->thisWeekLBPosition, 4);
    EXPECT_EQ(downloads, 1) << "a board that is due is fetched";
    EXPECT_FALSE(card->rankPositionPanel->interactable) << "the panel takes taps once the buttons are in";
    card->FinishAnimation();
    Frames(1);
    EXPECT_TRUE(card->rankPositionPanel->interactable);
    card->BtnLevelSelectClicked();
    WaitFor(ViewDirector::fsmLevelScene);

    // Without a board (or with an unreadable one) the position is 0: nothing better, nothing kept.
    Show(ViewDirector::fsmGameScene);
    position = 0;
    card = Open(1000, 10, 20, 1);
    ASSERT_NE(card, nullptr);
    EXPECT_FALSE(card->rankPositionPanel);
    EXPECT_EQ(card->rankShown, 0);
    EXPECT_EQ(player->thisWeekLBPosition, 4);
    // The second card asks for a download too, although its position was 0.
    EXPECT_EQ(downloads, 2);
}

TEST_F(LevelCompleteDialogTest, AnAchievementEarnedInTheRoomHasItsLineWhichOpensItsDetails) {
    LevelCompleteDialog* card = Open(1000, 20, 20, 3);
    ASSERT_NE(card, nullptr);
    EXPECT_FALSE(card->achievementLine) << "nothing earned in this room";
    card->FinishAnimation();
    card->BtnLevelSelectClicked();
    WaitFor(ViewDirector::fsmLevelScene);

    Show(ViewDirector::fsmGameScene);
    AchievementManager& achievements = AchievementManager::Instance();
    achievements.MarkAchievementUnlockedForLevelStart();
    // The first feat of a moment of play that a first-stage player can earn.
    int earned = -1;
    // An unlock may not take effect, so each attempt is read back. The id is kept only if the
    // achievement is now acquired; otherwise earned stays -1 and the loop tries the next one.
    for (int id = 0; id < static_cast<int>(AC_TOTAL) && earned < 0; ++id) {
        if (AchievementManager::IsManual(id) && !achievements.IsAchievementAcquired(id)) {
            achievements.UnlockNewAchievementManually(id);
            earned = achievements.IsAchievementAcquired(id) ? id : -1;
        }
    }
    ASSERT_GE(earned, 0);
    card = Open(1000, 20, 20, 3);
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(card->achievementLine);
    EXPECT_EQ(card->achievementShown, earned);
    const Text* words = card->achievementLine->GetComponentInChildren<Text>();
    ASSERT_NE(words, nullptr);
    EXPECT_NE(words->text.find(achievements.GetAchievementDescription(earned)), std::string::npos)
        << words->text;
    card->BtnAchievementClicked();
    EXPECT_TRUE(TQDialogManager::Instance()->IsEmpty()) << "not before the buttons are in";
    card->FinishAnimation();
    card->BtnAchievementClicked();
    ASSERT_TRUE(
        FramesUntil([] { return TQDialogManager::Instance()->TopName() == "AchievementDetailsDialog"; }));
    // The manager counts achievements from 0 and the details dialog from 1, so id 0 is opened as
    // 1.
    EXPECT_EQ(AchievementDetailsDialog::achievementId, earned + 1);
}

} // namespace
} // namespace km::test
