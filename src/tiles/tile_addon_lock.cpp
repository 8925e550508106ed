/*
 * Draws a lock for its level, takes one level per hit until it removes itself, and answers a touch
 * with a sound and a shake.
 */
#include "tiles/tile_addon_lock.h"

#include "board/board_art.h"
#include "board/board_sound.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/render/animator.h"
#include "engine/render/sprite_renderer.h"
#include "engine/tween/tweens.h"
#include "tiles/tile.h"

namespace km {

void TileAddonLock::Setup(Tile* aParent, int aLevel, int aSubtype, int displayOrder) {
    // Six above the order passed in, so 10 becomes 16. The lock does not override
    // RefreshDisplayOrder, so that call leaves this value alone.
    TileAddonComponent::Setup(aParent, aLevel, aSubtype, displayOrder + 6);
    RefreshSprite();
}

void TileAddonLock::RefreshSprite() {
    if (gp_tile) {
        gp_tile->SetSprite(level >= 2 ? BoardArt::kLock2 : BoardArt::kLock1);
    }
}

bool TileAddonLock::TileDestroy() {
    SpawnEffect("Prefabs/Particles/PatLockDestroy", myParent);
    ExtendChainReset(0.5f);
    // Level 2 becomes 1, shows the kLock1 picture and returns false; the next hit finds 1 here and
    // removes the lock.
    const int was = level;
    level -= 1;
    ResetParentMovingFlag();
    if (was <= 1) {
        RemoveSelf();
        return true;
    }
    RefreshSprite();
    return false;
}

void TileAddonLock::PlayTouchEffect() {
    BoardSound::Play(BOARD_SOUND::CHAIN);
    // The lock's own shake when its template has one; otherwise a rotation shake.
    if (Animator* anim = gameObject()->GetComponentInChildren<Animator>()) {
        if (anim->HasState("Addon_LockShake")) {
            anim->Play("Addon_LockShake");
            return;
        }
    }
    // Ends a shake still running from an earlier touch, so that two never turn the lock at once.
    Tweens::Kill(transform());
    Tweens::ShakeRotation(*transform(), 0.3f, 12.0f).SetLink(*gameObject());
}

} // namespace km
