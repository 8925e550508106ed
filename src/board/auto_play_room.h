// Plays one room headless with the debug auto-play bot, from a seed, as fast as the CPU
// allows: the room is set up, the bot plays the hint (and a random move every few seconds)
// until the room is won, abandoned after its move limit, or reset. The same stage, room and
// seed give the same result every time. Resets the engine before and after.
#pragma once

#include "board/player_room_link.h"
#include "rules/game_constants.h"

#include <cstdint>
#include <functional>
#include <string>

namespace km {

class GameLayer;

struct AutoPlayRoomResult {
    int stage = 1;
    int room = 1; // from 1
    bool finished = false;
    // The room ended (won, abandoned or reset) before the frame limit.
    bool ended = false;
    // Given up at the move limit.
    bool abandoned = false;
    // Why no playable board could be made (the fill or a shuffle ran out of attempts); such a
    // room ends at once.
    std::string unplayableReason;
    std::string setupError;
    int moves = 0;
    int score = 0;
    int coins = 0;
    int maxCoins = 0;
    int stars = 0;
    int shuffles = 0;
    double gameSeconds = 0.0;
    long frames = 0;
    // Wall seconds of the whole room and of its busiest frame, when a clock was given.
    double wallSeconds = 0.0;
    double busiestFrameSeconds = 0.0;
    // CPU seconds of all frames and of the busiest one in play (after the set-up), when a CPU
    // clock was given.
    double cpuSeconds = 0.0;
    double busiestFrameCpuSeconds = 0.0;
    std::string statistics;
    // What the profile books for a won room: the room's values at its end, its play time
    // (game seconds from the start of play to the win) and the facts its achievements read.
    PlayerRoomLink endedRoom;
    double roomSeconds = 0.0;
    bool anySpiderHit = false;
    bool anyIceBombMelt = false;
};

class AutoPlayRoom {
public:
    // Frames of 1/60 s, game time sped up as the auto-play switch does unless told otherwise.
    static constexpr float kFrameStep = 1.0f / 60.0f;
    // A room that has not ended after this much game time is given up (never expected).
    static constexpr double kMaxGameSeconds = 4.0 * 3600.0;

    // `roomIndex` from 0. `wallClock` (seconds, optional) times the room and its frames.
    // `moveLimit`: moves after which the room is given up (0: played until it ends).
    // `cpuClock` (seconds of this thread's CPU, optional) measures what each frame costs.
    // `timeScale`: game seconds per frame second; the bot's 10x by default, 1 for frames of the
    // game time a player sees (the bot still moves as soon as the board is still).
    static AutoPlayRoomResult Play(int stage, int roomIndex, std::uint64_t seed, int moveLimit,
                                   const std::function<double()>& wallClock = {},
                                   const std::function<double()>& cpuClock = {},
                                   float timeScale = GameConstants::DEBUG_AUTO_PLAY_TIMESCALE);
    // A fresh engine holding room `roomIndex` (from 0) of `stage` from `seed`, headless, on the
    // bot's sped-up clock, not drawn and without camera shake: what every simulated player
    // plays on. The caller sets the bot's switches and runs the frames.
    static GameLayer* SetUpRoom(int stage, int roomIndex, std::uint64_t seed);
};

} // namespace km
