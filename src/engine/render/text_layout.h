// Lays out rich text in pixels: runs are broken into lines at spaces, after CJK characters and
// at '\n', wrapped at a maximum width and aligned. Fonts are asked through TextMeasurer, which
// the SDL backends implement with real fonts; without one an estimate is used, so layout (and
// the UI built on it) works in tests too.
#pragma once

#include "engine/core/color.h"
#include "engine/render/render_list.h"
#include "engine/render/rich_text.h"

#include <string>
#include <string_view>
#include <vector>

namespace km {

// Sizes of text in pixels.
struct TextSize {
    float width = 0.0f;
    float height = 0.0f;
};

class TextMeasurer {
public:
    virtual ~TextMeasurer() = default;
    // Advance width of plain (tag-free) UTF-8 text on one line at `sizePixels`.
    virtual float TextWidth(std::string_view utf8, float sizePixels, bool bold) = 0;
    // Distance between two baselines at `sizePixels`.
    virtual float LineHeight(float sizePixels) = 0;

    // Size of rich text laid out at `sizePixels`, wrapped at `maxWidth` (0: no wrapping).
    TextSize Measure(std::string_view text, float sizePixels, float maxWidth = 0.0f, bool richText = true,
                     bool bold = false);

    // The measurer the backend installed, or the estimate when there is none.
    static TextMeasurer& Current();
    // Installs a backend's measurer (nullptr: back to the estimate). Not owned; the backend
    // removes it before it goes away.
    static void Install(TextMeasurer* measurer);

    // Set while the game speaks a CJK language: the backend then draws every character its CJK
    // font has with that font, so Latin letters and digits match the text around them.
    static void SetPreferCjkFont(bool prefer);
    static bool PreferCjkFont();
};

// A measurer without fonts: every character is a fixed share of the size wide.
class EstimatedTextMeasurer : public TextMeasurer {
public:
    float TextWidth(std::string_view utf8, float sizePixels, bool bold) override;
    float LineHeight(float sizePixels) override;
};

// One piece of a line, in one style, placed relative to the layout's top left.
struct TextPiece {
    std::string text;
    float x = 0.0f;
    // Top of the piece's line and the line's baseline offset from it (pieces of different
    // sizes on one line share the baseline).
    float lineTop = 0.0f;
    float lineHeight = 0.0f;
    float width = 0.0f;
    float sizePixels = 0.0f;
    bool bold = false;
    Color color;
};

struct TextLayoutResult {
    std::vector<TextPiece> pieces;
    float width = 0.0f;
    float height = 0.0f;
    int lineCount = 0;
};

class TextLayout {
public:
    // `sizePixels`, `color` and `bold` are the text's own style that runs override; `maxWidth`
    // 0 means no wrapping. Pieces are aligned horizontally inside `boxWidth` (or the widest
    // line when that is 0); vertical placement is the caller's.
    static TextLayoutResult Layout(const std::vector<RichTextRun>& runs, float sizePixels, Color color,
                                   bool bold, float maxWidth, float boxWidth, TextAlign align,
                                   TextMeasurer& measurer);
    // Parses (when `richText`) and lays out.
    static TextLayoutResult Layout(std::string_view text, bool richText, float sizePixels, Color color,
                                   bool bold, float maxWidth, float boxWidth, TextAlign align,
                                   TextMeasurer& measurer);
};

} // namespace km
