/*
 * Turns an ease and a normalised time into progress, without keeping any state. Easing::Evaluate
 * handles the ends and out-of-range input itself and passes only times strictly between 0 and 1 to
 * Raw, which picks the formula. OutBounce and InOutPower hold the shapes that several eases share,
 * and the IN and OUT forms mirror each other as 1 - f(1 - t).
 */
#include "engine/tween/easing.h"

#include <cmath>
#include <numbers>

namespace km {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kHalfPi = kPi / 2.0f;
// Overshoot of the Back eases (about 10 %); the InOut variant scales it to keep the same peak.
constexpr float kBackOvershoot = 1.70158f;
constexpr float kBackInOutOvershoot = kBackOvershoot * 1.525f;
// Elastic: one oscillation every 0.3 of the duration.
constexpr float kElasticPeriod = 0.3f;
// Applied to u = 2t - 1, which runs twice as fast as t, so one oscillation takes 0.225 of the
// duration.
constexpr float kElasticInOutPeriod = kElasticPeriod * 1.5f;

float OutBounce(float t) {
    // Four parabolic arcs of shrinking height.
    constexpr float n = 7.5625f;
    // n is d squared, which makes the arcs meet at height 1: at t = 1/d the first gives n / (d *
    // d) = 1 and the second 0.25 + 0.75 = 1. Changing either constant alone breaks the joins.
    constexpr float d = 2.75f;
    if (t < 1.0f / d) {
        return n * t * t;
    }
    if (t < 2.0f / d) {
        // Centres t on this arc's lowest point, where the value is 0.75; the later arcs do the
        // same with higher floors.
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

// The second half is the first turned about (0.5, 0.5). With power 2, t = 0.25 gives 0.125 and t =
// 0.75 gives 0.875; both branches reach 0.5 in the middle.
float InOutPower(float t, float power) {
    if (t < 0.5f) {
        return 0.5f * std::pow(2.0f * t, power);
    }
    return 1.0f - 0.5f * std::pow(2.0f * (1.0f - t), power);
}

// Needs t within [0, 1]: beyond it the circular eases can take the root of a negative number. Some
// formulas miss their ends slightly, for example IN_EXPO gives 2^-10 at t = 0, so callers go
// through Easing::Evaluate.
float Raw(Ease ease, float t) {
    switch (ease) {
    case Ease::LINEAR:
        return t;
    case Ease::IN_SINE:
        return 1.0f - std::cos(t * kHalfPi);
    case Ease::OUT_SINE:
        return std::sin(t * kHalfPi);
    case Ease::IN_OUT_SINE:
        return -0.5f * (std::cos(kPi * t) - 1.0f);
    case Ease::IN_QUAD:
        return t * t;
    case Ease::OUT_QUAD:
        return t * (2.0f - t);
    case Ease::IN_OUT_QUAD:
        return InOutPower(t, 2.0f);
    case Ease::IN_CUBIC:
        return t * t * t;
    case Ease::OUT_CUBIC:
        return 1.0f - std::pow(1.0f - t, 3.0f);
    case Ease::IN_OUT_CUBIC:
        return InOutPower(t, 3.0f);
    case Ease::IN_QUART:
        return std::pow(t, 4.0f);
    case Ease::OUT_QUART:
        return 1.0f - std::pow(1.0f - t, 4.0f);
    case Ease::IN_OUT_QUART:
        return InOutPower(t, 4.0f);
    case Ease::IN_QUINT:
        return std::pow(t, 5.0f);
    case Ease::OUT_QUINT:
        return 1.0f - std::pow(1.0f - t, 5.0f);
    case Ease::IN_OUT_QUINT:
        return InOutPower(t, 5.0f);
    case Ease::IN_EXPO:
        return std::pow(2.0f, 10.0f * (t - 1.0f));
    case Ease::OUT_EXPO:
        return 1.0f - std::pow(2.0f, -10.0f * t);
    case Ease::IN_OUT_EXPO:
        if (t < 0.5f) {
            return 0.5f * std::pow(2.0f, 20.0f * t - 10.0f);
        }
        return 1.0f - 0.5f * std::pow(2.0f, -20.0f * t + 10.0f);
    case Ease::IN_CIRC:
        return 1.0f - std::sqrt(1.0f - t * t);
    case Ease::OUT_CIRC:
        return std::sqrt((2.0f - t) * t);
    case Ease::IN_OUT_CIRC:
        if (t < 0.5f) {
            return 0.5f * (1.0f - std::sqrt(1.0f - 4.0f * t * t));
        }
        return 0.5f * (std::sqrt(1.0f - std::pow(-2.0f * t + 2.0f, 2.0f)) + 1.0f);
    case Ease::IN_BACK:
        // Negative until t is about 0.63, with its lowest value, about -0.1, near t = 0.42.
        return t * t * ((kBackOvershoot + 1.0f) * t - kBackOvershoot);
    case Ease::OUT_BACK: {
        const float u = t - 1.0f;
        return u * u * ((kBackOvershoot + 1.0f) * u + kBackOvershoot) + 1.0f;
    }
    case Ease::IN_OUT_BACK: {
        const float s = kBackInOutOvershoot;
        if (t < 0.5f) {
            const float u = 2.0f * t;
            return 0.5f * (u * u * ((s + 1.0f) * u - s));
        }
        // u runs from -1 to 0 here, and at t = 0.5 both halves give 0.5 whatever s is.
        const float u = 2.0f * t - 2.0f;
        return 0.5f * (u * u * ((s + 1.0f) * u + s) + 2.0f);
    }
    case Ease::IN_ELASTIC: {
        const float u = t - 1.0f;
        // The quarter-period shift puts the sine at -1 when u = 0, so the negated product ends on
        // 1.
        return -std::pow(2.0f, 10.0f * u) *
               std::sin((u - kElasticPeriod / 4.0f) * (2.0f * kPi) / kElasticPeriod);
    }
    case Ease::OUT_ELASTIC:
        // The same shift makes the sine -1 at t = 0, so the sum starts at 0; it first crosses 1 at
        // t = 0.075 and then swings around it with shrinking size.
        return std::pow(2.0f, -10.0f * t) *
                   std::sin((t - kElasticPeriod / 4.0f) * (2.0f * kPi) / kElasticPeriod) +
               1.0f;
    case Ease::IN_OUT_ELASTIC: {
        const float p = kElasticInOutPeriod;
        const float u = 2.0f * t - 1.0f;
        // The sign of u selects the half; at u = 0 both expressions come to 0.5.
        if (u < 0.0f) {
            return -0.5f * std::pow(2.0f, 10.0f * u) * std::sin((u - p / 4.0f) * (2.0f * kPi) / p);
        }
        return 0.5f * std::pow(2.0f, -10.0f * u) * std::sin((u - p / 4.0f) * (2.0f * kPi) / p) + 1.0f;
    }
    case Ease::IN_BOUNCE:
        return 1.0f - OutBounce(1.0f - t);
    case Ease::OUT_BOUNCE:
        return OutBounce(t);
    case Ease::IN_OUT_BOUNCE:
        if (t < 0.5f) {
            // Each half plays a full bounce at double speed and half height: t = 0.25 uses
            // OutBounce(0.5) = 0.765625 and gives about 0.117.
            return 0.5f * (1.0f - OutBounce(1.0f - 2.0f * t));
        }
        return 0.5f * OutBounce(2.0f * t - 1.0f) + 0.5f;
    }
    // Reached only by a value that matches no case, which then behaves as LINEAR.
    return t;
}

} // namespace

float Easing::Evaluate(Ease ease, float t) {
    // The formulas only approach their ends (Expo, Elastic); pin them so a tween lands exactly.
    if (!(t > 0.0f)) {
        // The negated test sends NaN here as well, so it never reaches the formulas.
        return 0.0f;
    }
    if (t >= 1.0f) {
        return 1.0f;
    }
    return Raw(ease, t);
}

const char* Easing::Name(Ease ease) {
    // Indexed by the enum's numeric value, so the order must follow Ease. A new ease needs an
    // entry here, a larger kEaseCount and a case in Raw; raising the count alone would leave a
    // null name.
    static const char* const kNames[kEaseCount] = {
        "LINEAR",       "IN_SINE",    "OUT_SINE",    "IN_OUT_SINE",    "IN_QUAD",   "OUT_QUAD",
        "IN_OUT_QUAD",  "IN_CUBIC",   "OUT_CUBIC",   "IN_OUT_CUBIC",   "IN_QUART",  "OUT_QUART",
        "IN_OUT_QUART", "IN_QUINT",   "OUT_QUINT",   "IN_OUT_QUINT",   "IN_EXPO",   "OUT_EXPO",
        "IN_OUT_EXPO",  "IN_CIRC",    "OUT_CIRC",    "IN_OUT_CIRC",    "IN_BACK",   "OUT_BACK",
        "IN_OUT_BACK",  "IN_ELASTIC", "OUT_ELASTIC", "IN_OUT_ELASTIC", "IN_BOUNCE", "OUT_BOUNCE",
        "IN_OUT_BOUNCE"};
    const int index = static_cast<int>(ease);
    return index >= 0 && index < kEaseCount ? kNames[index] : "UNKNOWN";
}

} // namespace km
