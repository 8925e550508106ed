// Draws one atlas sprite at its object's transform: centred on the world position, turned
// with the world rotation, `size` world units scaled by the transform's scale, tinted by
// `color` (alpha included).
#pragma once

#include "engine/render/renderer.h"

#include <string_view>

namespace km {

class SpriteRenderer : public Renderer {
public:
    SpriteRenderer() = default;
    explicit SpriteRenderer(std::string_view spriteName) { SetSprite(spriteName); }

    SpriteId sprite = kNoSprite;
    Color color = Color::kWhite;
    // World units before the transform's scale.
    Vector2 size{1.0f, 1.0f};
    bool flipX = false;
    bool flipY = false;

    // By atlas name; an unknown name leaves no sprite (and one log line).
    void SetSprite(std::string_view name) { sprite = SpriteAtlas::Find(name); }
    void SetAlpha(float alpha) { color.a = alpha; }

    void Submit(RenderList& list, const Camera& camera) override;
};

} // namespace km
