/*
 * Picks a target kind or colour, gathers the matching tiles and strikes them in a chain.
 * TileDestroy adds up the running delay `d`, which times the hits, the rays, the bomb's own
 * removal and the dark screen. AddExpandingRay hands each ray to the board's timer, so the rays do
 * not depend on the bomb tile. Reset must clear the target, because TileDestroy draws a colour
 * only when none is set.
 */
#include "tiles/tile_bomb_color.h"

#include "board/board_effects.h"
#include "board/board_sound.h"
#include "board/game_layer.h"
#include "board/game_params.h"
#include "effects/pat_bomb_color_lightning.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "foundation/tq_event_manager.h"

#include <algorithm>

namespace km {

namespace {

// A ray shows for 0.9 s and shrinks away in 0.2 s.
constexpr float kRaySeconds = PatBombColorLightning::kShowSeconds + PatBombColorLightning::kShrinkSeconds;

} // namespace

void TileBombColor::Reset() {
    // A recycled bomb must not keep the target of its previous life.
    targetType = TILE_TYPE::NORMAL;
    targetSubType = -1;
    TilePlain::Reset();
}

void TileBombColor::TileDestroy() {
    BoardSound::Play(BOARD_SOUND::BOMB_COLOR, 0, BoardSound::kBurstInterval);
    // The swap leaves the other tile's kind and colour on the tile.
    if (colorBombTargetType != TILE_TYPE::UNDEFINED) {
        targetType = colorBombTargetType;
        targetSubType = colorBombTargetSubType;
    }
    // A coin target may keep sub type -1, which switches off the colour test below and leaves only
    // the test for coins.
    if (targetType != TILE_TYPE::COIN && targetSubType == -1) {
        targetSubType = Random::Range(1, GameConstants::kMaxTileSubType + 1);
    }
    Room* layer = room();
    const Vector2 idx = CellIndex();
    const Vector3 p = transform()->localPosition();
    float d = 0.0f;
    if (idx.x >= 0.0f && layer && layer->gameWorld) {
        const GameParams& params = GameParams::Instance();
        std::vector<Tile*> targets;
        for (int x = 0; x < params.cols; ++x) {
            for (int y = 0; y < params.rows; ++y) {
                Tile* t = layer->gameWorld->TileAt(x, y);
                // Tiles already moving are passed over, as are colour destroyers and cells without
                // layout.
                if (!t || t->moving || t->currentType == TILE_TYPE::COLORDESTROYER ||
                    !layer->CheckLayoutHasSth(x, y)) {
                    continue;
                }
                const bool coin = targetType == TILE_TYPE::COIN && t->currentType == TILE_TYPE::COIN;
                // The check against -1 keeps colourless tiles from matching an unset colour.
                const bool colour = targetSubType != -1 && t->currentSubType == targetSubType;
                if (coin || colour) {
                    targets.push_back(t);
                }
            }
        }
        // Shuffling before the cut makes the choice random when more tiles match than the limit
        // allows; it also sets the order of the chain.
        GameWorld::Shuffle(targets);
        const std::size_t count =
            std::min(static_cast<std::size_t>(GameConstants::kColorBombMaxDestroyCount), targets.size());
        Vector3 origin = p;
        for (std::size_t i = 0; i < count; ++i) {
            Tile* t = targets[i];
            const Vector3 to = t->transform()->localPosition();
            // With three targets the rays start at 0, 0.1 and 0.2 s and the hits land at 0.3, 0.4
            // and 0.5 s. `d` ends at 0.3, so the bomb's removal is due then and the shadow gets
            // 1.4 s.
            t->DestoryTileWithEffect(TILE_DELETE_EFFECT::BYCOLORBOMB, d + kFirstHitDelay);
            AddExpandingRay(origin, to, d);
            // The next ray starts where this one ended, which makes a chain instead of a star.
            origin = to;
            d += showExpandingRayDelay;
        }
    }
    HideTile();
    BoardEffects::Spawn("Prefabs/Particles/PatBombColorDestroy", transform()->position());
    if (layer && idx.x >= 0.0f) {
        // The loop strikes tiles, so the back tile under the bomb itself is hit here.
        layer->DestroyBackTile(idx.x, idx.y, 0.0f, false);
    }
    Invoke("AniCB_Destroy", d, [this] { AniCB_Destroy(); });
    if (layer) {
        layer->SetCompliment(COMPLIMENT::SUPERBOMB);
        layer->ScreenShadow(d + kShadowExtraSeconds);
    }
    TQEventManager::TriggerEvent("eventBlastColorBomb");
}

void TileBombColor::AddExpandingRay(Vector3 orgPos, Vector3 newPos, float delay) {
    // The ray belongs to the board: it outlives the bomb tile, which leaves before the last ray.
    Room* layer = room();
    if (!layer) {
        return;
    }
    Transform* board = layer->BoardTransform();
    // The callback captures the board's transform and not `this`. The points become world
    // positions only when the ray is due, so they follow the board if it has moved by then.
    layer->Later("AddExpandingRay", delay, [board, orgPos, newPos] {
        const Vector3 from = board->TransformPoint(orgPos);
        const Vector3 to = board->TransformPoint(newPos);
        if (GameObject* fx = BoardEffects::Spawn("Prefabs/Particles/PatBombColorLightning", to)) {
            if (auto* ray = fx->GetComponent<PatBombColorLightning>()) {
                ray->ShootWithDelay(from, to, 0.0f);
            }
            GameObject::Destroy(fx, kRaySeconds);
        }
    });
}

} // namespace km
