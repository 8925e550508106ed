/*
 * The ladybug leaves the board either by walking to a target point or by being destroyed, when an
 * effect takes over its fall. Both paths end in TileDestroyCompleted, one from the end of the
 * tween and the other from a timer. The facing set here turns the sprite and is passed on to the
 * fall effect.
 */
#include "tiles/tile_lady_bug.h"

#include "board/board_effects.h"
#include "board/game_layer.h"
#include "effects/pat_lady_bug_move.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/render/animator.h"
#include "engine/render/sprite_renderer.h"
#include "engine/tween/tweens.h"

namespace km {

void TileLadyBug::SetFacingDirection(int value) {
    // Wraps any value into 0 to 3, negative ones too: -1 becomes 3 and 5 becomes 1, so the index
    // into kFacingDegrees stays in range.
    facing = ((value % 4) + 4) % 4;
    if (gp_tile) {
        gp_tile->transform()->SetLocalRotationDegrees(kFacingDegrees[facing]);
    }
}

void TileLadyBug::Reset() {
    TilePlain::Reset();
    activated = false;
    SetFacingDirection(Random::Range(0, 4));
}

void TileLadyBug::PlayMoveAnimation() {
    if (gp_tile) {
        Animator* anim = gp_tile->gameObject()->GetComponent<Animator>();
        // The animation is optional: without an animator or this state, the bug still moves, since
        // the tween does the walking.
        if (anim && anim->HasState("LadyBugMove")) {
            anim->Play("LadyBugMove");
        }
    }
}

void TileLadyBug::ReachBoundary(Vector2 targetPt) {
    moving = true;
    Tweens::MoveLocal(*transform(), GameLayer::GetPositionOfIndex(targetPt), GameConstants::kTileSwapSpeed)
        .SetLink(*gameObject())
        .OnComplete([this] { TileDestroyCompleted(); });
    PlayMoveAnimation();
}

void TileLadyBug::TileDestroyCompleted() {
    if (Room* layer = room()) {
        layer->RemoveTile(this);
    } else {
        AniCB_Destroy();
    }
}

void TileLadyBug::TileDestroy() {
    HideTile();
    const Vector3 from = transform()->position();
    if (GameObject* fx = BoardEffects::Spawn("Prefabs/Particles/PatLadyBugMove", from)) {
        // The bug tumbles off the board, turned as it faced.
        if (auto* fall = fx->GetComponent<PatLadyBugMove>()) {
            fall->Shoot(facing, baseSubType);
        }
    }
    const Vector2 idx = CellIndex();
    if (Room* layer = room()) {
        // The back tile is struck at once, though the bug holds its cell until the fall time is
        // over. Walking off through ReachBoundary strikes no back tile.
        layer->DestroyBackTile(idx.x, idx.y, 0.0f, false);
        layer->anySpiderHit = true;
    }
    Invoke("TileDestroyCompleted", kFallSeconds, [this] { TileDestroyCompleted(); });
}

} // namespace km
