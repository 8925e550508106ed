/*
 * Copies the component's fields and its object's world transform into one SpriteDraw for the
 * render list.
 */
#include "engine/render/sprite_renderer.h"

#include "engine/core/game_object.h"

namespace km {

void SpriteRenderer::Submit(RenderList& list, const Camera&) {
    if (sprite == kNoSprite || color.a <= 0.0f) {
        return;
    }
    const Transform* t = transform();
    const Vector3 scale = t->lossyScale();
    SpriteDraw draw;
    draw.sprite = sprite;
    draw.position = t->position().xy();
    // A size of 2 x 1 under a scale of 3 x 0.5 gives 6 x 0.5.
    draw.size = {size.x * scale.x, size.y * scale.y};
    draw.rotationDegrees = t->rotationDegrees();
    draw.color = color;
    draw.flipX = flipX;
    draw.flipY = flipY;
    list.AddSprite(draw, WorldOrder());
}

} // namespace km
