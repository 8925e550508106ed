#include "engine/ui/text.h"

#include "engine/core/game_object.h"
#include "engine/render/text_layout.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"

namespace km {

Text::Text() {
    // Labels sit on buttons and panels: they should not take the pointer from them.
    raycastTarget = false;
}

Text* Text::Create(GameObject* parent, std::string name, std::string value, float size, Color textColor) {
    GameObject* object = GameObject::Create(std::move(name), parent);
    RectTransform::Of(object);
    Text* t = object->AddComponent<Text>();
    t->text = std::move(value);
    t->fontSize = size;
    t->color = textColor;
    return t;
}

void Text::Awake() {
    RectTransform::Of(gameObject());
}

Vector2 Text::PreferredSize(float maxWidth) const {
    const TextSize s = TextMeasurer::Current().Measure(text, fontSize, maxWidth, richText, bold);
    return {s.width, s.height};
}

void Text::Submit(RenderList& list, const UiNode& node, const Canvas& /*canvas*/, const DrawOrder& order) {
    const Color c = DrawColor(node);
    if (text.empty() || c.a <= 0.0f || node.rect.width <= 0.0f || node.rect.height <= 0.0f) {
        return;
    }
    const Rect& r = node.rect;
    const float pixelSize = fontSize * node.rectTransform->pixelScale().y;
    TextDraw d;
    d.text = text;
    d.fontSize = pixelSize;
    d.color = c;
    d.align = align;
    d.verticalAlign = verticalAlign;
    d.richText = richText;
    d.bold = bold;
    d.shadowColor = shadowColor;
    if (shadowColor) {
        d.shadowColor->a *= node.alpha;
    }
    if (wrap) {
        // The box is the element: the drawer wraps and aligns inside it.
        d.position = r.center();
        d.size = r.size();
    } else {
        // No wrapping: a box exactly as wide as the text, placed by the alignment.
        const float w = TextMeasurer::Current().Measure(text, pixelSize, 0.0f, richText, bold).width;
        float x = r.center().x;
        if (align == TextAlign::LEFT) {
            x = r.x + w * 0.5f;
        } else if (align == TextAlign::RIGHT) {
            x = r.xMax() - w * 0.5f;
        }
        d.position = {x, r.center().y};
        d.size = {0.0f, r.height};
    }
    list.AddText(std::move(d), order);
}

} // namespace km
