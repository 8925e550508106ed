// A curve of keyframes with tangents (cubic Hermite between keys), used as a tween ease or
// sampled directly. Outside its keys it holds the first/last value; an infinite tangent
// makes the segment a step.
#pragma once

#include <initializer_list>
#include <vector>

namespace km {

struct Keyframe {
    float time = 0.0f;
    float value = 0.0f;
    // Slopes (value per unit of time) entering and leaving the key.
    float inTangent = 0.0f;
    float outTangent = 0.0f;
};

class AnimationCurve {
public:
    AnimationCurve() = default;
    AnimationCurve(std::initializer_list<Keyframe> keys);
    explicit AnimationCurve(std::vector<Keyframe> keys);

    // A straight line between two keys.
    static AnimationCurve Linear(float timeStart, float valueStart, float timeEnd, float valueEnd);
    // Flat tangents at both ends: slow start, slow stop.
    static AnimationCurve EaseInOut(float timeStart, float valueStart, float timeEnd, float valueEnd);

    float Evaluate(float time) const;
    // Evaluates with t in [0, 1] spread over the curve's time range (how tweens use a curve).
    float EvaluateNormalized(float t) const;

    // Inserts keeping the keys sorted by time; a key at an existing time replaces it.
    void AddKey(const Keyframe& key);
    void AddKey(float time, float value) { AddKey(Keyframe{time, value, 0.0f, 0.0f}); }
    const std::vector<Keyframe>& keys() const { return keyframes; }
    bool empty() const { return keyframes.empty(); }
    float StartTime() const { return keyframes.empty() ? 0.0f : keyframes.front().time; }
    float EndTime() const { return keyframes.empty() ? 0.0f : keyframes.back().time; }

private:
    std::vector<Keyframe> keyframes;
};

} // namespace km
