/*
 * Blasts a row from the bomb outwards and keeps the bomb's tile in place until the wave has
 * passed. TileDestroy hands every cell to HitCellByBomb with a delay that grows with its distance,
 * and notes the latest delay that met a tile. BombLineDestroyWithExtraDelay then hides the picture
 * early and removes the tile late. HitCellByBomb is shared with the vertical line bomb.
 */
#include "tiles/tile_bomb_line_h.h"

#include "board/affect_area.h"
#include "board/board_effects.h"
#include "board/board_sound.h"
#include "board/game_layer.h"
#include "board/game_params.h"
#include "effects/pat_bomb_line_destroy.h"
#include "engine/core/game_object.h"
#include "foundation/tq_event_manager.h"

#include <algorithm>
#include <cstdlib>

namespace km {

// A cell with a tile has only the tile hit here; the back tile is addressed directly only when the
// cell is empty.
void HitCellByBomb(Room* layer, int x, int y, float delay) {
    if (!layer || !layer->gameWorld) {
        return;
    }
    if (Tile* t = layer->gameWorld->TileAt(x, y)) {
        t->DestoryTileWithEffect(TILE_DELETE_EFFECT::BYBOMB, delay);
    } else {
        layer->DestroyBackTile(static_cast<float>(x), static_cast<float>(y), delay, false);
    }
}

namespace {

void ShowAffectArea(Room* layer, int x, int y, float seconds) {
    if (!layer || !layer->gameWorld) {
        return;
    }
    if (AffectArea* area =
            layer->gameWorld->GetAffectArea(x, y, static_cast<int>(WORLD_OBJECT::AFFECTAREA))) {
        area->Show(seconds);
    }
}

} // namespace

void TileBombLineH::TileDestroy() {
    // Every blast counts for the achievements, whatever set it off.
    TQEventManager::TriggerEvent("eventBlastLineBomb");
    const Vector2 idx = CellIndex();
    BoardSound::Play(BOARD_SOUND::BOMB_LINE, 0, BoardSound::kBurstInterval);
    Room* layer = room();
    float longest = 0.0f;
    if (idx.x >= 0.0f && layer && layer->gameWorld) {
        const int bx = static_cast<int>(idx.x);
        const int by = static_cast<int>(idx.y);
        const int cols = GameParams::Instance().cols;
        // The time to the farther end of the row. All cells use it, so the whole overlay goes out
        // together: with 9 columns and the bomb at column 2, it is the burst delay plus 0.6 s.
        const float overlay = std::max(GameConstants::kLineBombBurstDelay + kCellDelay * bx,
                                       GameConstants::kLineBombBurstDelay + kCellDelay * (cols - 1 - bx));
        for (int x = 0; x < cols; ++x) {
            const float d =
                GameConstants::kLineBombBurstDelay + kCellDelay * static_cast<float>(std::abs(x - bx));
            // Empty cells do not prolong the wait: if the farthest tile is three columns away,
            // `longest` is the burst delay plus 0.3 s, however wide the row is.
            if (layer->gameWorld->TileAt(x, by)) {
                longest = std::max(longest, d);
            }
            HitCellByBomb(layer, x, by, d);
            ShowAffectArea(layer, x, by, overlay + GameConstants::kNormalAffectShowing);
        }
    }
    BombLineDestroyWithExtraDelay(longest + GameConstants::kBomb_H_X_ExtraDelay);
    if (idx.x >= 0.0f && layer) {
        // The bomb's own tile still fills this cell, so HitCellByBomb does not address the back
        // tile under it.
        layer->DestroyBackTile(idx.x, idx.y, 0.0f, false);
        layer->ShakeScreenByLineBomb();
        layer->SetCompliment(COMPLIMENT::BOMB);
    }
    if (GameObject* fx =
            BoardEffects::Spawn("Prefabs/Particles/PatBombLineHDestroy", transform()->position())) {
        if (auto* line = fx->GetComponent<PatBombLineDestroy>()) {
            line->SetColor(room(), currentSubType);
        }
    }
}

void TileBombLineH::BombLineDestroyWithExtraDelay(float delay) {
    BoardEffects::Spawn("Prefabs/Particles/PatBombGeneralDestroy", transform()->position());
    // The picture goes after 0.4 s, while the tile itself holds the cell until `delay` has passed.
    Invoke("HideTile", kHideSeconds, [this] { HideTile(); });
    Invoke("AniCB_Destroy", delay, [this] { AniCB_Destroy(); });
}

void TileBombLineH::BombLineDestroy() {
    BombLineDestroyWithExtraDelay(kHideSeconds);
}

void TileBombLineH::SetAdditionalSpritesDisplayOrder(int /*order*/) {
    // The gem is drawn into the bomb's own picture.
}

} // namespace km
