// An RGBA colour with float channels in [0, 1], as sprites, texts and tweens use it.
// Hex parsing accepts "#RGB", "#RRGGBB" and "#RRGGBBAA" (the "#" is optional).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace km {

struct Color {
    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;
    float a = 1.0f;

    constexpr Color() = default;
    constexpr Color(float red, float green, float blue, float alpha = 1.0f)
        : r(red), g(green), b(blue), a(alpha) {}

    constexpr bool operator==(const Color&) const = default;
    // Channel-wise product (tinting).
    constexpr Color operator*(const Color& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }

    constexpr Color WithAlpha(float alpha) const { return {r, g, b, alpha}; }
    // Unclamped channel-wise interpolation.
    static constexpr Color Lerp(const Color& from, const Color& to, float t) {
        return {from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t,
                from.a + (to.a - from.a) * t};
    }
    // Nothing when the text is not one of the accepted hex forms.
    static std::optional<Color> FromHex(std::string_view text);
    // "#RRGGBBAA", channels clamped to [0, 1] and rounded.
    std::string ToHex() const;
    // 8-bit channels, clamped and rounded.
    static constexpr Color FromBytes(int red, int green, int blue, int alpha = 255) {
        return {red / 255.0f, green / 255.0f, blue / 255.0f, alpha / 255.0f};
    }

    static const Color kWhite;
    static const Color kBlack;
    static const Color kClear;
    static const Color kRed;
    static const Color kGreen;
    static const Color kBlue;
    static const Color kYellow;
};

inline constexpr Color Color::kWhite{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr Color Color::kBlack{0.0f, 0.0f, 0.0f, 1.0f};
inline constexpr Color Color::kClear{0.0f, 0.0f, 0.0f, 0.0f};
inline constexpr Color Color::kRed{1.0f, 0.0f, 0.0f, 1.0f};
inline constexpr Color Color::kGreen{0.0f, 1.0f, 0.0f, 1.0f};
inline constexpr Color Color::kBlue{0.0f, 0.0f, 1.0f, 1.0f};
inline constexpr Color Color::kYellow{1.0f, 0.92f, 0.016f, 1.0f};

} // namespace km
