// What the board reads from and reports to the player profile for the room being played. The
// profile (a layer above the board) fills it before the room starts and reads it back; headless
// runs use it as it is. The save hooks are optional.
#pragma once

#include <functional>
#include <string>

namespace km {

// What the achievements are told when a room ends (the enter work of fsmGameEnd).
struct RoomEndFacts {
    float seconds = 0.0f; // play time, from the start of play to the end
    bool anySpiderHit = false;
    bool anyIceBombMelt = false;
};

struct PlayerRoomLink {
    int currentStage = 1; // from 1
    int gameLevel = 0;    // room index from 0
    // The saved board of the room in progress; empty when the room starts anew.
    std::string levelBoardString;
    // For stages above the last level file: the stage file drawn for the room in progress
    // (0 = none yet). Kept with the saved board so a restored room plays the same layout.
    int levelSubstituteStage = 0;

    int levelMaxCoin = 0;
    int levelBackTilesOrgCount = 0;
    int levelCoinToSpawn = 0;
    int levelMovedStep = 0;
    int levelCoin = 0;
    int levelScore = 0;
    bool dirtyFlag = false;
    bool levelKeyDropped = false;
    bool levelMissCoin = false;
    // Chances in percent of the droppable kinds (0: the room's layout does not enable them)
    // and the move of their last appearance.
    float levelDropBlockMovableChance = 0.0f;
    int levelLastBlockMovableAppearStep = 0;
    float levelDropIceBombChance = 0.0f;
    int levelLastIceBombAppearStep = 0;
    float levelDropLadyBugChance = 0.0f;
    int levelLastLadyBugAppearStep = 0;
    // Snakes: the chance in percent per computer turn (0: the room has none) and their last
    // appearance.
    float levelGenerateSnakeChance = 0.0f;
    int levelLastSnakeAppearStep = 0;
    // Seconds between hints while the player waits (0: no hints).
    float hintDuration = 5.0f;
    // Stars of the room as decided when it was reported complete (0..3).
    int levelStars = 0;

    std::function<void()> saveGameState;
    // Hooks that act on the room are handed the board's own link: the one in play.
    std::function<void(PlayerRoomLink& room)> savePlayer;
    // Asked for when the room must restart in a fresh scene (the director's "fsmNewGame").
    std::function<void()> requestNewGame;
    // The completed room is booked by the profile (its LevelCompleted); the profile then
    // clears the room values above. The board's one call site is
    // GameLayer::ReportLevelCompleted. Absent: nothing is booked (headless runs).
    std::function<void(PlayerRoomLink& room)> levelCompleted;
    // The achievements are told that a room begins (entering play) and how it ended: once, as
    // the room ends, with the room's values as they were at its end (never at the early report
    // when the app loses focus). Absent: nothing.
    std::function<void()> roomStarted;
    std::function<void(const PlayerRoomLink& room, const RoomEndFacts& facts)> roomEnded;
    // Asked for one second after the room is won (the director's room-complete dialog).
    std::function<void()> requestLevelCompleteDialog;
};

} // namespace km
