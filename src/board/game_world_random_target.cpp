// Where a random bomb shoots: the priority list over every cell of the board.
#include "board/game_params.h"
#include "board/game_world.h"
#include "board/room.h"
#include "tiles/tile.h"
#include "tiles/tile_block_cake.h"
#include "tiles/tile_color_cube.h"
#include "tiles/tile_traffic_light.h"

#include <algorithm>

namespace km {

namespace {

// Picks the cell a random bomb aims at by giving each cell outside ignoreList a priority from 2
// (best) to 8, or kNoPriority for no target. The cells are gathered, shuffled and ranked in one
// pass that keeps the lowest number, so chance decides only between equals. The chosen cell is
// appended to ignoreList, so a caller passing the same list again does not get it twice.
constexpr int kNoPriority = 10;

bool Listed(const std::vector<Vector2>* list, int x, int y) {
    if (!list) {
        return false;
    }
    return std::any_of(list->begin(), list->end(), [x, y](Vector2 c) {
        return static_cast<int>(c.x) == x && static_cast<int>(c.y) == y;
    });
}

} // namespace

// Returns (-1, -1) and leaves ignoreList unchanged when no cell qualifies. With a null room the
// gap checks are skipped.
Vector2 GameWorld::BombRandomTargetBaseOnPriority(std::vector<Vector2>* ignoreList, const Room* room) {
    const GameParams& params = GameParams::Instance();
    const Room* layer = room;
    std::vector<Vector2> candidates;
    candidates.reserve(static_cast<std::size_t>(params.cols * params.rows));
    for (int x = 0; x < params.cols; ++x) {
        for (int y = 0; y < params.rows; ++y) {
            if (!Listed(ignoreList, x, y)) {
                candidates.emplace_back(static_cast<float>(x), static_cast<float>(y));
            }
        }
    }
    // Ties go to the later candidate, so without the shuffle the highest column and row among
    // equals would win each time.
    Shuffle(candidates);
    const int backTag = static_cast<int>(WORLD_OBJECT::BACKTILE);
    int best = kNoPriority;
    Vector2 chosen{-1.0f, -1.0f};
    Vector2 chosenKey{-1.0f, -1.0f};
    for (const Vector2& c : candidates) {
        const int x = static_cast<int>(c.x);
        const int y = static_cast<int>(c.y);
        // Gaps are never aimed at, even when something was left standing there.
        if (layer && !layer->CheckLayoutHasSth(x, y)) {
            continue;
        }
        const Tile* t = TileAt(x, y);
        // A back tile lifts an empty cell from no target to 6, a coin from 7 to 6 and plain tiles
        // or bombs from 8 to 6.
        const bool back = GetBackTile(x, y, backTag) != nullptr;
        int p = kNoPriority;
        Vector2 cell = c;
        Vector2 key{-1.0f, -1.0f};
        if (!t) {
            p = back ? 6 : kNoPriority;
        } else if (!t->moving) {
            // A moving tile does not get here and keeps kNoPriority, even over a back tile.
            switch (t->currentType) {
            case TILE_TYPE::ICEBOMB:
                p = 2;
                break;
            case TILE_TYPE::BLOCKMOVABLE:
                p = 3;
                break;
            case TILE_TYPE::SUPERRUNE:
            case TILE_TYPE::KEY: {
                // The first tile below, past gaps, empty cells and colour destroyers.
                for (int below = y - 1; below >= 0; --below) {
                    // Example: a key at (3, 5) over an empty (3, 4), a COLORDESTROYER at (3, 3)
                    // and a resting NORMAL at (3, 2) gives priority 3 with cell (3, 2) and key (3,
                    // 5).
                    const Tile* u = TileAt(x, below);
                    if (!u || (layer && !layer->CheckLayoutHasSth(x, below))) {
                        continue;
                    }
                    if (u->currentType == TILE_TYPE::COLORDESTROYER) {
                        continue;
                    }
                    // A cell already shot at is not shot at again through the key.
                    if (!u->moving && u->currentType == TILE_TYPE::NORMAL && !Listed(ignoreList, x, below)) {
                        p = 3;
                        cell = Vector2{static_cast<float>(x), static_cast<float>(below)};
                        if (t->currentType == TILE_TYPE::KEY) {
                            key = c;
                        }
                    }
                    // The first tile not skipped ends the search; if it does not qualify, the key
                    // or rune is no target.
                    break;
                }
                break;
            }
            case TILE_TYPE::BOMBCOLORLOCKED:
            case TILE_TYPE::LOCK:
            case TILE_TYPE::FROZEN:
            case TILE_TYPE::GENCOINJAR:
            case TILE_TYPE::SHIELD:
            case TILE_TYPE::LADYBUG:
                p = 4;
                break;
            case TILE_TYPE::TRAFFICLIGHT: {
                // A light that is on has nothing left to take.
                const auto* light = dynamic_cast<const TileTrafficLight*>(t);
                p = light && light->lightOn() ? kNoPriority : 4;
                break;
            }
            case TILE_TYPE::COLORCUBE: {
                const auto* cube = dynamic_cast<const TileColorCube*>(t);
                p = cube && cube->mask() == TileColorCube::kAllCleared ? kNoPriority : 4;
                break;
            }
            case TILE_TYPE::BLOCKCAKE: {
                const auto* cake = dynamic_cast<const TileBlockCake*>(t);
                // A failed cast means no target here, while the light and the cube above fall back
                // to 4.
                p = cake && cake->level >= 1 ? 4 : kNoPriority;
                break;
            }
            case TILE_TYPE::MINE:
                p = 5;
                break;
            case TILE_TYPE::BLOCK:
            case TILE_TYPE::BLOCKWEB:
            case TILE_TYPE::BOMBINACTIVE:
                p = 6;
                break;
            case TILE_TYPE::COIN:
                p = back ? 6 : 7;
                break;
            case TILE_TYPE::NORMAL:
            case TILE_TYPE::BOMBSMALL:
            case TILE_TYPE::BOMBHORIZONTAL:
            case TILE_TYPE::BOMBVERTICAL:
            case TILE_TYPE::BOMBRANDOM:
            case TILE_TYPE::BOMBCOLOR:
            case TILE_TYPE::COLORDESTROYER:
                p = back ? 6 : 8;
                break;
            default:
                break;
            }
        }
        // The first test is needed because best starts at kNoPriority: with p <= best alone, a
        // cell without priority could be chosen.
        if (p < kNoPriority && p <= best) {
            best = p;
            chosen = cell;
            chosenKey = key;
        }
    }
    if (ignoreList && chosen.x >= 0.0f) {
        ignoreList->push_back(chosen);
        // The key's own cell is listed too, so a later call skips it; for a SUPERRUNE only the
        // cell below is listed.
        if (chosenKey.x >= 0.0f) {
            ignoreList->push_back(chosenKey);
        }
    }
    return chosen;
}

} // namespace km
