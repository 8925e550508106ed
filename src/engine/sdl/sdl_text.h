// Fonts for the SDL backends: DejaVu Sans (regular and bold), with WenQuanYi Micro Hei for the
// characters DejaVu lacks (CJK). Measures text for the layout and renders white glyph
// surfaces that the drawer tints. Fonts are opened per pixel size on first use and kept.
#pragma once

#include "engine/render/text_layout.h"
#include "engine/sdl/sdl_handles.h"

#include <SDL_ttf.h>

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace km {

struct TtfFontDeleter {
    void operator()(TTF_Font* f) const { TTF_CloseFont(f); }
};
using TtfFontPtr = std::unique_ptr<TTF_Font, TtfFontDeleter>;

// A stretch of text that one font draws.
struct FontSegment {
    std::string text;
    int font = 0; // kRegular, kBold or kFallback
};

class SdlText : public TextMeasurer {
public:
    static constexpr const char* kRegularFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    static constexpr const char* kBoldFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    static constexpr const char* kFallbackFontPath = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
    static constexpr int kRegular = 0;
    static constexpr int kBold = 1;
    static constexpr int kFallback = 2;
    // Pixel sizes are clamped to this range.
    static constexpr int kMinSize = 4;
    static constexpr int kMaxSize = 256;

    // Throws std::runtime_error naming the file when the main font cannot be opened; a missing
    // fallback font is one log line (CJK text then shows DejaVu's missing-glyph boxes).
    SdlText();
    ~SdlText() override;
    SdlText(const SdlText&) = delete;
    SdlText& operator=(const SdlText&) = delete;

    float TextWidth(std::string_view utf8, float sizePixels, bool bold) override;
    float LineHeight(float sizePixels) override;

    static int PixelSize(float sizePixels);
    // Splits text by the font that has its glyphs.
    std::vector<FontSegment> Segment(std::string_view utf8, bool bold);
    // White text on transparent; nullptr (one log line) when it cannot be rendered.
    SdlSurfacePtr Render(const FontSegment& segment, int pixelSize);
    // Width in pixels of one segment.
    int SegmentWidth(const FontSegment& segment, int pixelSize);
    bool HasFallback() const { return hasFallback; }

private:
    TTF_Font* Font(int which, int pixelSize);

    bool hasFallback = false;
    std::map<std::pair<int, int>, TtfFontPtr> fonts;
    std::map<std::tuple<std::string, int, int>, int> widthCache;
};

} // namespace km
