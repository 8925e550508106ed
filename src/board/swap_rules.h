// The swap rules, one phase of the room: whether two cells may swap (on the layout, tiles idle
// and touchable, no snake between; a refusal bounces the tile), the swap's movement, and when
// it ends whether it is kept (a bomb pair, a colour bomb, a match) or undone. A kept swap counts
// the move, arms the computer's turn and hands its cells to the destroy pass. It owns the
// result of the last swap asked for.
#pragma once

#include "board/game_constants.h"
#include "board/swap_tiles.h"
#include "engine/core/vector.h"

#include <memory>

namespace km {

class GameLayer;
class Tile;

class SwapRules {
public:
    explicit SwapRules(GameLayer& room) : room_(room) {}
    SwapRules(const SwapRules&) = delete;
    SwapRules& operator=(const SwapRules&) = delete;

    bool AllowSwap(const SwapTiles& swapTiles);
    void TileSwap(const SwapTiles& swapTiles);
    // The swap of the tile on (x, y) with its neighbour in a direction (0 right, 1 left, 2 up,
    // 3 down, the order of eightDirections), as a drag would ask for it. False when the target
    // is off the board or a gap (the tile bounces) or there is no tile to drag.
    bool RequestSwap(int x, int y, int direction);
    bool CheckSwapTilesMatched(const SwapTiles& swapTiles) const;
    void TileSwapSuccess();
    void PlayBounceEffect(Tile* tile, Vector2 target);
    // Two swapped bombs set off a combination (bomb_combine_manager.cpp).
    bool BombCombineSuccess(Tile* tile1, Tile* tile2, Vector2 idx1, Vector2 idx2);

    // What became of the last swap asked for.
    SWAP_RESULT lastSwapResult = SWAP_RESULT::NONE;

private:
    void TileSwapMoveDone(const std::shared_ptr<SwapTiles>& swapTiles);
    bool DestroySuperBombTileBySwap(Tile* tile1, Tile* tile2);

    GameLayer& room_;
};

} // namespace km
