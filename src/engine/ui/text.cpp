#include "engine/ui/text.h"

#include "engine/core/game_object.h"
#include "engine/render/text_layout.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"

#include <cstdlib>
#include <string_view>

namespace km {

namespace {

// "<size=N>" in a UI text is in reference pixels like the font size: scale it to the screen.
std::string ScaleSizeTags(const std::string& markup, float factor) {
    static constexpr std::string_view kOpen = "<size=";
    std::string out;
    out.reserve(markup.size());
    std::size_t at = 0;
    while (true) {
        const std::size_t tag = markup.find(kOpen, at);
        if (tag == std::string::npos) {
            break;
        }
        const std::size_t valueStart = tag + kOpen.size();
        const std::size_t close = markup.find('>', valueStart);
        if (close == std::string::npos) {
            break;
        }
        out.append(markup, at, valueStart - at);
        const std::string raw = markup.substr(valueStart, close - valueStart);
        std::string value = raw;
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front()) {
            value = value.substr(1, value.size() - 2);
        }
        char* end = nullptr;
        const float size = std::strtof(value.c_str(), &end);
        if (!value.empty() && end == value.c_str() + value.size() && size > 0.0f) {
            out += std::to_string(size * factor);
        } else {
            out += raw; // malformed: left for the parser to show as written
        }
        at = close;
    }
    out.append(markup, at, std::string::npos);
    return out;
}

} // namespace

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
    const float factor = node.rectTransform->pixelScale().y;
    d.text = richText && factor != 1.0f ? ScaleSizeTags(text, factor) : text;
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
        const float w = TextMeasurer::Current().Measure(d.text, pixelSize, 0.0f, richText, bold).width;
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
