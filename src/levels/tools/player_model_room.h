// Plays one room headless as a person would, from a seed: at every wait for a swap it weighs
// the possible moves (back tiles broken, cells under the key cleared, bombs formed or set off)
// and plays the best, with noise and the odd careless move drawn from a stream of its own, so
// the room's rules draw exactly what they draw for any other player. The same stage, room and
// seed give the same play every time. Resets the engine before and after.
#pragma once

#include "board/hint_tiles.h"
#include "engine/core/random.h"

#include <cstdint>
#include <string>
#include <vector>

namespace km {

class GameLayer;

// One room played by a bot: won, given up after its move limit, or reset by the room.
struct RoomPlay {
    bool won = false;
    bool ended = false;
    int moves = 0;
    double gameSeconds = 0.0;
    long frames = 0;
    std::string setupError;
};

class PlayerModelRoom {
public:
    // What a person sees in a move, in points.
    static constexpr float kCellWeight = 1.0f;     // each gem matched
    static constexpr float kBackTileWeight = 3.0f; // each back tile under the match
    static constexpr float kKeyWayWeight = 4.0f;   // each cell cleared below the key
    static constexpr float kFormBombWeight = 6.0f; // a match of four, five, an L/T or a square
    static constexpr float kBombSwapWeight = 8.0f; // two bombs together, or a colour bomb
    // Up to this many points of whim on every move, and the share of moves made without looking.
    static constexpr float kNoisePoints = 4.0f;
    static constexpr float kCarelessChance = 0.1f;
    // Game time after which a room that never ends is given up (never expected).
    static constexpr double kMaxGameSeconds = 4.0 * 3600.0;

    // `roomIndex` from 0; `moveLimit` moves after which the player gives up (0: never).
    static RoomPlay Play(int stage, int roomIndex, std::uint64_t seed, int moveLimit);

    // The points of one possible move on the board as it stands.
    static float MoveValue(const GameLayer& layer, const HintTiles& hint);
    // The move a person picks from `moves` (not empty): the best by points plus whim.
    static std::size_t Choose(const GameLayer& layer, const std::vector<HintTiles>& moves,
                              RandomGenerator& whim);
};

} // namespace km
