#include "tiles/tile_color_destroyer.h"

#include "board/board_effects.h"
#include "board/game_layer.h"
#include "board/game_params.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/tween/tweens.h"
#include "foundation/tq_event_manager.h"
#include "tiles/tile_block_cake.h"
#include "tiles/tile_color_cube.h"
#include "tiles/tile_traffic_light.h"

#include <algorithm>
#include <cmath>

namespace km {

namespace {

constexpr int kNoPriority = 10;
constexpr float kBeamLinger = 2.0f;
constexpr float kBeamStartShare = 0.4f;
constexpr float kBeamSwingDegrees = 45.0f;

// For a rune stone or key at (x, y): the first tile below it (past gaps, empty cells and colour
// destroyers) when that is an idle normal tile; (-1, -1) otherwise.
Vector2 NormalBelow(const GameWorld& world, int x, int y) {
    for (int row = y - 1; row >= 0; --row) {
        const Tile* t = world.TileAt(x, row);
        if (!t || t->currentType == TILE_TYPE::COLORDESTROYER) {
            continue;
        }
        if (!t->moving && t->currentType == TILE_TYPE::NORMAL) {
            return Vector2{static_cast<float>(x), static_cast<float>(row)};
        }
        break;
    }
    return Vector2{-1.0f, -1.0f};
}

int PriorityOf(const GameWorld& world, int x, int y, Vector2& chosen) {
    chosen = Vector2{static_cast<float>(x), static_cast<float>(y)};
    const Tile* t = world.TileAt(x, y);
    const bool back = world.GetBackTile(x, y, static_cast<int>(WORLD_OBJECT::BACKTILE)) != nullptr;
    if (!t) {
        return back ? 6 : kNoPriority;
    }
    if (t->moving) {
        return kNoPriority;
    }
    switch (t->currentType) {
    case TILE_TYPE::ICEBOMB:
        return 2;
    case TILE_TYPE::BLOCKMOVABLE:
        return 3;
    case TILE_TYPE::SUPERRUNE:
    case TILE_TYPE::KEY: {
        chosen = NormalBelow(world, x, y);
        return chosen.x >= 0 ? 3 : kNoPriority;
    }
    case TILE_TYPE::BOMBCOLORLOCKED:
    case TILE_TYPE::LOCK:
    case TILE_TYPE::FROZEN:
    case TILE_TYPE::GENCOINJAR:
    case TILE_TYPE::SHIELD:
    case TILE_TYPE::LADYBUG:
        return 4;
    case TILE_TYPE::TRAFFICLIGHT: {
        const auto* light = dynamic_cast<const TileTrafficLight*>(t);
        return light && light->lightOn() ? kNoPriority : 4;
    }
    case TILE_TYPE::COLORCUBE: {
        const auto* cube = dynamic_cast<const TileColorCube*>(t);
        return cube && cube->mask() == TileColorCube::kAllCleared ? kNoPriority : 4;
    }
    case TILE_TYPE::BLOCKCAKE: {
        const auto* cake = dynamic_cast<const TileBlockCake*>(t);
        return cake && cake->level >= 1 ? 4 : kNoPriority;
    }
    case TILE_TYPE::MINE:
        return 5;
    case TILE_TYPE::BLOCK:
    case TILE_TYPE::BLOCKWEB:
    case TILE_TYPE::BOMBINACTIVE:
        return 6;
    case TILE_TYPE::COIN:
        return back ? 6 : 7;
    default:
        if (t->IsNormalTiles() || t->currentType == TILE_TYPE::COLORDESTROYER) {
            return back ? 6 : 8;
        }
        return back ? 6 : kNoPriority;
    }
}

// Heading from one point to another in degrees [0, 360), 0 = up, clockwise.
float Heading(Vector3 from, Vector3 to) {
    const float d = std::atan2(to.x - from.x, to.y - from.y) * 180.0f / 3.14159265f;
    return d < 0.0f ? d + 360.0f : d;
}

} // namespace

Vector2 BeamTargetByPriority(std::vector<Vector2>* ignoreList) {
    GameLayer* layer = GameLayer::Instance();
    if (!layer || !layer->gameWorld) {
        return Vector2{-1.0f, -1.0f};
    }
    const GameParams& params = GameParams::Instance();
    std::vector<Vector2> candidates;
    for (int x = 0; x < params.cols; ++x) {
        for (int y = 0; y < params.rows; ++y) {
            const Vector2 cell{static_cast<float>(x), static_cast<float>(y)};
            if (ignoreList && std::find(ignoreList->begin(), ignoreList->end(), cell) != ignoreList->end()) {
                continue;
            }
            candidates.push_back(cell);
        }
    }
    GameWorld::Shuffle(candidates);
    int best = kNoPriority;
    Vector2 choice{-1.0f, -1.0f};
    Vector2 owner{-1.0f, -1.0f};
    for (const Vector2& cell : candidates) {
        Vector2 chosen;
        const int p =
            PriorityOf(*layer->gameWorld, static_cast<int>(cell.x), static_cast<int>(cell.y), chosen);
        if (p < kNoPriority && p <= best) {
            best = p;
            choice = chosen;
            owner = cell;
        }
    }
    if (ignoreList && choice.x >= 0) {
        ignoreList->push_back(choice);
        const Tile* t = layer->gameWorld->GetTile(owner, GameWorld::kTileTag);
        if (t && t->currentType == TILE_TYPE::KEY) {
            ignoreList->push_back(owner);
        }
    }
    return choice;
}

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
    coolingDown = true;
    Invoke("ResetCoolingDownFlag", kCoolingDownSeconds, [this] { ResetCoolingDownFlag(); });
    const Vector2 target = BeamTargetByPriority(nullptr);
    if (target.x >= 0) {
        PerformBombRandomTarget(target);
        TQEventManager::TriggerEvent("eventBlastColorDestroyer");
    }
}

void TileColorDestroyer::PerformBombRandomTarget(Vector2 checkPt) {
    GameLayer* layer = GameLayer::Instance();
    if (!layer || !layer->gameWorld) {
        return;
    }
    const Vector3 from = transform()->position();
    const Vector3 to = layer->transform()->TransformPoint(GameLayer::GetPositionOfIndex(checkPt));
    if (GameObject* beam = BoardEffects::Spawn("Prefabs/Particles/PatColorDestroyerLightBeam", from)) {
        const float side = Random::value() < 0.5f ? -1.0f : 1.0f;
        const float aim = Heading(from, to);
        beam->transform()->SetLocalRotationDegrees(aim + side * kBeamSwingDegrees);
        const float length = Vector3::Distance(from, to);
        beam->transform()->SetLocalScale(Vector3{1.0f, length * kBeamStartShare, 1.0f});
        Tweens::Scale(*beam->transform(), Vector3{1.0f, length, 1.0f}, durationMove).SetLink(*beam);
        Tweens::Rotate(*beam->transform(), aim, durationMove)
            .SetEase(Ease::LINEAR)
            .SetLink(*beam)
            .OnComplete([beam] {
                Tweens::DelayedCall(kBeamLinger, [beam] { GameObject::Destroy(beam); }).SetLink(*beam);
            });
    }
    const float delay = durationMove + kHitExtraDelay;
    Tile* t = layer->gameWorld->GetTile(checkPt, GameWorld::kTileTag);
    if (!t) {
        layer->DestroyBackTile(checkPt.x, checkPt.y, delay, true);
        return;
    }
    if (t->moving || t->currentType == TILE_TYPE::COLORDESTROYER || t->currentType == TILE_TYPE::KEY) {
        return;
    }
    if (t->currentType == TILE_TYPE::LOCK || t->currentType == TILE_TYPE::BLOCK ||
        t->currentType == TILE_TYPE::FROZEN || t->currentType == TILE_TYPE::BLOCKWEB) {
        t->RemoveAllAddonComponents();
    }
    layer->DestroyBackTile(checkPt.x, checkPt.y, delay, true);
    t->DestoryTileWithEffect(TILE_DELETE_EFFECT::BYBOMB, delay);
}

} // namespace km
