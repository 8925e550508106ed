// Text in the world, centred on its object: size and box in world units (scaled by the
// transform's scale), rich-text tags on by default.
#pragma once

#include "engine/render/renderer.h"

#include <string>

namespace km {

class TextRenderer : public Renderer {
public:
    TextRenderer() = default;
    explicit TextRenderer(std::string value) : text(std::move(value)) {}

    std::string text;
    // Height of the font in world units.
    float fontSize = 0.5f;
    Color color = Color::kWhite;
    // Box in world units; a width of 0 means no wrapping.
    Vector2 boxSize{0.0f, 0.0f};
    TextAlign align = TextAlign::CENTER;
    TextVerticalAlign verticalAlign = TextVerticalAlign::MIDDLE;
    bool richText = true;
    bool bold = false;
    std::optional<Color> shadowColor;

    void Submit(RenderList& list, const Camera& camera) override;
};

} // namespace km
