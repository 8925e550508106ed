/*
 * Checks how the state of a room travels between the Player profile and the PlayerRoomLink that a
 * board plays on. FillLink copies the profile into a link and installs its hooks, the board
 * changes the link, and then BookRoom books a finished room or TakeLink brings an unfinished one
 * back. Tests that reopen the storage afterwards fetch Player::Instance() again before looking at
 * the profile.
 */
#include "progress/player_room_binding.h"

#include "foundation/tq_storage.h"
#include "progress/achievement_manager.h"
#include "progress/progress_fixture.h"

#include <gtest/gtest.h>

#include <set>

namespace km {
namespace {

using PlayerRoomBindingTest = test::ProgressFixture;

TEST_F(PlayerRoomBindingTest, TheBoardSeesTheRoomInProgressAndItsResultIsBooked) {
    Player* p = Player::Instance();
    p->currentStage = 12;
    p->gameLevel = 6;
    p->levelBoardString = "saved~board";
    p->levelMovedStep = 14;
    p->SetHintInterval(0.5f);
    PlayerRoomLink link;
    PlayerRoomBinding::FillLink(*p, link);
    EXPECT_EQ(link.currentStage, 12);
    EXPECT_EQ(link.gameLevel, 6);
    EXPECT_EQ(link.levelBoardString, "saved~board");
    EXPECT_EQ(link.levelMovedStep, 14);
    EXPECT_FLOAT_EQ(link.hintDuration, 19.0f);
    ASSERT_TRUE(link.levelCompleted);
    ASSERT_TRUE(link.savePlayer);
    EXPECT_EQ(p->gamePlayed, 0);

    // The board plays the room and reports it won.
    link.levelScore = 30000;
    // 5 of 12 coins is more than a third but less than two thirds, which earns one star. It also
    // leaves 7 coins missed, enough for the five-coin achievement.
    link.levelCoin = 5;
    link.levelMaxCoin = 12;
    link.levelDropLadyBugChance = 20.0f;
    const BookedRoom booked = PlayerRoomBinding::BookRoom(*p, link, {200.0f, false, true});
    EXPECT_EQ(booked.stars, 1);
    EXPECT_EQ(booked.deltaScore, 30000);
    EXPECT_EQ(link.levelStars, 1);
    EXPECT_EQ(link.levelScore, 0) << "the link's room values are cleared with the profile's";
    EXPECT_EQ(link.levelBoardString, "");
    EXPECT_EQ(p->cachedStageScore[6], 30000);

    // Collecting every acquired id, instead of asking only for the expected ones, makes the
    // comparison fail on an extra achievement too.
    const std::set<int> earned = [] {
        std::set<int> ids;
        for (int id = 0; id < AC_TOTAL; ++id) {
            if (AchievementManager::Instance().IsAchievementAcquired(id)) {
                ids.insert(id);
            }
        }
        return ids;
    }();
    // 200 s at stage 12: under 7 and 5 minutes; 25K score; 7 coins missed; no ladybug hit; and
    // the automatic checks that run with every booked room: past the first stage.
    EXPECT_EQ(earned, (std::set<int>{AC_COMPLETE_THE_1ST_LEVEL, AC_UNLOCK_A_ROOM_UNDER_7_MINS,
                                     AC_UNLOCK_A_ROOM_UNDER_5_MINS, AC_OBTAIN_25K_SCORE_IN_ONE_ROOM,
                                     AC_MISSING_FIVE_COINS_IN_ONE_ROOM, AC_DO_NOT_HIT_ANY_SPIDER}));
    EXPECT_EQ(AchievementManager::Instance().totalGameTime, 200);

    // No save call stands between BookRoom and Open(), so the score, play time and achievement
    // read below were stored by the booking itself.
    Open();
    EXPECT_EQ(Player::Instance()->totalScore, 30000) << "booked as one commit";
    EXPECT_EQ(AchievementManager::Instance().totalGameTime, 200);
    EXPECT_TRUE(AchievementManager::Instance().IsAchievementAcquired(AC_DO_NOT_HIT_ANY_SPIDER));
}

TEST_F(PlayerRoomBindingTest, TheCompletedHookBooksTheLinkTheBoardHandsIt) {
    Player* p = Player::Instance();
    p->currentStage = 12;
    p->gameLevel = 6;
    PlayerRoomLink filled;
    PlayerRoomBinding::FillLink(*p, filled);
    // The board plays a copy of the filled link and hands its own to the hook.
    PlayerRoomLink live = filled;
    live.levelScore = 30000;
    live.levelCoin = 5;
    live.levelMaxCoin = 12;
    // The hook works on the link passed to it, not on the one FillLink filled: live gets the star
    // and the cleared score, while filled keeps 0 stars.
    live.levelCompleted(live);
    EXPECT_EQ(p->cachedStageScore[6], 30000);
    EXPECT_EQ(live.levelStars, 1);
    EXPECT_EQ(live.levelScore, 0) << "the live link's room values are cleared with the profile's";
    EXPECT_EQ(filled.levelStars, 0);

    live.levelScore = 40;
    live.dirtyFlag = true;
    // This hook copies the link into the profile and clears the link's dirty flag.
    live.savePlayer(live);
    EXPECT_EQ(p->levelScore, 40);
    EXPECT_FALSE(live.dirtyFlag);
}

TEST_F(PlayerRoomBindingTest, WhatTheBoardChangedGoesBackIntoTheProfile) {
    Player* p = Player::Instance();
    // Saving first gives a settled profile, so the dirty state checked below comes from taking the
    // link.
    p->SavePlayer();
    PlayerRoomLink link;
    PlayerRoomBinding::FillLink(*p, link);
    link.levelScore = 120;
    link.levelCoin = 2;
    link.levelBoardString = "1~2~3";
    link.levelKeyDropped = true;
    link.dirtyFlag = true;
    PlayerRoomBinding::TakeLink(*p, link);
    EXPECT_EQ(p->levelScore, 120);
    EXPECT_EQ(p->levelBoardString, "1~2~3");
    EXPECT_TRUE(p->levelKeyDropped);
    EXPECT_TRUE(p->IsDirty());
    p->SavePlayer();
    Restart();
    EXPECT_EQ(TQStorage::GetString(Player::kLevelBoardString), "1~2~3");
    EXPECT_EQ(TQStorage::GetInt(Player::kLevelScore), 120);
}

} // namespace
} // namespace km
