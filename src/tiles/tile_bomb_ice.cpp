/*
 * Counts moves until the bomb is armed, then freezes the neighbours in the computer's turn.
 * ExecuteStep only sets `activated`; Play uses it up, reserves the neighbours through their
 * `moving` flag and freezes them from a delayed callback. UpdateCountDown shifts the starting
 * count and so must follow Reset, which sets it to 0. TileDestroy is the other way out and freezes
 * nothing.
 */
#include "tiles/tile_bomb_ice.h"

#include "board/board_effects.h"
#include "board/game_layer.h"
#include "board/game_params.h"
#include "engine/core/game_object.h"
#include "engine/core/object_ref.h"
#include "engine/tween/tweens.h"
#include "foundation/tq_event_manager.h"

#include <algorithm>

namespace km {

void TileBombIce::Reset() {
    TilePlain::Reset();
    targetStep = 0;
    activated = false;
    UpdateGlow();
}

void TileBombIce::UpdateGlow() {
    // The glow ("ps", start size targetStep x 0.31 + 0.5) is optional content.
}

bool TileBombIce::ExecuteStep(int /*step*/) {
    // Tested first, because -1 would otherwise be counted up like any other step.
    if (targetStep == kNeverGoesOff) {
        return false;
    }
    // From 0, eight moves raise the count to 8; the ninth finds 8 > 7 and arms the bomb. The
    // result is false even then, and IsActivated tells the state.
    if (targetStep > maxDuration - 1) {
        activated = true;
    } else {
        targetStep += 1;
        UpdateGlow();
    }
    return false;
}

void TileBombIce::UpdateCountDown(int value, int /*movesMade*/) {
    if (value >= kInfiniteCountDown) {
        targetStep = kNeverGoesOff;
    } else if (value >= 1) {
        // Armed on the value-th move: maxDuration + 1 - value steps are already behind it.
        targetStep = std::max(0, maxDuration + 1 - value);
    }
    UpdateGlow();
}

bool TileBombIce::CanFrozenTile(const Tile* aTile) {
    if (!aTile) {
        return false;
    }
    if (aTile->IsNormalTiles()) {
        return true;
    }
    switch (aTile->currentType) {
    case TILE_TYPE::LOCK:
    case TILE_TYPE::BLOCK:
    case TILE_TYPE::FROZEN:
    case TILE_TYPE::BLOCKWEB:
    case TILE_TYPE::COIN:
    case TILE_TYPE::LADYBUG:
    case TILE_TYPE::BOMBINACTIVE:
    case TILE_TYPE::KEY:
        return true;
    case TILE_TYPE::ICEBOMB: {
        const auto* other = dynamic_cast<const TileBombIce*>(aTile);
        // An armed ice bomb is left out, so that it can still have its own turn in Play.
        return other && !other->activated;
    }
    default:
        return false;
    }
}

bool TileBombIce::Play() {
    if (!activated) {
        return false;
    }
    // Cleared at once, so a second call in the same turn does nothing.
    activated = false;
    Room* layer = room();
    const Vector2 idx = CellIndex();
    if (layer && layer->gameWorld && idx.x >= 0) {
        const auto& dirs = GameParams::Instance().eightDirections;
        for (int i = 0; i < 4; ++i) {
            const int x = static_cast<int>(idx.x + dirs[i].x);
            const int y = static_cast<int>(idx.y + dirs[i].y);
            if (!GameParams::Instance().IsValidRange(x, y)) {
                continue;
            }
            Tile* n = layer->gameWorld->TileAt(x, y);
            // A neighbour already reserved by another ice bomb is moving, so it is not frozen
            // twice.
            if (!n || n->moving || !CanFrozenTile(n)) {
                continue;
            }
            // Holds the neighbour still until the callback releases it 0.9 s later.
            n->moving = true;
            ObjectRef<Tile> ref(n);
            Invoke("FreezeNeighbour", kFreezeDelay, [this, ref, x, y] {
                Tile* t = ref.Get();
                Room* board = room();
                // The tile must still be the one in that cell (a recycled tile is left alone).
                if (!t || !board || !board->gameWorld || board->gameWorld->TileAt(x, y) != t) {
                    return;
                }
                t->moving = false;
                // A tile that is frozen already has its frozen parts reset instead of getting a
                // second add-on.
                if (t->currentType == TILE_TYPE::FROZEN) {
                    t->ResetFrozenComponents();
                } else {
                    t->AddComponent(TILE_ADDON_COMPONENT::FROZEN, 1, 0);
                    t->PlayComponentInitEffect(TILE_ADDON_COMPONENT::FROZEN);
                }
            });
        }
    }
    BoardEffects::Spawn("Prefabs/Particles/PatBombIceBurst", transform()->position());
    moving = true;
    if (offsetPt) {
        Sequence seq = Tweens::NewSequence();
        seq.Append(Tweens::Scale(*offsetPt->transform(), kGrowScale, kGrowSeconds));
        seq.Append(Tweens::Scale(*offsetPt->transform(), 0.0f, kShrinkSeconds).SetEase(Ease::OUT_QUAD));
        seq.SetLink(*gameObject());
        tweenSequence = seq;
    }
    // The callbacks above use this bomb, so it has to outlast the freeze at 0.9 s; growing and
    // shrinking end at 1.3 s, before it leaves at 1.5 s.
    Invoke("AniCB_Destroy", kLeaveSeconds, [this] { AniCB_Destroy(); });
    if (layer) {
        layer->anyIceBombMelt = true;
    }
    return true;
}

void TileBombIce::TileDestroy() {
    HideTile();
    BoardEffects::Spawn("Prefabs/Particles/PatBombIceDestroy", transform()->position());
    Invoke("AniCB_Destroy", GameConstants::kTileDestroyDuration, [this] { AniCB_Destroy(); });
    TQEventManager::TriggerEvent("eventDestroyIceBomb");
}

} // namespace km
