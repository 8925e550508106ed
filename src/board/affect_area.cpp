/*
 * Runs a countdown that drives one sprite's visibility and alpha. Show starts or extends it and
 * enables the component; Update counts down, fades and finally hides the sprite, and the Update
 * after that disables the component.
 */
#include "board/affect_area.h"

#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/render/sprite_renderer.h"

#include <algorithm>

namespace km {

void AffectArea::Awake() {
    if (!tileAffect) {
        tileAffect = GetComponentInChildren<SpriteRenderer>(true);
    }
    showing = false;
    SetVisible(false);
}

void AffectArea::SetVisible(bool visible) {
    if (tileAffect) {
        tileAffect->SetEnabled(visible);
    }
}

void AffectArea::Show(float duration) {
    SetEnabled(true);
    SetVisible(true);
    showing = true;
    currentTime = std::max(currentTime, duration);
}

void AffectArea::Update() {
    if (!showing) {
        SetEnabled(false); // nothing to do until the next Show: off the frame's update walk
        return;
    }
    currentTime -= Time::deltaTime();
    if (currentTime > 0.0f) {
        if (tileAffect) {
            // Capped at 1 while more than 0.7 s remain; with 0.35 s left the alpha is 0.5.
            tileAffect->color = Color::kWhite.WithAlpha(std::min(1.0f, currentTime / kFadeSeconds));
        }
        return;
    }
    SetVisible(false);
    showing = false;
    currentTime = 0.0f;
}

} // namespace km
