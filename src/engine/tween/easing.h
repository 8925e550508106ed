// Easing functions for tweens: map normalised time t in [0, 1] to progress. Every ease maps
// 0 to exactly 0 and 1 to exactly 1 (Back and Elastic overshoot in between).
#pragma once

namespace km {

enum class Ease : int {
    LINEAR = 0,
    IN_SINE = 1,
    OUT_SINE = 2,
    IN_OUT_SINE = 3,
    IN_QUAD = 4,
    OUT_QUAD = 5,
    IN_OUT_QUAD = 6,
    IN_CUBIC = 7,
    OUT_CUBIC = 8,
    IN_OUT_CUBIC = 9,
    IN_QUART = 10,
    OUT_QUART = 11,
    IN_OUT_QUART = 12,
    IN_QUINT = 13,
    OUT_QUINT = 14,
    IN_OUT_QUINT = 15,
    IN_EXPO = 16,
    OUT_EXPO = 17,
    IN_OUT_EXPO = 18,
    IN_CIRC = 19,
    OUT_CIRC = 20,
    IN_OUT_CIRC = 21,
    IN_BACK = 22,
    OUT_BACK = 23,
    IN_OUT_BACK = 24,
    IN_ELASTIC = 25,
    OUT_ELASTIC = 26,
    IN_OUT_ELASTIC = 27,
    IN_BOUNCE = 28,
    OUT_BOUNCE = 29,
    IN_OUT_BOUNCE = 30,
};

// The ease a tween gets when none is set: a gentle start-and-stop like most UI motion.
inline constexpr Ease kDefaultEase = Ease::OUT_QUAD;
inline constexpr int kEaseCount = 31;

class Easing {
public:
    // Progress for normalised time t; t is clamped to [0, 1].
    static float Evaluate(Ease ease, float t);
    static const char* Name(Ease ease);
};

} // namespace km
