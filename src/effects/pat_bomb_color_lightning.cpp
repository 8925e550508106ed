#include "effects/pat_bomb_color_lightning.h"

#include "effects/effect_support.h"
#include "engine/core/game_object.h"
#include "engine/tween/tweens.h"

namespace km {

void PatBombColorLightning::Awake() {
    EffectSupport::SetVisible(*gameObject(), false);
}

void PatBombColorLightning::ShootWithDelay(Vector3 fromPt, Vector3 toPt, float delay) {
    storedFromPt = fromPt;
    storedToPt = toPt;
    if (delay <= 0.0f) {
        Shoot();
        return;
    }
    Invoke("Shoot", delay, [this] { Shoot(); });
}

void PatBombColorLightning::Shoot() {
    isShown = true;
    EffectSupport::SetVisible(*gameObject(), true);
    const float d = Vector3::Distance(storedFromPt, storedToPt);
    if (d <= 0.0f || !patLightning) {
        return;
    }
    Transform& ray = *patLightning->transform();
    const Vector3 scale = ray.localScale();
    ray.SetLocalScale(Vector3{d * rayScale, scale.y, scale.z});
    Tweens::Scale(ray, Vector3{0.0f, 0.0f, scale.z}, kShrinkSeconds).SetDelay(kShowSeconds).SetLink(*this);
    // The ray lies along the effect's local y (its drawing is turned a quarter in the
    // template), so turning the effect by minus the board angle points it at the bomb.
    transform()->SetLocalRotationDegrees(-EffectSupport::Angle(storedToPt, storedFromPt));
}

} // namespace km
