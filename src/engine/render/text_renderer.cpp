/*
 * Copies the component's text settings into one TextDraw, still in world units, and queues it on
 * the render list; text without characters or alpha queues nothing.
 */
#include "engine/render/text_renderer.h"

#include "engine/core/game_object.h"

#include <cmath>

namespace km {

void TextRenderer::Submit(RenderList& list, const Camera&) {
    if (text.empty() || color.a <= 0.0f) {
        return;
    }
    const Transform* t = transform();
    const Vector3 scale = t->lossyScale();
    // Text keeps its shape: the larger of the two scales sizes it.
    const float factor = std::max(std::abs(scale.x), std::abs(scale.y));
    TextDraw draw;
    draw.text = text;
    draw.position = t->position().xy();
    // At scale (2, -1) a 3 by 1 box becomes 6 by 1 and a 0.5 font becomes 1.
    draw.size = {boxSize.x * std::abs(scale.x), boxSize.y * std::abs(scale.y)};
    draw.fontSize = fontSize * factor;
    draw.color = color;
    draw.align = align;
    draw.verticalAlign = verticalAlign;
    draw.richText = richText;
    draw.bold = bold;
    draw.shadowColor = shadowColor;
    list.AddText(std::move(draw), WorldOrder());
}

} // namespace km
