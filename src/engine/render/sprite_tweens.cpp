/*
 * Builds tweens that read and write a renderer's public color through a captured pointer; sprite
 * and text overloads share one template for each effect, so both behave alike.
 */
#include "engine/render/sprite_tweens.h"

#include "engine/core/game_object.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/text_renderer.h"

namespace km {
namespace {

// The renderer must already be attached to an object, because gameObject() is dereferenced here.
template <class R> Tween FadeOf(R& renderer, float toAlpha, float seconds) {
    R* target = &renderer;
    // Writes alpha alone, so red, green and blue set elsewhere during the fade survive.
    return Tweens::To([target] { return target->color.a; }, [target](float a) { target->color.a = a; },
                      toAlpha, seconds)
        .SetTarget(target)
        .SetLink(*renderer.gameObject());
}

template <class R> Tween ColorOf(R& renderer, Color to, float seconds) {
    R* target = &renderer;
    // Writes all four channels, so a Fade running on the same renderer would compete for alpha.
    return Tweens::To([target] { return target->color; }, [target](Color c) { target->color = c; }, to,
                      seconds)
        .SetTarget(target)
        .SetLink(*renderer.gameObject());
}

} // namespace

Tween SpriteTweens::Fade(SpriteRenderer& sprite, float toAlpha, float seconds) {
    return FadeOf(sprite, toAlpha, seconds);
}

Tween SpriteTweens::Fade(TextRenderer& text, float toAlpha, float seconds) {
    return FadeOf(text, toAlpha, seconds);
}

Tween SpriteTweens::ToColor(SpriteRenderer& sprite, Color to, float seconds) {
    return ColorOf(sprite, to, seconds);
}

Tween SpriteTweens::ToColor(TextRenderer& text, Color to, float seconds) {
    return ColorOf(text, to, seconds);
}

} // namespace km
