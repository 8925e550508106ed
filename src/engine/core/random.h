// Seeded uniform random numbers. Integer draws are uniform over [min, max) (upper bound
// excluded), float draws over [min, max]. The sequence for a seed is fixed on every platform
// (own generator and own range mapping), so the same seed replays the same game.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace km {

// A seed as written on a command line: a whole decimal number 0..2^64-1, nothing else (no sign,
// no spaces); nothing when the text is not one, rather than a wrapped or clamped value.
std::optional<std::uint64_t> ParseSeed(std::string_view text);

// One generator; tools that work in parallel give each job its own.
class RandomGenerator {
public:
    explicit RandomGenerator(std::uint64_t seed = 0) { Seed(seed); }
    void Seed(std::uint64_t seed);

    // Uniform integer in [min, max); returns min when max <= min.
    int Range(int min, int max);
    // Uniform float in [min, max].
    float Range(float min, float max);
    // Uniform float in [0, 1].
    float Value();
    std::uint64_t NextU64();

private:
    std::uint64_t s[4]{};
};

// The engine's one shared generator, seeded by --seed (or from the clock when none is given).
class Random {
public:
    static void InitState(std::uint64_t seed) { Generator().Seed(seed); }
    static int Range(int min, int max) { return Generator().Range(min, max); }
    static float Range(float min, float max) { return Generator().Range(min, max); }
    static float value() { return Generator().Value(); }
    static RandomGenerator& Generator();
};

} // namespace km
