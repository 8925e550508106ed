// Plays an effect for the object it sits on: on every click when the object has a Button,
// otherwise each time the object becomes active (after `delay` seconds of game time when that
// is not 0). Plays through TQMusic, so volumes and rate limits apply. A button's click sound:
//   button->gameObject()->AddComponent<TQPlaySfx>()->clip = AudioClips::Load("Sounds/UIClick");
#pragma once

#include "engine/audio/audio_clip.h"
#include "engine/core/component.h"
#include "engine/core/object_ref.h"

#include <memory>

namespace km {

class Button;

class TQPlaySfx : public Component {
public:
    std::shared_ptr<const AudioClip> clip;
    float delay = 0.0f;           // seconds of game time
    float minimumInterval = 0.0f; // seconds of game time between two plays of the clip
    // Play on activation; set false when the object's button plays the clip instead.
    bool normalPlaySfx = true;

    void PlaySfx();

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;

private:
    ObjectRef<Button> button;
    int clickListener = 0;
};

} // namespace km
