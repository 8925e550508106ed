/*
 * Sends the coin child from the collected cell to the effect's origin and hides it there, while
 * the effect lives on for its sparkle. Awake finds the child, Shoot starts the flight, and Start
 * handles an effect that nobody shot. Positions are offsets from the target, so zero is the
 * counter.
 */
#include "effects/pat_coin_move.h"

#include "effects/effect_support.h"
#include "engine/core/game_object.h"
#include "engine/render/sprite_renderer.h"
#include "engine/tween/tweens.h"

namespace km {

void PatCoinMove::Awake() {
    if (Transform* offset = transform()->Find("OffsetPt")) {
        movePt = offset->gameObject();
        if (Transform* tile = offset->Find("gp_tile")) {
            gp_tile = tile->gameObject()->GetComponent<SpriteRenderer>();
        }
    }
    if (vipCoin) {
        vipCoin->SetActive(vip);
    }
}

void PatCoinMove::Start() {
    if (!shot && movePt) {
        movePt->SetActive(false);
        GameObject::Destroy(gameObject(), particleEffectDuration);
    }
}

void PatCoinMove::Shoot(Vector3 fromPt, Vector3 toPt) {
    shot = true;
    if (vipCoin) {
        // Applied again here because the spawner may set vip after Awake has run.
        vipCoin->SetActive(vip);
    }
    // A speed of zero or less gives a flight of 0 s instead of a division by zero. At the default
    // speed a distance of 5 takes 0.5 s, and the effect goes at 1.5 s.
    movementDuration = distancePerSecond > 0.0f ? Vector3::Distance(fromPt, toPt) / distancePerSecond : 0.0f;
    GameObject::Destroy(gameObject(), movementDuration + particleEffectDuration);
    if (!movePt) {
        return;
    }
    Transform& coin = *movePt->transform();
    const Vector3 start = fromPt - toPt;
    coin.SetLocalPosition(start);
    const float side = EffectSupport::Draws().Range(0, 2) == 0 ? -1.0f : 1.0f;
    const Vector3 mid = EffectSupport::RotateZ(
        start * 0.5f, side * EffectSupport::Draws().Range(kMinBendDegrees, kMaxBendDegrees));
    Tweens::PathLocal(coin, {mid, Vector3{}}, movementDuration, PathType::CATMULL_ROM, kPathResolution)
        .SetEase(Ease::IN_SINE)
        .SetLink(*this)
        .OnComplete([this] {
            hasArrived = true;
            if (movePt) {
                movePt->SetActive(false);
            }
        });
}

} // namespace km
