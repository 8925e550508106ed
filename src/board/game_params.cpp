/*
 * Holds the board's direction tables, filled once by the constructor, and the current room size,
 * which a reset returns to its maximum.
 */
#include "board/game_params.h"

#include "engine/core/random.h"

namespace km {

GameParams& GameParams::Instance() {
    // Each thread builds its own instance on first call, so a size set on one thread is not seen
    // on another.
    thread_local GameParams instance;
    return instance;
}

GameParams::GameParams() {
    eightDirections = {Vector2{1, 0}, Vector2{-1, 0}, Vector2{0, 1},  Vector2{0, -1},
                       Vector2{1, 1}, Vector2{1, -1}, Vector2{-1, 1}, Vector2{-1, -1}};
    squareDirections = {{
        {Vector2{0, 0}, Vector2{1, 0}, Vector2{0, 1}, Vector2{1, 1}},
        {Vector2{0, 0}, Vector2{1, 0}, Vector2{0, -1}, Vector2{1, -1}},
        {Vector2{0, 0}, Vector2{-1, 0}, Vector2{0, -1}, Vector2{-1, -1}},
        {Vector2{0, 0}, Vector2{-1, 0}, Vector2{0, 1}, Vector2{-1, 1}},
    }};
    ResetGameParamsForNewLevel();
}

int GameParams::RandomSubType() {
    // The upper bound is exclusive, hence the + 1; 0 is never drawn.
    return Random::Range(1, GameConstants::kMaxTileSubType + 1);
}

void GameParams::ResetGameParamsForNewLevel() {
    // Only the size is reset; the layout and test fields keep their values.
    rows = GameConstants::kMaxRows;
    cols = GameConstants::kMaxCols;
}

} // namespace km
