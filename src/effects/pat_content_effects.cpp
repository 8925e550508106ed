/*
 * Small independent effects built on two patterns. Some hide their renderers in Awake and reveal
 * them from a delayed Invoke, which still runs because the object itself stays active. Others
 * place a child at the source, as an offset from the target, and tween it to local zero.
 * PatBoosterActive and PatTimeBombThrow also schedule their own removal.
 */
#include "effects/pat_content_effects.h"

#include "effects/effect_support.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/render/particle_system.h"
#include "engine/render/sprite_renderer.h"
#include "engine/tween/tweens.h"

#include <string>

namespace km {

void PatBoosterActive::Update() {
    // The step is per frame and not scaled by time: 60 frames a second turn it 300 degrees
    // clockwise each second.
    transform()->SetLocalRotationDegrees(transform()->localRotationDegrees() + kDegreesPerFrame);
}

void PatBoosterActive::KillWithDelay(float delay) {
    Invoke("StopParticles", delay, [this] {
        for (ParticleSystem* ps : gameObject()->GetComponentsInChildren<ParticleSystem>()) {
            ps->Stop();
        }
        // Counted from the stop, not from the call: a delay of 2 s removes the effect at 3 s.
        GameObject::Destroy(gameObject(), kDiscardSeconds);
    });
}

void PatTrafficLightDestroy::Awake() {
    EffectSupport::SetVisible(*gameObject(), false);
}

void PatTrafficLightDestroy::ShootWithDelay(Vector3 fromPt, Vector3 toPt, float delay) {
    // Kept in fields because Shoot takes no arguments and reads them when the delay ends.
    storedFromPt = fromPt;
    storedToPt = toPt;
    Invoke("Shoot", delay, [this] { Shoot(); });
}

void PatTrafficLightDestroy::Shoot() {
    EffectSupport::SetVisible(*gameObject(), true);
    const float d = Vector3::Distance(storedFromPt, storedToPt);
    // Equal points leave here, before the division by d below, with the renderers already switched
    // on.
    if (d <= 0.0f || !expandingRayObj) {
        return;
    }
    const float angle = EffectSupport::Angle(storedToPt, storedFromPt);
    if (auto* sr = expandingRayObj->GetComponent<SpriteRenderer>()) {
        sr->size.x = d;
    }
    expandingRayObj->transform()->SetLocalScale(Vector3{rayScale / d, 1.0f, 1.0f});
    transform()->SetLocalRotationDegrees(-angle);
    TQDebug::Log("PatTrafficLightDestroy from " + std::to_string(storedFromPt.x) + "," +
                 std::to_string(storedFromPt.y) + " to " + std::to_string(storedToPt.x) + "," +
                 std::to_string(storedToPt.y) + " angle " + std::to_string(angle));
}

void PatTimeBombThrow::SetSubType(int subType) {
    // Subtypes count from 1, so subtype 1 takes sprite 0. A value outside the list keeps the
    // previous sprite and subtype.
    if (subType < 1 || subType > static_cast<int>(timeBombSprites.size())) {
        return;
    }
    subType_ = subType;
    if (movementPt) {
        if (auto* sr = movementPt->GetComponentInChildren<SpriteRenderer>()) {
            sr->sprite = timeBombSprites[static_cast<std::size_t>(subType - 1)];
        }
    }
}

void PatTimeBombThrow::Shoot(Vector3 fromPt, Vector3 toPt) {
    if (movementPt) {
        movementPt->transform()->SetLocalPosition(fromPt - toPt);
        Tweens::MoveLocal(*movementPt->transform(), Vector3{}, kMoveSeconds)
            .SetEase(Ease::LINEAR)
            .SetLink(*this);
    }
    // With the defaults the effect stays 0.5 s after the bomb lands, since the move takes 1 s of
    // the 1.5 s.
    GameObject::Destroy(gameObject(), particleMoveDuration);
}

void PatMeteor::Awake() {
    EffectSupport::SetVisible(*gameObject(), false);
}

void PatMeteor::ShootWithDelay(float delay) {
    Invoke("Show", delay, [this] { EffectSupport::SetVisible(*gameObject(), true); });
}

void PatGenBlock::Shoot(Vector3 fromPt, Vector3 toPt) {
    Transform* child = transform()->Find(childName);
    if (!child) {
        return;
    }
    const Vector3 start = fromPt - toPt;
    // The side follows the sign of x, so level throws from left and right both arc upward, and a
    // vertical one flies straight.
    const float side = start.x > 0.0f ? 1.0f : (start.x < 0.0f ? -1.0f : 0.0f);
    child->SetLocalPosition(start);
    const Vector3 mid = EffectSupport::RotateZ(start * 0.5f, side * kBendDegrees);
    Tweens::PathLocal(*child, {mid, Vector3{}}, particleMoveDuration, PathType::CATMULL_ROM, kPathResolution)
        .SetLink(*this);
}

void PatBombFormByMoveLeft::Play(Vector3 toPt) {
    // Unlike the local moves above, this moves the effect itself, to a point that is not relative
    // to a target.
    Tweens::Move(*transform(), toPt, duration).SetEase(Ease::LINEAR).SetLink(*this);
}

} // namespace km
