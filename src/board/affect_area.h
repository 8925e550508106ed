// The highlight of a cell that a bomb's blast is about to hit: fully shown while more than
// 0.7 s remain, then fading out; a shorter Show never cuts a longer one short.
#pragma once

#include "engine/core/component.h"

namespace km {

class SpriteRenderer;

class AffectArea : public Component {
public:
    static constexpr float kFadeSeconds = 0.7f;

    SpriteRenderer* tileAffect = nullptr;
    float currentTime = 0.0f;
    bool showing = false;

    void Show(float duration);

protected:
    void Awake() override;
    void Update() override;

private:
    void SetVisible(bool visible);
};

} // namespace km
