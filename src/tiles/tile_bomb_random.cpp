/*
 * Sends a shot from the bomb to one cell chosen by the game world and hits that cell when the shot
 * has landed. TileDestroy asks for the target, PerformBombRandomTarget launches the shot through
 * ShootEffect, and the flight time it returns delays the hit. The bomb's own removal runs on a
 * separate fixed timer.
 */
#include "tiles/tile_bomb_random.h"

#include "board/board_effects.h"
#include "board/board_sound.h"
#include "board/game_layer.h"
#include "effects/pat_bomb_random_move.h"
#include "engine/core/game_object.h"
#include "foundation/tq_event_manager.h"

namespace km {

float TileBombRandom::FlightSeconds(Vector3 from, Vector3 to) {
    // Grows with the distance in board units: from (0, 0) to (3, 4) it is the minimum time plus 5
    // times the time per position.
    return movementMinimumTime + Vector3::Distance(from, to) * movementTimePerPosition;
}

float TileBombRandom::ShootEffect(Room* layer, Vector3 from, Vector2 target) {
    const Vector3 to = GameLayer::GetPositionOfIndex(target);
    const float flight = FlightSeconds(from, to);
    // Without a board there is no effect, but the caller still gets the flight time.
    if (!layer) {
        return flight;
    }
    const Vector3 toWorld = layer->BoardTransform()->TransformPoint(to);
    if (GameObject* fx = BoardEffects::Spawn("Prefabs/Particles/PatBombRandomDestroy", toWorld)) {
        if (auto* shot = fx->GetComponent<PatBombRandomMove>()) {
            shot->Shoot(layer->BoardTransform()->TransformPoint(from), toWorld);
        } else {
            // An effect without the move component has nothing here to steer it, so it is removed
            // once the flight time is over.
            GameObject::Destroy(fx, flight);
        }
    }
    return flight;
}

void TileBombRandom::TileDestroy() {
    BoardSound::Play(BOARD_SOUND::BOMB_RANDOM, 0, BoardSound::kBurstInterval);
    Room* layer = room();
    const Vector2 idx = CellIndex();
    if (layer && layer->gameWorld) {
        const Vector2 target = layer->gameWorld->BombRandomTargetBaseOnPriority(&ignoreList, layer);
        // A negative x means that no target was found; the bomb then leaves without a shot.
        if (target.x >= 0.0f) {
            PerformBombRandomTarget(target);
        }
        if (idx.x >= 0.0f) {
            layer->DestroyBackTile(idx.x, idx.y, 0.0f, false);
        }
    }
    Invoke("BombRandomDestroy", kLeaveSeconds, [this] { BombRandomDestroy(); });
    BoardEffects::Spawn("Prefabs/Particles/PatBombGeneralDestroy", transform()->position());
    if (layer) {
        layer->SetCompliment(COMPLIMENT::BOMB);
    }
    TQEventManager::TriggerEvent("eventBlastRandomBomb");
}

void TileBombRandom::PerformBombRandomTarget(Vector2 checkPt) {
    HideTile();
    Room* layer = room();
    if (!layer || !layer->gameWorld) {
        return;
    }
    movementDuration = ShootEffect(room(), transform()->localPosition(), checkPt);
    // The hit waits for the flight and the effect time after it, and the delay is handed to the
    // target, not kept by the bomb.
    const float delay = movementDuration + effectDuration;
    const int x = static_cast<int>(checkPt.x);
    const int y = static_cast<int>(checkPt.y);
    if (Tile* t = layer->gameWorld->TileAt(x, y)) {
        // A busy tile is left alone: it is already on its way out or still falling.
        if (!t->moving) {
            t->DestoryTileWithEffect(TILE_DELETE_EFFECT::BYBOMB, delay);
            t->ShakeAllByBomb(checkPt, kShakePower, delay);
        }
    } else {
        layer->DestroyBackTile(checkPt.x, checkPt.y, delay, false);
    }
}

void TileBombRandom::BombRandomDestroy() {
    AniCB_Destroy();
}

} // namespace km
