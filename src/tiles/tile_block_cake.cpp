/*
 * Keeps the two laser bits of one cake quarter and runs the cake's end. TileDestroy turns a hit
 * into a new level, and SetLevel passes it to the controller quarter, whose `lasers` are the
 * objects switched. Controller and position must therefore be set before SetLevel can show
 * anything. TileRealDestroy starts the timers of the end, and only the bottom-left quarter fires
 * the line blasts.
 */
#include "tiles/tile_block_cake.h"

#include "board/bomb_combine_manager.h"
#include "engine/core/game_object.h"
#include "foundation/tq_event_manager.h"

#include <string>

namespace km {

namespace {

// Laser objects of each quarter (for bit 1, for bit 2), by position 1..4.
constexpr int kLaserWiring[5][2] = {{-1, -1}, {4, 5}, {3, 2}, {7, 6}, {0, 1}};
// The colour of the cake's line blasts.
constexpr int kLineColour = 1;

} // namespace

void TileBlockCake::Reset() {
    TilePlain::Reset();
    for (int i = 0; i < 8; ++i) {
        // Lasers once found are kept over later resets; only empty slots are looked up.
        if (!lasers[static_cast<std::size_t>(i)]) {
            if (Transform* t = transform()->Find("laser" + std::to_string(i))) {
                lasers[static_cast<std::size_t>(i)] = t->gameObject();
            }
        }
    }
    controllerBlockCake = nullptr;
    matchTileDir = 0;
    level = kFullLevel;
    position = CAKE_POSITION::NOT_DEFINED;
}

void TileBlockCake::SetLevel(int value) {
    level = value < 0 ? 0 : (value > kFullLevel ? kFullLevel : value);
    if (controllerBlockCake) {
        controllerBlockCake->RefreshLasers(position, level);
    }
}

void TileBlockCake::RefreshLasers(CAKE_POSITION pos, int lv) {
    const int p = static_cast<int>(pos);
    // NOT_DEFINED has no wired lasers, so nothing is switched for it.
    if (p < 1 || p > 4) {
        return;
    }
    RefreshTwoLasers(lasers[static_cast<std::size_t>(kLaserWiring[p][0])],
                     lasers[static_cast<std::size_t>(kLaserWiring[p][1])], lv);
}

void TileBlockCake::RefreshTwoLasers(GameObject* obj1, GameObject* obj2, int lv) {
    if (obj1) {
        obj1->SetActive((lv & 1) != 0);
    }
    if (obj2) {
        obj2->SetActive((lv & 2) != 0);
    }
}

void TileBlockCake::TileDestroy() {
    // A match clears at most one bit: level 3 with matchTileDir 1 becomes 2, and a following match
    // with 0 makes it 0. A repeat from the same direction changes nothing.
    int next = level;
    if (deleteEffect == TILE_DELETE_EFFECT::BYBOMB) {
        next = 0;
    } else if (level == 1) {
        next = matchTileDir == 1 ? 0 : 1;
    } else if (level == 2) {
        next = matchTileDir == 0 ? 0 : 2;
    } else if (level == 3) {
        next = matchTileDir == 1 ? 2 : 1;
    }
    SetLevel(next);
    moving = false;
}

void TileBlockCake::TileRealDestroy() {
    // A second call would schedule the blast and the removal again.
    if (moving) {
        return;
    }
    moving = true;
    if (position == CAKE_POSITION::BOTTOM_LEFT) {
        Invoke("PerformHVLineBomb", kBlastDelay, [this] { PerformHVLineBomb(); });
        TQEventManager::TriggerEvent("eventBlastBlockCake");
    }
    // The back tiles under it stay: the cells refill and play breaks them.
    Invoke("AniCB_Destroy", kLeaveSeconds, [this] { AniCB_Destroy(); });
}

void TileBlockCake::PerformHVLineBomb() {
    const Vector2 idx = CellIndex();
    Room* board = room();
    if (idx.x < 0 || !board) {
        return;
    }
    // Both rows and both columns through the cake, as line bombs blast them.
    BombCombineManager::DestroyLineH(*board, idx, kLineColour);
    // Each quarter starts one line: with the bottom-left at (3, 4), rows 4 and 5 and columns 3 and
    // 4 are blasted.
    BombCombineManager::DestroyLineH(*board, Vector2{idx.x + 1.0f, idx.y + 1.0f}, kLineColour);
    BombCombineManager::DestroyLineV(*board, Vector2{idx.x, idx.y + 1.0f}, kLineColour);
    BombCombineManager::DestroyLineV(*board, Vector2{idx.x + 1.0f, idx.y}, kLineColour);
}

} // namespace km
