// Colour and fade tweens for the render components, built on Tweens::To. Each tween targets
// the component (Tweens::Kill(&renderer) stops it) and is linked to its object, so it stops
// quietly when the object is destroyed.
#pragma once

#include "engine/tween/tweens.h"

namespace km {

class SpriteRenderer;
class TextRenderer;

class SpriteTweens {
public:
    // To this alpha; the colour's other channels stay.
    static Tween Fade(SpriteRenderer& sprite, float toAlpha, float seconds);
    static Tween Fade(TextRenderer& text, float toAlpha, float seconds);
    // To this colour, alpha included.
    static Tween ToColor(SpriteRenderer& sprite, Color to, float seconds);
    static Tween ToColor(TextRenderer& text, Color to, float seconds);
};

} // namespace km
