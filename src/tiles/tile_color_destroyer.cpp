/*
 * A hit by a match makes this tile ask the game world for a target cell, send a beam there and
 * strike the cell after the beam has arrived. The tile itself stays on the board. Hits of other
 * kinds, and those during the cooldown, merely end its busy state.
 */
#include "tiles/tile_color_destroyer.h"

#include "board/board_effects.h"
#include "board/game_layer.h"
#include "effects/pat_color_destroyer_light_beam.h"
#include "engine/core/game_object.h"
#include "foundation/tq_event_manager.h"

namespace km {

void TileColorDestroyer::Reset() {
    TilePlain::Reset();
    coolingDown = false;
}

void TileColorDestroyer::TileDestroy() {
    moving = false;
    if ((deleteEffect != TILE_DELETE_EFFECT::MATCH && deleteEffect != TILE_DELETE_EFFECT::MATCHFORMBOMB) ||
        coolingDown) {
        return;
    }
    // The cooldown starts before a target is sought, so a match that finds none still uses up the
    // two seconds.
    coolingDown = true;
    Invoke("ResetCoolingDownFlag", kCoolingDownSeconds, [this] { ResetCoolingDownFlag(); });
    Room* layer = room();
    const Vector2 target = layer && layer->gameWorld
                               ? layer->gameWorld->BombRandomTargetBaseOnPriority(nullptr, layer)
                               : Vector2{-1.0f, -1.0f};
    if (target.x >= 0) {
        PerformBombRandomTarget(target);
        TQEventManager::TriggerEvent("eventBlastColorDestroyer");
    }
}

void TileColorDestroyer::PerformBombRandomTarget(Vector2 checkPt) {
    Room* layer = room();
    if (!layer || !layer->gameWorld) {
        return;
    }
    const Vector3 from = transform()->position();
    const Vector3 to = layer->BoardTransform()->TransformPoint(GameLayer::GetPositionOfIndex(checkPt));
    if (GameObject* fx = BoardEffects::Spawn("Prefabs/Particles/PatColorDestroyerLightBeam", from)) {
        if (auto* beam = fx->GetComponent<PatColorDestroyerLightBeam>()) {
            // The beam gets the same flight time that the delay below is built on; it must be set
            // before Shoot.
            beam->durationMove = durationMove;
            beam->Shoot(from, to);
        }
    }
    // The strike comes 0.5 + 0.8 = 1.3 s after the shot, so 0.8 s after the beam's flight ends.
    const float delay = durationMove + kHitExtraDelay;
    Tile* t = layer->gameWorld->GetTile(checkPt, GameWorld::kTileTag);
    if (!t) {
        layer->DestroyBackTile(checkPt.x, checkPt.y, delay, true);
        return;
    }
    // The beam is already on its way, but for these tiles nothing is struck, not even the back
    // tile.
    if (t->moving || t->currentType == TILE_TYPE::COLORDESTROYER || t->currentType == TILE_TYPE::KEY) {
        return;
    }
    // Add-ons are taken off at once, not when the beam lands, so the delayed hit meets the tile
    // without them.
    if (t->currentType == TILE_TYPE::LOCK || t->currentType == TILE_TYPE::BLOCK ||
        t->currentType == TILE_TYPE::FROZEN || t->currentType == TILE_TYPE::BLOCKWEB) {
        t->RemoveAllAddonComponents();
    }
    layer->DestroyBackTile(checkPt.x, checkPt.y, delay, true);
    t->DestoryTileWithEffect(TILE_DELETE_EFFECT::BYBOMB, delay);
}

} // namespace km
