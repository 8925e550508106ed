/*
 * Produces a repeatable stream of random numbers from a 64-bit seed. Seed fills the four state
 * words through SplitMix64, NextU64 steps them, and Range and Value map the raw bits to the wanted
 * interval. Each raw draw advances the state, so a replay needs the same draws in the same order,
 * and adding one shifts all later results.
 */
#include "engine/core/random.h"

#include <charconv>

namespace km {

namespace {

// Advances x as well as returning a value, which is how Seed gets four different words from one
// number. Different words cannot all be zero, the one state in which NextU64 would return zero
// forever.
std::uint64_t SplitMix64(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// k must be 1 to 63: with 0 the right shift would be by 64, which is undefined.
std::uint64_t Rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

} // namespace

std::optional<std::uint64_t> ParseSeed(std::string_view text) {
    // from_chars takes no sign and no leading spaces, and fails (rather than clamps) past 2^64-1.
    std::uint64_t seed = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, seed);
    // "12x" parses as 12 but stops at the x, so the stop != end test rejects it.
    if (text.empty() || error != std::errc{} || stop != end) {
        return std::nullopt;
    }
    return seed;
}

void RandomGenerator::Seed(std::uint64_t seed) {
    std::uint64_t x = seed;
    for (std::uint64_t& word : s) {
        word = SplitMix64(x);
    }
}

// xoshiro256**
std::uint64_t RandomGenerator::NextU64() {
    const std::uint64_t result = Rotl(s[1] * 5, 7) * 9;
    const std::uint64_t t = s[1] << 17;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = Rotl(s[3], 45);
    return result;
}

int RandomGenerator::Range(int min, int max) {
    if (max <= min) {
        return min;
    }
    // Widened before subtracting, because the distance from INT_MIN to INT_MAX does not fit an
    // int.
    const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(max) - min);
    // Rejection keeps the draw exactly uniform.
    const std::uint64_t limit = UINT64_MAX - (UINT64_MAX % span);
    std::uint64_t r = NextU64();
    // limit is a multiple of span, so each remainder is equally likely below it. For span 6,
    // UINT64_MAX % 6 is 3, and the top four values are drawn again.
    while (r >= limit) {
        r = NextU64();
    }
    return static_cast<int>(static_cast<std::int64_t>(min) + static_cast<std::int64_t>(r % span));
}

float RandomGenerator::Value() {
    // 24 random bits over 2^24 - 1 reach both ends of [0, 1].
    constexpr std::uint32_t kMax24 = (1u << 24) - 1u;
    return static_cast<float>(NextU64() >> 40) / static_cast<float>(kMax24);
}

float RandomGenerator::Range(float min, float max) {
    if (max <= min) {
        return min;
    }
    const float v = min + (max - min) * Value();
    // Rounding in the line above can land just past max.
    return v > max ? max : v;
}

// One generator per thread: InitState seeds that of the calling thread, and others start from seed
// 0.
RandomGenerator& Random::Generator() {
    thread_local RandomGenerator generator;
    return generator;
}

} // namespace km
