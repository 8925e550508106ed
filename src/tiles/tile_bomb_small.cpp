/*
 * Destroying the bomb strikes the cells around it with delayed hits and then takes the bomb off
 * the board on a timer. The inner 3 x 3 hits are handed straight to the tiles, while the outer
 * ring of an enlarged bomb goes through a timer on the board. largeBomb selects the reach, shake,
 * particles and screen shake, so it must be set before TileDestroy runs.
 */
#include "tiles/tile_bomb_small.h"

#include "board/board_effects.h"
#include "board/board_sound.h"
#include "board/game_layer.h"
#include "board/game_params.h"
#include "engine/core/game_object.h"
#include "engine/core/object_ref.h"
#include "engine/core/random.h"
#include "foundation/tq_event_manager.h"
#include "tiles/tile_bomb_line_h.h"

#include <cstdlib>

namespace km {

namespace {

constexpr float kSmallShakePower = 1.0f;
constexpr float kLargeShakePower = 1.9f;
constexpr float kSmallScreenShake = 0.17f;
constexpr float kLargeScreenShake = 0.6f;

} // namespace

// The enlargement belongs to one life of the tile; without clearing it here, a reused object would
// start as a large bomb.
void TileBombSmall::Reset() {
    largeBomb = false;
    TilePlain::Reset();
}

void TileBombSmall::TileDestroy() {
    // Every blast counts for the achievements, whatever set it off.
    TQEventManager::TriggerEvent("eventBlastSmallBomb");
    const Vector2 idx = CellIndex();
    BoardSound::Play(BOARD_SOUND::BOMB_SMALL, 0, BoardSound::kBurstInterval);
    BombSmallDestroy();
    Room* layer = room();
    // A negative x means the bomb has no cell, so nothing around it is struck or pushed; the
    // sound, particles and screen shake do not depend on the cell.
    if (idx.x >= 0.0f && layer && layer->gameWorld) {
        const GameParams& params = GameParams::Instance();
        const int bx = static_cast<int>(idx.x);
        const int by = static_cast<int>(idx.y);
        // Radius 1 visits 9 cells. Radius 2 visits 25, and dropping the 4 corners leaves the
        // bomb's own cell, 8 inner cells and 12 in the outer ring.
        const int r = largeBomb ? 2 : 1;
        for (int i = -r; i <= r; ++i) {
            for (int k = -r; k <= r; ++k) {
                if (i == 0 && k == 0) {
                    // The bomb is already being destroyed, so in its own cell only the back tile
                    // is struck.
                    layer->DestroyBackTile(idx.x, idx.y, bombSmallDelay, false);
                    continue;
                }
                if (largeBomb && std::abs(i) == 2 && std::abs(k) == 2) {
                    continue;
                }
                const int x = bx + i;
                const int y = by + k;
                if (!params.IsValidRange(x, y)) {
                    continue;
                }
                if (std::abs(i) <= 1 && std::abs(k) <= 1) {
                    if (Tile* t = layer->gameWorld->TileAt(x, y)) {
                        // Inner hits land 0.2 to 0.3 s after the blast, before the bomb leaves its
                        // cell at 0.4 s. The random part keeps them from landing all at once.
                        t->DestoryTileWithEffect(TILE_DELETE_EFFECT::BYBOMB,
                                                 bombSmallDelay + Random::Range(0.0f, kInnerJitter));
                    } else {
                        layer->DestroyBackTile(static_cast<float>(x), static_cast<float>(y), bombSmallDelay,
                                               false);
                    }
                } else {
                    // The ring's delay is 2 x 0.2 s plus up to 0.3 s, so 0.4 to 0.7 s, counted
                    // from the moment the board's short timer fires.
                    DestroyOutsideBoundaryTile(layer->gameWorld->TileAt(x, y), x, y,
                                               2.0f * bombSmallDelay + Random::Range(0.0f, kOuterJitter));
                }
            }
        }
        ShakeAllByBomb(idx, largeBomb ? kLargeShakePower : kSmallShakePower, 0.0f);
    }
    BoardEffects::Spawn(largeBomb ? "Prefabs/Particles/PatBombLargeDestroy"
                                  : "Prefabs/Particles/PatBombSmallDestroy",
                        transform()->position());
    if (layer) {
        layer->ShakeScreen(largeBomb ? kLargeScreenShake : kSmallScreenShake, largeBomb ? 2.0f : 1.0f, 0.0f);
        layer->SetCompliment(COMPLIMENT::BOMB);
    }
}

void TileBombSmall::BombSmallDestroy() {
    BoardEffects::Spawn("Prefabs/Particles/PatBombGeneralDestroy", transform()->position());
    Invoke("AniCB_Destroy", kLeaveSeconds, [this] { AniCB_Destroy(); });
}

void TileBombSmall::DestroyOutsideBoundaryTile(Tile* tile, int x, int y, float delay) {
    // The call is the board's: the bomb itself leaves the board before the ring is hit.
    Room* layer = room();
    if (!layer) {
        return;
    }
    // The tile is looked up at blast time but used a moment later, so a reference that can answer
    // null is kept instead of the raw pointer. An empty cell gives null from the start and leads
    // to the back tile branch.
    ObjectRef<Tile> remembered(tile);
    // Owned by the board, so it runs only while the board lives.
    layer->Later("DestroyOutsideBoundaryTile", kOuterRememberSeconds, [layer, remembered, x, y, delay] {
        Room* board = layer->IsOpen() ? layer : nullptr;
        if (Tile* t = remembered.Get()) {
            t->DestoryTileWithEffect(TILE_DELETE_EFFECT::BYBOMB, delay);
        } else if (board) {
            board->DestroyBackTile(static_cast<float>(x), static_cast<float>(y), delay, false);
        }
    });
}

void TileBombSmall::SetAdditionalSpritesDisplayOrder(int /*order*/) {
    // The gem is drawn into the bomb's own picture.
}

} // namespace km
