/*
 * Flies a child from the bomb to the effect's own origin, then fades its sprites and stops its
 * particles. Shoot must run before Start, because Start discards an effect that has not been shot.
 * Removal is timed from the shot and does not wait for the flight to report its end.
 */
#include "effects/pat_bomb_random_move.h"

#include "effects/effect_support.h"
#include "engine/core/game_object.h"
#include "engine/render/particle_system.h"
#include "engine/render/sprite_renderer.h"
#include "engine/tween/tweens.h"

#include <cmath>

namespace km {

// The sign of x makes shots from either side bow upward when level: at 30 degrees an offset of (4,
// 0) gives (1.73, 1) and (-4, 0) gives (-1.73, 1).
Vector3 PatBombRandomMove::BendPoint(Vector3 fromPt, Vector3 toPt, float bendDegrees) {
    const Vector3 offset = fromPt - toPt;
    const float side = offset.x > 0.0f ? 1.0f : (offset.x < 0.0f ? -1.0f : 0.0f);
    return EffectSupport::RotateZ(offset * 0.5f, side * bendDegrees);
}

void PatBombRandomMove::Start() {
    if (!shot) {
        GameObject::Destroy(gameObject());
    }
}

void PatBombRandomMove::Shoot(Vector3 fromPt, Vector3 toPt) {
    shot = true;
    movementDuration = FlightSeconds(Vector3::Distance(fromPt, toPt));
    // Scheduled before the movePt check, so an effect without a flying child still goes. With the
    // defaults a distance of 5 flies for 0.65 s and is removed at 4.15 s.
    GameObject::Destroy(gameObject(), movementDuration + particleEffectDuration);
    if (!movePt) {
        return;
    }
    Transform& mover = *movePt->transform();
    const Vector3 start = fromPt - toPt;
    mover.SetLocalPosition(start);
    // With no sideways offset BendPoint has no side to turn to, so such shots take a straight
    // move.
    if (std::fabs(start.x) > 1e-4f) {
        const Vector3 mid =
            BendPoint(fromPt, toPt, EffectSupport::Draws().Range(kMinBendDegrees, kMaxBendDegrees));
        Tweens::PathLocal(mover, {mid, Vector3{}}, movementDuration, PathType::CATMULL_ROM, kPathResolution)
            .SetEase(Ease::IN_SINE)
            .SetOrientToPath(kDrawingFacesUpDegrees)
            .SetLink(*this)
            .OnComplete([this] { ShootCompleted(); });
    } else {
        // Straight up or down: the drawing looks up, so a downward shot is turned round.
        mover.SetLocalRotationDegrees(start.y > 0.0f ? 180.0f : 0.0f);
        Tweens::MoveLocal(mover, Vector3{}, movementDuration)
            .SetEase(Ease::LINEAR)
            .SetLink(*this)
            .OnComplete([this] { ShootCompleted(); });
    }
}

void PatBombRandomMove::ShootCompleted() {
    if (!movePt) {
        return;
    }
    for (SpriteRenderer* sr : movePt->GetComponentsInChildren<SpriteRenderer>()) {
        Tweens::To([sr] { return sr->color.a; }, [sr](float a) { sr->SetAlpha(a); }, 0.0f, kFadeSeconds)
            .SetLink(*sr);
    }
    for (ParticleSystem* ps : movePt->GetComponentsInChildren<ParticleSystem>()) {
        ps->Stop();
    }
}

} // namespace km
