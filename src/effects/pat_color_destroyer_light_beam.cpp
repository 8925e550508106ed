/*
 * Aims, swings and lengthens the beam with parallel linear tweens of one duration, so rotation,
 * length and tail reach the target together.
 */
#include "effects/pat_color_destroyer_light_beam.h"

#include "effects/effect_support.h"
#include "engine/core/game_object.h"
#include "engine/tween/tweens.h"

namespace km {

void PatColorDestroyerLightBeam::Shoot(Vector3 fromPt, Vector3 toPt) {
    const float d = Vector3::Distance(fromPt, toPt);
    const float a = EffectSupport::Angle(fromPt, toPt);
    // The beam hangs down from the destroyer (local -y): 180 - a points it at the target.
    const float side = EffectSupport::Draws().Range(0, 2) == 0 ? -1.0f : 1.0f;
    // For a target to the right a is 90, and local down turned by 90 degrees points right. The
    // swing starts at 45 or 135 and ends there.
    transform()->SetLocalRotationDegrees(180.0f - a + side * kSwingDegrees);
    Tweens::RotateLocal(*transform(), 180.0f - a, durationMove).SetEase(Ease::LINEAR).SetLink(*this);
    if (segment) {
        segment->transform()->SetLocalScale(Vector3{kBeamWidth, d * startRatio, 1.0f});
        Tweens::Scale(*segment->transform(), Vector3{kBeamWidth, d, 1.0f}, durationMove)
            .SetEase(Ease::LINEAR);
    }
    if (lightTail) {
        // Same ratio as the segment: for a distance of 5 its y scale grows from 2 to 5 while the
        // tail runs from -2 to -5.
        lightTail->transform()->SetLocalPosition(Vector3{0.0f, -d * startRatio, kTailDepth});
        Tweens::MoveLocal(*lightTail->transform(), Vector3{0.0f, -d, kTailDepth}, durationMove)
            .SetEase(Ease::LINEAR);
    }
    GameObject::Destroy(gameObject(), durationMove + kLingerSeconds);
}

} // namespace km
