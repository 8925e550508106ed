/*
 * Angle math, z rotation, renderer toggling and a private random stream that effect components
 * share.
 */
#include "effects/effect_support.h"

#include "engine/core/game_object.h"
#include "engine/render/renderer.h"

#include <cmath>
#include <numbers>

namespace km {

float EffectSupport::Angle(Vector2 from, Vector2 to) {
    float degrees = std::atan2(to.x - from.x, to.y - from.y) * 180.0f / std::numbers::pi_v<float>;
    if (degrees < 0.0f) {
        degrees += 360.0f;
    }
    // Adding 360 to a tiny negative angle such as -0.000001 rounds to exactly 360 in a float, so
    // it is folded back to 0.
    return degrees >= 360.0f ? degrees - 360.0f : degrees;
}

Vector3 EffectSupport::RotateZ(Vector3 v, float degrees) {
    const float r = degrees * std::numbers::pi_v<float> / 180.0f;
    const float c = std::cos(r);
    const float s = std::sin(r);
    return Vector3{v.x * c - v.y * s, v.x * s + v.y * c, v.z};
}

RandomGenerator& EffectSupport::Draws() {
    // Each thread gets its own generator, started from the same seed.
    thread_local RandomGenerator draws(0x5eed);
    return draws;
}

void EffectSupport::SetVisible(GameObject& object, bool visible) {
    for (Renderer* r : object.GetComponentsInChildren<Renderer>(true)) {
        r->SetEnabled(visible);
    }
}

} // namespace km
