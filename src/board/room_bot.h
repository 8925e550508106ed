// The bot of the room (the debug auto-play and the autoplay tool): it plays the drawn hint at
// each wait for a swap, or a random possible move on a timer, gives the room up at its move
// limit, and at the room's end writes its statistics line and moves the link on to the next
// room. It owns its switches and what it leaves of a room.
#pragma once

#include "board/game_constants.h"
#include "board/hint_tiles.h"
#include "board/player_room_link.h"

#include <string>

namespace km {

class GameLayer;

class RoomBot {
public:
    explicit RoomBot(GameLayer& room) : room_(room) {}
    RoomBot(const RoomBot&) = delete;
    RoomBot& operator=(const RoomBot&) = delete;

    // Plays `hint` when the board takes a swap now; false when it did not (the room ended, a
    // swap is still moving, or the move limit gave the room up).
    bool PlayHint(const HintTiles& hint);
    // Plays a random possible move.
    void AutoPlayRandomMove();
    void AutoPlayEndRoom(bool finished);
    std::string StatisticsLine(bool finished) const;

    // On with the debug switches, or set by the autoplay tool.
    bool autoPlay = GameConstants::DEBUG && GameConstants::DEBUG_AUTO_PLAY;
    // Moves after which the bot gives a room up (0: never).
    int autoPlayMoveLimit = GameConstants::DEBUG_NO_MOVE_AUTO_PLAY_TIME;
    bool autoPlayRoomEnded = false;
    bool autoPlayRoomFinished = false;
    // The bot gave the room up at its move limit.
    bool autoPlayRoomAbandoned = false;
    std::string lastStatisticsLine;
    // The room's values as they stood when the bot left it (before they were cleared).
    PlayerRoomLink endedRoom;

private:
    GameLayer& room_;
};

} // namespace km
