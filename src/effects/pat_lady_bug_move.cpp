/*
 * Dresses the sprite for its facing and colour, then drops the whole effect and destroys it when
 * the fall completes.
 */
#include "effects/pat_lady_bug_move.h"

#include "board/game_constants.h"
#include "effects/effect_support.h"
#include "engine/core/game_object.h"
#include "engine/render/sprite_renderer.h"
#include "engine/tween/tweens.h"

namespace km {

void PatLadyBugMove::Shoot(int direction, int subType) {
    if (gp_tile) {
        // A direction or colour outside its range leaves the sprite's current turn or picture, and
        // the fall still plays.
        if (direction >= 0 && direction < 4) {
            gp_tile->transform()->SetLocalRotationDegrees(kFacingDegrees[direction]);
        }
        if (subType >= 1 && subType <= static_cast<int>(ladyBugSprites.size())) {
            gp_tile->sprite = ladyBugSprites[static_cast<std::size_t>(subType - 1)];
        }
    }
    const Vector3 to{EffectSupport::Draws().Range(-kSideways, kSideways),
                     -static_cast<float>(GameConstants::kMaxRows), 0.0f};
    // In-back easing first pulls slightly against the motion, so the bug lifts before it drops.
    Tweens::MoveLocal(*transform(), transform()->localPosition() + to, kFallSeconds)
        .SetEase(Ease::IN_BACK)
        .SetLink(*this)
        .OnComplete([this] { GameObject::Destroy(gameObject()); });
}

} // namespace km
