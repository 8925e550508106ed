/*
 * Crossfades a tile from one colour to another while both sprites slide one unit the same way.
 * Setup does it all in one call: it picks the sprites, draws a direction, starts the tweens and
 * schedules the removal.
 */
#include "effects/pat_tile_shuffle.h"

#include "effects/effect_support.h"
#include "engine/core/game_object.h"
#include "engine/render/sprite_renderer.h"
#include "engine/tween/tweens.h"

namespace km {

namespace {

constexpr Vector3 kSides[4] = {
    {1.0f, 0.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, -1.0f, 0.0f}};

void SetColourSprite(SpriteRenderer* sr, const std::vector<SpriteId>& sprites, int subType) {
    if (sr && subType >= 1 && subType <= static_cast<int>(sprites.size())) {
        sr->sprite = sprites[static_cast<std::size_t>(subType - 1)];
    }
}

void Fade(SpriteRenderer* sr, float from, float to, float duration, float delay) {
    // Set at once because the tween waits out its delay; otherwise the incoming sprite could stand
    // visible until then.
    sr->SetAlpha(from);
    Tweens::FromTo([sr](float a) { sr->SetAlpha(a); }, from, to, duration)
        .SetDelay(delay)
        .SetEase(Ease::LINEAR)
        .SetLink(*sr);
}

} // namespace

void PatTileShuffle::Setup(int fromSubType, int toSubType, float duration, float delay) {
    SetColourSprite(fromSR, subTypeSprites, fromSubType);
    SetColourSprite(toSR, subTypeSprites, toSubType);
    // One draw serves both sprites. With (1, 0) the old one leaves from 0 to 1 while the new one
    // comes from -1 to 0.
    slide = kSides[EffectSupport::Draws().Range(0, 4)];
    if (fromSR) {
        Transform& t = *fromSR->transform();
        t.SetLocalPosition(Vector3{});
        Fade(fromSR, 1.0f, 0.0f, duration, delay);
        Tweens::MoveLocal(t, slide, duration).SetDelay(delay).SetEase(Ease::LINEAR);
    }
    if (toSR) {
        Transform& t = *toSR->transform();
        t.SetLocalPosition(-slide);
        Fade(toSR, 0.0f, 1.0f, duration, delay);
        Tweens::MoveLocal(t, Vector3{}, duration).SetDelay(delay).SetEase(Ease::LINEAR);
    }
    // The slack keeps the object until after the tweens end at delay + duration.
    GameObject::Destroy(gameObject(), duration + delay + kDiscardSlack);
}

} // namespace km
