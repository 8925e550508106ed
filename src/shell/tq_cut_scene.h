// The cover that a scene change fades through: the root of the scenes "CutScene_Black" and
// "CutScene_Logo". It survives the change it covers: fades in (FadeEffectDuration seconds of
// real time), the director's target scene replaces the loaded ones at full cover, then it
// fades out and removes itself. While it shows, it takes every tap.
#pragma once

#include "engine/core/component.h"
#include "engine/core/object_ref.h"

#include <string>

namespace km {

class CanvasGroup;

class TQCutScene : public Component {
public:
    static constexpr float kDefaultFadeSeconds = 0.5f;

    float FadeEffectDuration = kDefaultFadeSeconds;
    ObjectRef<CanvasGroup> canvasGroup;
    // Taken by a transition (a cover is used once).
    bool claimed = false;

    // Fade in, switch to `sceneName` (unless a later transition has taken over), fade out.
    // Run on the director.
    Routine TransitToScene(std::string sceneName, int serial);
    Routine FadeInCutScene();
    Routine FadeOutCutScene();

    // The newest cover of that name not yet taken by a transition.
    static TQCutScene* FindUnclaimed(const std::string& name);
    // Registers both cut-scene scenes.
    static void Register();

protected:
    void Awake() override;
};

} // namespace km
