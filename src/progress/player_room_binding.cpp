/*
 * Carries the values of a room in progress between the profile and a board's link, and turns a
 * room's end into achievement reports and a booking. The copies in the two directions list the
 * same room values by hand, so a new value has to be added to both or it is lost one way. A hook
 * first takes the live link into the profile, then lets the profile book or save; after a booking
 * the profile's values are copied back.
 */
#include "progress/player_room_binding.h"

#include "progress/achievement_manager.h"

namespace km {

namespace {

// Zeroes nothing itself: it overwrites the link's room values with what the profile holds. After a
// booking that is whatever LevelCompleted left there; from FillLink it is the saved room. The
// link's currentStage and gameLevel are not touched.
void ClearRoomValues(const Player& player, PlayerRoomLink& link) {
    link.levelBoardString = player.levelBoardString;
    link.levelSubstituteStage = player.levelSubstituteStage;
    link.levelMaxCoin = player.levelMaxCoin;
    link.levelBackTilesOrgCount = player.levelBackTilesOrgCount;
    link.levelCoinToSpawn = player.levelCoinToSpawn;
    link.levelMovedStep = player.levelMovedStep;
    link.levelCoin = player.levelCoin;
    link.levelScore = player.levelScore;
    link.levelKeyDropped = player.levelKeyDropped;
    link.levelMissCoin = player.levelMissCoin;
    link.levelDropBlockMovableChance = player.levelDropBlockMovableChance;
    link.levelLastBlockMovableAppearStep = player.levelLastBlockMovableAppearStep;
    link.levelDropIceBombChance = player.levelDropIceBombChance;
    link.levelLastIceBombAppearStep = player.levelLastIceBombAppearStep;
    link.levelDropLadyBugChance = player.levelDropLadyBugChance;
    link.levelLastLadyBugAppearStep = player.levelLastLadyBugAppearStep;
    link.levelGenerateSnakeChance = player.levelGenerateSnakeChance;
    link.levelLastSnakeAppearStep = player.levelLastSnakeAppearStep;
}

} // namespace

void PlayerRoomBinding::FillLink(const Player& player, PlayerRoomLink& link) {
    link.currentStage = player.currentStage;
    link.gameLevel = player.gameLevel;
    link.hintDuration = static_cast<float>(player.hintDuration());
    // The link equals the profile after this fill, so it has nothing of its own to save yet.
    link.dirtyFlag = false;
    ClearRoomValues(player, link);
    link.roomStarted = [] { AchievementManager::Instance().MarkAchievementUnlockedForLevelStart(); };
    link.roomEnded = [](const PlayerRoomLink& room, const RoomEnd& end) { ReportRoomEnd(room, end); };
    // Also the early report on focus loss: it books the room, the achievements hear of its end
    // only when it ends.
    link.levelCompleted = [](PlayerRoomLink& live) {
        Player& player = *Player::Instance();
        // Has to come before the booking, which takes room, score and coins from the profile and
        // not from the link.
        TakeLink(player, live);
        const BookedRoom booked = player.LevelCompleted();
        ClearRoomValues(player, live);
        live.levelStars = booked.stars;
    };
    link.savePlayer = [](PlayerRoomLink& live) {
        Player& player = *Player::Instance();
        TakeLink(player, live);
        // Cleared only after TakeLink has passed the flag on; the other way round the profile
        // would miss the change.
        live.dirtyFlag = false;
        player.SavePlayer();
    };
}

void PlayerRoomBinding::TakeLink(Player& player, const PlayerRoomLink& link) {
    player.gameLevel = link.gameLevel;
    player.levelBoardString = link.levelBoardString;
    player.levelSubstituteStage = link.levelSubstituteStage;
    player.levelMaxCoin = link.levelMaxCoin;
    player.levelBackTilesOrgCount = link.levelBackTilesOrgCount;
    player.levelCoinToSpawn = link.levelCoinToSpawn;
    player.levelMovedStep = link.levelMovedStep;
    player.levelCoin = link.levelCoin;
    player.levelScore = link.levelScore;
    player.levelKeyDropped = link.levelKeyDropped;
    player.levelMissCoin = link.levelMissCoin;
    player.levelDropBlockMovableChance = link.levelDropBlockMovableChance;
    player.levelLastBlockMovableAppearStep = link.levelLastBlockMovableAppearStep;
    player.levelDropIceBombChance = link.levelDropIceBombChance;
    player.levelLastIceBombAppearStep = link.levelLastIceBombAppearStep;
    player.levelDropLadyBugChance = link.levelDropLadyBugChance;
    player.levelLastLadyBugAppearStep = link.levelLastLadyBugAppearStep;
    player.levelGenerateSnakeChance = link.levelGenerateSnakeChance;
    player.levelLastSnakeAppearStep = link.levelLastSnakeAppearStep;
    // The flag is only raised here: a clean link must not wipe out changes the profile still has
    // to save.
    if (link.dirtyFlag) {
        player.dirtyFlag = true;
    }
}

void PlayerRoomBinding::ReportRoomEnd(const PlayerRoomLink& link, const RoomEnd& end) {
    AchievementManager& achievements = AchievementManager::Instance();
    achievements.SetFinishRoomTime(end.seconds);
    achievements.SetFinishRoomScore(link.levelScore);
    // The first test keeps a room without coins from counting as one with missed coins.
    if (link.levelMaxCoin > 0 && link.levelCoin <= link.levelMaxCoin - AchievementManager::kMissingCoins) {
        achievements.UnlockNewAchievementManually(AC_MISSING_FIVE_COINS_IN_ONE_ROOM);
    }
    // A room whose drop chance is 0 does not qualify, since avoiding the hit there would be no
    // feat; the ice bomb test below works alike.
    if (link.levelDropLadyBugChance > 0 && !end.anySpiderHit) {
        achievements.UnlockNewAchievementManually(AC_DO_NOT_HIT_ANY_SPIDER);
    }
    if (link.levelDropIceBombChance > 0 && !end.anyIceBombMelt) {
        achievements.UnlockNewAchievementManually(AC_DESTROY_ALL_FROSTING_CRYSTALS_BEFORE_THEY_MELT_DOWN);
    }
}

// The report comes first because it reads score, coins and chances from the link, and
// ClearRoomValues replaces those after the booking.
BookedRoom PlayerRoomBinding::BookRoom(Player& player, PlayerRoomLink& link, const RoomEnd& end) {
    ReportRoomEnd(link, end);
    TakeLink(player, link);
    const BookedRoom booked = player.LevelCompleted();
    ClearRoomValues(player, link);
    link.levelStars = booked.stars;
    return booked;
}

} // namespace km
