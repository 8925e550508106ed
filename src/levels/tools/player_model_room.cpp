/*
 * Steps a room frame by frame and makes a swap whenever the board has settled. Play runs the loop
 * and watches for the end of the room, Choose picks from the layer's list of possible swaps, and
 * MoveValue scores one of them from the cells it would match. The whims come from a generator made
 * in Play and handed down, so the order of its draws is part of what makes a play repeatable.
 */
#include "levels/tools/player_model_room.h"

#include "board/auto_play_room.h"
#include "board/game_layer.h"
#include "board/game_params.h"
#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "tiles/tile.h"
#include "tiles/tile_pool.h"
#include "tiles/tile_prefabs.h"

#include <algorithm>
#include <cmath>

namespace km {

namespace {

int Cell(float v) {
    return static_cast<int>(v);
}

// The key's cell, or (-1, -1) while it has not dropped in.
std::pair<int, int> KeyCell(const GameWorld& world) {
    const GameParams& params = GameParams::Instance();
    for (int x = 0; x < params.cols; ++x) {
        for (int y = 0; y < params.rows; ++y) {
            const Tile* t = world.TileAt(x, y);
            if (t && t->currentType == TILE_TYPE::KEY) {
                return {x, y};
            }
        }
    }
    return {-1, -1};
}

} // namespace

// Adds up points per matched cell, then a bonus if the match forms a bomb. Four across with two
// back tiles beneath and no key above gives 4 x 1 + 2 x 3 + 6 = 16, twice the flat 8 of a bomb
// swap.
float PlayerModelRoom::MoveValue(const GameLayer& layer, const HintTiles& hint) {
    if (hint.subType == -1) {
        return kBombSwapWeight;
    }
    const GameWorld& world = *layer.gameWorld;
    const int tx = Cell(hint.toIdx.x);
    const int ty = Cell(hint.toIdx.y);
    const int across = hint.right - hint.left + 1;
    const int upDown = hint.up - hint.down + 1;
    std::vector<std::pair<int, int>> cells;
    if (across >= 3) {
        for (int x = hint.left; x <= hint.right; ++x) {
            cells.emplace_back(x, ty);
        }
    }
    if (upDown >= 3) {
        for (int y = hint.down; y <= hint.up; ++y) {
            // When the row was already added, it holds the crossing cell, which must not count
            // twice: three across and three up make five cells.
            if (y != ty || across < 3) {
                cells.emplace_back(tx, y);
            }
        }
    }
    // Neither direction reaches three, as in a 2 x 2 square, so only the target cell is scored;
    // with squareBomb set and nothing else there, that makes 1 + 6 = 7.
    if (cells.empty()) {
        cells.emplace_back(tx, ty);
    }
    const auto [keyX, keyY] = KeyCell(world);
    float value = 0.0f;
    for (const auto& [x, y] : cells) {
        value += kCellWeight;
        if (world.GetBackTile(x, y, static_cast<int>(WORLD_OBJECT::BACKTILE))) {
            value += kBackTileWeight;
        }
        // While there is no key, keyX is -1 and no cell matches it.
        if (x == keyX && y < keyY) {
            value += kKeyWayWeight;
        }
    }
    if (across >= 4 || upDown >= 4 || (across >= 3 && upDown >= 3) || hint.squareBomb > 0) {
        value += kFormBombWeight;
    }
    return value;
}

std::size_t PlayerModelRoom::Choose(const GameLayer& layer, const std::vector<HintTiles>& moves,
                                    RandomGenerator& whim) {
    // One draw decides on carelessness, then a careful pick draws once per move in list order.
    // Changing the number or order of draws changes the play a seed gives.
    if (whim.Value() < kCarelessChance) {
        return static_cast<std::size_t>(whim.Range(0, static_cast<int>(moves.size())));
    }
    std::size_t best = 0;
    float bestValue = -1.0f;
    for (std::size_t i = 0; i < moves.size(); ++i) {
        const float value = MoveValue(layer, moves[i]) + whim.Range(0.0f, kNoisePoints);
        // The strict comparison keeps the earlier move on a tie.
        if (value > bestValue) {
            bestValue = value;
            best = i;
        }
    }
    return best;
}

RoomPlay PlayerModelRoom::Play(int stage, int roomIndex, std::uint64_t seed, int moveLimit) {
    RoomPlay result;
    // The same room and sped-up clock as the debug bot, so rooms take the same frames per game
    // second.
    GameLayer* layer = AutoPlayRoom::SetUpRoom(stage, roomIndex, seed);
    // The player's whims: a stream apart from the rules' own.
    RandomGenerator whim(seed ^ 0x5DEECE66Dull);
    // The swaps come from this loop, so the layer's own autoplay must be off.
    layer->bot.autoPlay = false;
    layer->player.hintDuration = 0.0f;
    // Running out of game time leaves both won and ended false, which sets it apart from giving
    // up.
    while (Time::time() < kMaxGameSeconds) {
        Application::RunFrame(AutoPlayRoom::kFrameStep);
        result.frames += 1;
        if (!layer->setupError.empty()) {
            result.setupError = layer->setupError;
            break;
        }
        if (layer->fsm.IsStateActive(GameLayer::fsmGameWin)) {
            result.won = true;
            result.ended = true;
            break;
        }
        if (layer->fsm.IsStateActive(GameLayer::fsmGameContinue)) {
            result.ended = true;
            break;
        }
        // Runs further frames until the room waits for a touch, its search for moves is done and
        // no swap is pending; before that the list may not fit the board.
        if (!layer->fsm.IsStateActive(GameLayer::fsmWaitForTouch) || !layer->swapInput.checkedNoMove ||
            !layer->IsTouchAllowed() || layer->swapRules.lastSwapResult == SWAP_RESULT::PENDING ||
            layer->possibleSwapList.empty()) {
            continue;
        }
        // Checked only at a settled wait, so the last allowed move plays out in full and can still
        // win the room.
        if (moveLimit > 0 && layer->player.levelMovedStep >= moveLimit) {
            result.ended = true;
            break;
        }
        // A copy, so that hint stays valid whatever the swap does to the layer's own list.
        const std::vector<HintTiles> moves = layer->possibleSwapList;
        const HintTiles& hint = moves[Choose(*layer, moves, whim)];
        // An undone swap leaves the board as it was: the search runs again before the next pick.
        layer->swapInput.checkedNoMove = false;
        layer->TileSwap(
            SwapTiles(layer->gameWorld->TileAt(Cell(hint.fromIdx.x), Cell(hint.fromIdx.y)), hint.fromIdx,
                      layer->gameWorld->TileAt(Cell(hint.toIdx.x), Cell(hint.toIdx.y)), hint.toIdx));
    }
    // Moves and time are read before the engine is reset below.
    result.moves = layer->player.levelMovedStep;
    result.gameSeconds = Time::time();
    Application::ResetForTests();
    Time::SetTimeScale(1.0f);
    return result;
}

} // namespace km
