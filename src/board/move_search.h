// The move search, one phase of the room: every swap that would do something, in scan order,
// for the hint, the bot, the shuffle and the fill's check. It reads the world's packed board
// and owns only the layout mask it keeps while the layout stays.
#pragma once

#include "board/game_constants.h"
#include "board/hint_tiles.h"

#include <array>
#include <vector>

namespace km {

class GameLayer;
class GameLayout;

class MoveSearch {
public:
    explicit MoveSearch(GameLayer& room) : room_(room) {}
    MoveSearch(const MoveSearch&) = delete;
    MoveSearch& operator=(const MoveSearch&) = delete;

    // Replaces `found` with every useful swap of the room's board (GameLayer::DetectPossibleSwap).
    void Detect(std::vector<HintTiles>& found);

private:
    void RefreshLayoutMask();

    GameLayer& room_;
    // Which cells the current layout uses.
    std::array<std::array<bool, GameConstants::kMaxRows>, GameConstants::kMaxCols> layoutMask{};
    const GameLayout* layoutMaskOwner = nullptr;
};

} // namespace km
