/*
 * Keeps keyframes sorted by time and samples them with cubic Hermite interpolation. Keys enter
 * through AddKey, even from the constructors and factories, which gives Evaluate the ordered,
 * duplicate-free times its binary search and division need. EvaluateNormalized maps progress onto
 * the key range and hands the result to Evaluate.
 */
#include "engine/tween/animation_curve.h"

#include <algorithm>
#include <cmath>

namespace km {

AnimationCurve::AnimationCurve(std::initializer_list<Keyframe> keys)
    : AnimationCurve(std::vector<Keyframe>(keys)) {}

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) {
    for (const Keyframe& key : keys) {
        AddKey(key);
    }
}

AnimationCurve AnimationCurve::Linear(float timeStart, float valueStart, float timeEnd, float valueEnd) {
    const float span = timeEnd - timeStart;
    // With equal times the slope falls back to 0 and the second key replaces the first, leaving
    // one key that holds valueEnd.
    const float slope = span != 0.0f ? (valueEnd - valueStart) / span : 0.0f;
    return AnimationCurve{{timeStart, valueStart, slope, slope}, {timeEnd, valueEnd, slope, slope}};
}

AnimationCurve AnimationCurve::EaseInOut(float timeStart, float valueStart, float timeEnd, float valueEnd) {
    return AnimationCurve{{timeStart, valueStart, 0.0f, 0.0f}, {timeEnd, valueEnd, 0.0f, 0.0f}};
}

void AnimationCurve::AddKey(const Keyframe& key) {
    auto at = std::lower_bound(keyframes.begin(), keyframes.end(), key.time,
                               [](const Keyframe& k, float time) { return k.time < time; });
    if (at != keyframes.end() && at->time == key.time) {
        *at = key;
    } else {
        keyframes.insert(at, key);
    }
}

float AnimationCurve::Evaluate(float time) const {
    if (keyframes.empty()) {
        return 0.0f;
    }
    // Negated so that a NaN time also lands here and yields the first value.
    if (!(time > keyframes.front().time)) {
        return keyframes.front().value;
    }
    if (time >= keyframes.back().time) {
        return keyframes.back().value;
    }
    // Time now lies strictly between the first and last keys, so next is neither begin nor end and
    // next - 1 is valid.
    auto next = std::upper_bound(keyframes.begin(), keyframes.end(), time,
                                 [](float t, const Keyframe& k) { return t < k.time; });
    const Keyframe& k1 = *next;
    const Keyframe& k0 = *(next - 1);
    const float span = k1.time - k0.time;
    if (!std::isfinite(k0.outTangent) || !std::isfinite(k1.inTangent)) {
        return k0.value;
    }
    const float s = (time - k0.time) / span;
    const float s2 = s * s;
    const float s3 = s2 * s;
    const float h00 = 2.0f * s3 - 3.0f * s2 + 1.0f;
    const float h10 = s3 - 2.0f * s2 + s;
    const float h01 = -2.0f * s3 + 3.0f * s2;
    const float h11 = s3 - s2;
    // Tangents are slopes per unit of time while s runs from 0 to 1, hence the factor span.
    return h00 * k0.value + h10 * span * k0.outTangent + h01 * k1.value + h11 * span * k1.inTangent;
}

float AnimationCurve::EvaluateNormalized(float t) const {
    if (keyframes.empty()) {
        // Without keys this acts as a linear ease, whereas Evaluate gives 0.
        return t;
    }
    const float start = StartTime();
    return Evaluate(start + std::clamp(t, 0.0f, 1.0f) * (EndTime() - start));
}

} // namespace km
