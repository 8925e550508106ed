/*
 * Converts colours to and from hex text; one bad digit rejects the whole text.
 */
#include "engine/core/color.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace km {

namespace {

int HexDigit(char ch) {
    if (ch >= '0' && ch <= '9') {
        return ch - '0';
    }
    if (ch >= 'a' && ch <= 'f') {
        return ch - 'a' + 10;
    }
    if (ch >= 'A' && ch <= 'F') {
        return ch - 'A' + 10;
    }
    return -1;
}

int ToByte(float channel) {
    // 0.5 gives 127.5, which lround takes to 128 (80 in hex); the clamp keeps the result within
    // two digits.
    return static_cast<int>(std::lround(std::clamp(channel, 0.0f, 1.0f) * 255.0f));
}

} // namespace

std::optional<Color> Color::FromHex(std::string_view text) {
    if (text.starts_with('#')) {
        text.remove_prefix(1);
    }
    std::array<int, 8> digits{};
    if (text.size() != 3 && text.size() != 6 && text.size() != 8) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        digits[i] = HexDigit(text[i]);
        if (digits[i] < 0) {
            return std::nullopt;
        }
    }
    if (text.size() == 3) {
        // Repeats the digit: 8 becomes 8 * 17 = 136, which is 88 in hex.
        return FromBytes(digits[0] * 17, digits[1] * 17, digits[2] * 17);
    }
    const int alpha = text.size() == 8 ? digits[6] * 16 + digits[7] : 255;
    return FromBytes(digits[0] * 16 + digits[1], digits[2] * 16 + digits[3], digits[4] * 16 + digits[5],
                     alpha);
}

std::string Color::ToHex() const {
    // "#", eight digits and the terminating null fit exactly.
    char text[10];
    std::snprintf(text, sizeof text, "#%02X%02X%02X%02X", ToByte(r), ToByte(g), ToByte(b), ToByte(a));
    return text;
}

} // namespace km
