/*
 * Splits UTF-8 text into runs that one font can draw, then measures or renders each run through
 * SDL_ttf. TextWidth goes through Segment and SegmentWidth, and Render takes the same kind of
 * segment, so measuring and drawing agree on the font. Both get their fonts from Font, which keeps
 * each opened face and size until the object dies, while measured widths have a cache of their
 * own.
 */
#include "engine/sdl/sdl_text.h"

#include "engine/core/log.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <stdexcept>

namespace km {
namespace {

// Size at which fonts are opened only to ask which glyphs they have.
constexpr int kProbeSize = 16;
// Measured widths kept before the cache starts over.
constexpr std::size_t kWidthCacheLimit = 8192;

// The lead byte alone tells the length: 0xE4 gives 3. Stray continuation bytes and values from
// 0xF8 up count as one byte, so a loop over the text always moves on.
std::size_t SequenceLength(unsigned char lead) {
    if (lead >= 0xF0 && lead < 0xF8) {
        return 4;
    }
    if (lead >= 0xE0 && lead < 0xF0) {
        return 3;
    }
    if (lead >= 0xC0 && lead < 0xE0) {
        return 2;
    }
    return 1;
}

// The caller guarantees that at + length stays within s. The mask strips the length bits from the
// lead byte, then each further byte adds six bits. For E4 B8 AD the mask is 0x0F, and the value
// grows from 0x4 to 0x138 to 0x4E2D.
std::uint32_t Decode(std::string_view s, std::size_t at, std::size_t length) {
    const auto lead = static_cast<unsigned char>(s[at]);
    if (length == 1) {
        return lead;
    }
    std::uint32_t cp = lead & (0xFF >> (length + 1));
    for (std::size_t i = 1; i < length; ++i) {
        cp = (cp << 6) | (static_cast<unsigned char>(s[at + i]) & 0x3F);
    }
    return cp;
}

} // namespace

SdlText::SdlText() {
    if (TTF_Init() != 0) {
        throw std::runtime_error(std::string("SDL_ttf could not start: ") + TTF_GetError());
    }
    if (Font(kRegular, kProbeSize) == nullptr) {
        // The destructor does not run when a constructor throws, so SDL_ttf is shut down here.
        TTF_Quit();
        throw std::runtime_error(std::string("cannot open the font ") + kRegularFontPath + ": " +
                                 TTF_GetError() + " (install fonts-dejavu-core)");
    }
    hasFallback = std::filesystem::exists(kFallbackFontPath) && Font(kFallback, kProbeSize) != nullptr;
    if (!hasFallback) {
        TQDebug::LogWarning(std::string("SdlText: no CJK font at ") + kFallbackFontPath);
    }
}

SdlText::~SdlText() {
    // Members are destroyed only after this body, but fonts have to be closed while SDL_ttf is
    // still running, hence the explicit clear.
    fonts.clear();
    TTF_Quit();
}

// Rounds to the nearest whole size, then clamps: 12.5 gives 13, 0 gives 4 and 300 gives 256. NaN
// and infinity are caught first because lround has no defined result for them.
int SdlText::PixelSize(float sizePixels) {
    if (!std::isfinite(sizePixels)) {
        return kMinSize;
    }
    return std::clamp(static_cast<int>(std::lround(sizePixels)), kMinSize, kMaxSize);
}

// The map owns the font; callers borrow the pointer and must not close it. Only successful opens
// are stored, and a regular font standing in for bold is stored under the regular key.
TTF_Font* SdlText::Font(int which, int pixelSize) {
    const auto key = std::make_pair(which, pixelSize);
    if (auto it = fonts.find(key); it != fonts.end()) {
        return it->second.get();
    }
    const char* path = which == kBold       ? kBoldFontPath
                       : which == kFallback ? kFallbackFontPath
                                            : kRegularFontPath;
    TtfFontPtr font{TTF_OpenFont(path, pixelSize)};
    if (!font && which == kBold) {
        // No bold face: the regular one still reads.
        return Font(kRegular, pixelSize);
    }
    if (!font) {
        return nullptr;
    }
    TTF_Font* raw = font.get();
    fonts.emplace(key, std::move(font));
    return raw;
}

std::vector<FontSegment> SdlText::Segment(std::string_view utf8, bool bold) {
    std::vector<FontSegment> segments;
    const int main = bold ? kBold : kRegular;
    TTF_Font* probe = Font(main, kProbeSize);
    TTF_Font* fallbackProbe = hasFallback ? Font(kFallback, kProbeSize) : nullptr;
    const bool preferCjk = TextMeasurer::PreferCjkFont();
    for (std::size_t i = 0; i < utf8.size();) {
        // A sequence cut off at the end of the text is shortened to the bytes left, which keeps
        // Decode in bounds.
        const std::size_t length =
            std::min(SequenceLength(static_cast<unsigned char>(utf8[i])), utf8.size() - i);
        const std::uint32_t cp = Decode(utf8, i, length);
        int font = main;
        // Normally ASCII stays in the main font without a lookup, and other characters leave it
        // only if it lacks them and the fallback has them. With preferCjk everything the fallback
        // has goes there, ASCII included. A character neither font has stays with the main one.
        if (fallbackProbe != nullptr && (preferCjk || (cp >= 0x80 && !TTF_GlyphIsProvided32(probe, cp))) &&
            TTF_GlyphIsProvided32(fallbackProbe, cp)) {
            font = kFallback;
        }
        if (segments.empty() || segments.back().font != font) {
            segments.push_back(FontSegment{std::string(), font});
        }
        segments.back().text.append(utf8.substr(i, length));
        i += length;
    }
    return segments;
}

int SdlText::SegmentWidth(const FontSegment& segment, int pixelSize) {
    auto key = std::make_tuple(segment.text, segment.font, pixelSize);
    if (auto it = widthCache.find(key); it != widthCache.end()) {
        return it->second;
    }
    TTF_Font* font = Font(segment.font, pixelSize);
    int w = 0;
    int h = 0;
    if (font == nullptr || TTF_SizeUTF8(font, segment.text.c_str(), &w, &h) != 0) {
        // A failed measurement counts as zero width and is cached like any other.
        w = 0;
    }
    if (widthCache.size() >= kWidthCacheLimit) {
        widthCache.clear();
    }
    widthCache.emplace(std::move(key), w);
    return w;
}

// Asked for 2 pixels, the text is measured at 4, so a measured 40 becomes 40 * 2 / 4 = 20. A size
// of zero or less gives zero width.
float SdlText::TextWidth(std::string_view utf8, float sizePixels, bool bold) {
    const int size = PixelSize(sizePixels);
    int width = 0;
    for (const FontSegment& segment : Segment(utf8, bold)) {
        width += SegmentWidth(segment, size);
    }
    // Text drawn at a clamped size is measured at that size, then scaled to what was asked.
    return static_cast<float>(width) * (sizePixels > 0 ? sizePixels / static_cast<float>(size) : 0.0f);
}

// The regular face sets the height for bold and fallback text too, so a line's height does not
// depend on its characters. If the font cannot be opened, the pixel size itself serves as the
// height.
float SdlText::LineHeight(float sizePixels) {
    const int size = PixelSize(sizePixels);
    TTF_Font* font = Font(kRegular, size);
    const float skip =
        font != nullptr ? static_cast<float>(TTF_FontLineSkip(font)) : static_cast<float>(size);
    return skip * (sizePixels > 0 ? sizePixels / static_cast<float>(size) : 0.0f);
}

SdlSurfacePtr SdlText::Render(const FontSegment& segment, int pixelSize) {
    TTF_Font* font = Font(segment.font, pixelSize);
    if (font == nullptr || segment.text.empty()) {
        return nullptr;
    }
    SdlSurfacePtr surface{TTF_RenderUTF8_Blended(font, segment.text.c_str(), SDL_Color{255, 255, 255, 255})};
    if (!surface) {
        TQDebug::LogWarning(std::string("SdlText: cannot render text: ") + TTF_GetError());
    }
    return surface;
}

} // namespace km
