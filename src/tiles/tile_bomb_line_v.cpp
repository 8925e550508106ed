/*
 * Blasts a column from the bomb outwards. Unlike the horizontal bomb, it schedules its own removal
 * first and after a fixed time, whatever the column holds. The hits are handed out at once with
 * their delays, to the tiles or the board, so the wave goes on after the bomb has left.
 */
#include "tiles/tile_bomb_line_v.h"

#include "board/affect_area.h"
#include "board/board_effects.h"
#include "board/board_sound.h"
#include "board/game_layer.h"
#include "board/game_params.h"
#include "effects/pat_bomb_line_destroy.h"
#include "engine/core/game_object.h"
#include "foundation/tq_event_manager.h"
#include "tiles/tile_bomb_line_h.h"

#include <algorithm>
#include <cstdlib>

namespace km {

void TileBombLineV::TileDestroy() {
    // Every blast counts for the achievements, whatever set it off.
    TQEventManager::TriggerEvent("eventBlastLineBomb");
    const Vector2 idx = CellIndex();
    BoardSound::Play(BOARD_SOUND::BOMB_LINE, 0, BoardSound::kBurstInterval);
    // Called before the check below, so that a bomb without a cell or board still goes away.
    BombLineDestroy();
    Room* layer = room();
    if (idx.x < 0.0f || !layer || !layer->gameWorld) {
        return;
    }
    const int bx = static_cast<int>(idx.x);
    const int by = static_cast<int>(idx.y);
    const int rows = GameParams::Instance().rows;
    // The larger of the two distances decides: with 9 rows and the bomb at row 3, they are 3 and
    // 5, so every cell's overlay lasts the burst delay plus 0.5 s and the normal showing time.
    const float overlay = std::max(GameConstants::kLineBombBurstDelay + kCellDelay * by,
                                   GameConstants::kLineBombBurstDelay + kCellDelay * (rows - 1 - by));
    for (int y = 0; y < rows; ++y) {
        HitCellByBomb(layer, bx, y,
                      GameConstants::kLineBombBurstDelay + kCellDelay * static_cast<float>(std::abs(y - by)));
        if (AffectArea* area =
                layer->gameWorld->GetAffectArea(bx, y, static_cast<int>(WORLD_OBJECT::AFFECTAREA))) {
            area->Show(overlay + GameConstants::kNormalAffectShowing);
        }
    }
    // HitCellByBomb leaves the back tile alone where a tile stands, so the one under the bomb is
    // hit here.
    layer->DestroyBackTile(idx.x, idx.y, 0.0f, false);
    layer->ShakeScreenByLineBomb();
    layer->SetCompliment(COMPLIMENT::BOMB);
    if (GameObject* fx =
            BoardEffects::Spawn("Prefabs/Particles/PatBombLineVDestroy", transform()->position())) {
        if (auto* line = fx->GetComponent<PatBombLineDestroy>()) {
            line->SetColor(room(), currentSubType);
        }
    }
}

void TileBombLineV::BombLineDestroy() {
    BoardEffects::Spawn("Prefabs/Particles/PatBombGeneralDestroy", transform()->position());
    Invoke("AniCB_Destroy", kLeaveSeconds, [this] { AniCB_Destroy(); });
}

void TileBombLineV::SetAdditionalSpritesDisplayOrder(int /*order*/) {
    // The gem is drawn into the bomb's own picture.
}

} // namespace km
