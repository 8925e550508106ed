// The HUD's darkening of the screen: EnableForDuration keeps the overlay shown for at least
// that long; it hides once the time left falls below 0.
#pragma once

#include "engine/core/component.h"

namespace km {

class PatImgShadowEffect : public Component {
public:
    float timeRemain = 0.0f;
    // The overlay shown and hidden (the object's first child by default).
    GameObject* overlay = nullptr;

    void EnableForDuration(float duration);
    bool showing() const { return isShowing; }

protected:
    void Update() override;

private:
    void Show(bool show);
    bool isShowing = false;
};

} // namespace km
