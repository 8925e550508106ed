// The ray of a colour bomb: it stands at the struck tile, stays hidden until shot, then
// stretches its drawing from the tile back to the bomb for 0.9 s and shrinks away in 0.2 s.
// `patLightning` is a child turned a quarter (its x along the effect's y) whose drawing is
// 1 / rayScale units long from its origin along its x, so its x scale d x rayScale spans d.
#pragma once

#include "engine/core/component.h"
#include "engine/core/vector.h"

namespace km {

class PatBombColorLightning : public Component {
public:
    static constexpr float kShowSeconds = 0.9f;
    static constexpr float kShrinkSeconds = 0.2f;

    GameObject* patLightning = nullptr;
    Vector3 storedFromPt;
    Vector3 storedToPt;
    float rayScale = 0.15f;

    // Stores the points and shoots after `delay` seconds (at once for 0).
    void ShootWithDelay(Vector3 fromPt, Vector3 toPt, float delay);
    void Shoot();
    bool shown() const { return isShown; }

protected:
    void Awake() override;

private:
    bool isShown = false;
};

} // namespace km
