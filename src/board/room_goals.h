// The room's goals and its end, one phase of the room: the key taken, the bonus phase that sets
// off the remaining bombs (fsmBonusMode), the win and the end (fsmGameWin, fsmGameEnd), and the
// early completion report when the app is left after the key is down, with its taking back. It
// owns what only it uses: the key and bonus flags, the room's start time and the report.
#pragma once

#include "board/player_room_link.h"

#include <optional>

namespace km {

class GameLayer;

class RoomGoals {
public:
    explicit RoomGoals(GameLayer& room) : room_(room) {}
    RoomGoals(const RoomGoals&) = delete;
    RoomGoals& operator=(const RoomGoals&) = delete;

    // Play begins: no key yet, and the room's time starts.
    void Start();
    void AcquiredKey();
    void BonusModeEnter();
    void PerformBonusModeDestroy();
    void GameEndEnter();
    void GameWinEnter();
    // The early report when the app is left after the key is down (or else the board saved),
    // and its taking back when the app comes back.
    void SaveGameState();
    void TakeBackEarlyCompletion();
    // The room's values as the end sees them: after an early report the link's are cleared and
    // the room's own were kept.
    const PlayerRoomLink& RoomValues() const;

    bool bonusMode = false;
    bool acquiredKey = false;
    float gameStartTime = 0.0f;
    // The completion was reported (at the win or early).
    bool levelCompletedCalledPlayer = false;

private:
    void ReportLevelCompleted();

    GameLayer& room_;
    int levelCompletedScore = 0;
    int levelCompletedCoin = 0;
    int levelCompletedMaxCoin = 0;
    // The room values as they were at the early completion report, put back when it is taken back.
    std::optional<PlayerRoomLink> levelCompletedSnapshot;
};

} // namespace km
