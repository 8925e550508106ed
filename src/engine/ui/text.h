// A UI text: rich text ("<color=...>", "<size=...>", "<b>") laid out in the element's
// rectangle, aligned horizontally and vertically, wrapped at the rectangle's width when `wrap`
// is set. The font size is in reference pixels, so text grows with the canvas.
#pragma once

#include "engine/render/render_list.h"
#include "engine/ui/graphic.h"

#include <optional>
#include <string>

namespace km {

class Text : public Graphic {
public:
    static Text* Create(GameObject* parent, std::string name, std::string text, float fontSize = 32.0f,
                        Color color = Color::kWhite);

    std::string text;
    float fontSize = 32.0f;
    TextAlign align = TextAlign::CENTER;
    TextVerticalAlign verticalAlign = TextVerticalAlign::MIDDLE;
    bool wrap = true;
    bool richText = true;
    bool bold = false;
    std::optional<Color> shadowColor;

    Text();

    // Size of the text at its own font size in reference pixels (wrapped at `maxWidth`
    // reference pixels when above 0).
    Vector2 PreferredSize(float maxWidth = 0.0f) const;

    void Submit(RenderList& list, const UiNode& node, const Canvas& canvas, const DrawOrder& order) override;

protected:
    void Awake() override;
};

} // namespace km
