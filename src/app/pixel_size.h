// The "WxH" size flags of the commands that open a window or write a picture.
#pragma once

#include <charconv>
#include <optional>
#include <string_view>

namespace km {

struct PixelSize {
    int width = 0;
    int height = 0;
};

// "WxH" (or "WXH") with both sides whole numbers in minSide..maxSide; nothing otherwise.
inline std::optional<PixelSize> ParsePixelSize(std::string_view text, int minSide, int maxSide) {
    const std::size_t x = text.find_first_of("xX");
    if (x == std::string_view::npos) {
        return std::nullopt;
    }
    PixelSize size;
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    auto [wEnd, wErr] = std::from_chars(begin, begin + x, size.width);
    auto [hEnd, hErr] = std::from_chars(begin + x + 1, end, size.height);
    if (wErr != std::errc{} || hErr != std::errc{} || wEnd != begin + x || hEnd != end ||
        size.width < minSide || size.height < minSide || size.width > maxSide || size.height > maxSide) {
        return std::nullopt;
    }
    return size;
}

} // namespace km
