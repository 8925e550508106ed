/*
 * A countdown that switches the overlay object on and off.
 */
#include "effects/pat_img_shadow_effect.h"

#include "engine/core/game_object.h"
#include "engine/core/time.h"

namespace km {

void PatImgShadowEffect::EnableForDuration(float duration) {
    // Requests do not add up: with 2 s left, asking for 1 s keeps 2 and asking for 3 s gives 3.
    if (duration > timeRemain) {
        timeRemain = duration;
    }
    Show(true);
}

void PatImgShadowEffect::Update() {
    if (!isShowing) {
        return;
    }
    timeRemain -= Time::deltaTime();
    if (timeRemain < 0.0f) {
        Show(false);
    }
}

void PatImgShadowEffect::Show(bool show) {
    isShowing = show;
    if (overlay) {
        overlay->SetActive(show);
    }
}

} // namespace km
