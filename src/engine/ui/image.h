// A UI picture: an atlas sprite (stretched, or nine-sliced when the sprite has borders) or,
// without a sprite, a plain colour panel with optional rounded corners. The fill amount shows
// part of it: from the left, from the bottom, or a clockwise sweep from twelve o'clock.
#pragma once

#include "engine/render/sprite_atlas.h"
#include "engine/ui/graphic.h"

#include <string>

namespace km {

enum class ImageFill { NONE = 0, HORIZONTAL = 1, VERTICAL = 2, RADIAL = 3 };

class Image : public Graphic {
public:
    // A new child of `parent` with an Image (and a RectTransform).
    static Image* Create(GameObject* parent, std::string name, Color color = Color::kWhite,
                         SpriteId sprite = kNoSprite);

    SpriteId sprite = kNoSprite;
    ImageFill fillMethod = ImageFill::NONE;
    float fillAmount = 1.0f; // 0..1
    // Colour panels only, reference pixels.
    float cornerRadius = 0.0f;
    // Keeps the sprite's own aspect inside the element's rectangle.
    bool preserveAspect = false;

    void Submit(RenderList& list, const UiNode& node, const Canvas& canvas, const DrawOrder& order) override;

protected:
    void Awake() override;

private:
    void SubmitRadial(RenderList& list, const Rect& r, Color c, const DrawOrder& order) const;
};

} // namespace km
