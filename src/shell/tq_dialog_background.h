// The one dim background under the dialog stack, on a root object of the scene
// "TQDialogBackground". It registers itself with TQDialogManager when it starts and fades in
// (0.25 s, real time); a tap on it closes the top dialog once it has faded in and when that
// dialog allows it. The manager fades it out (0.1 s) and unloads its scene.
#pragma once

#include "engine/core/color.h"
#include "engine/core/component.h"
#include "engine/core/object_ref.h"
#include "engine/ui/pointer_handler.h"

namespace km {

class Image;

class TQDialogBackground : public Component, public PointerHandler {
public:
    static constexpr float kFadeInSeconds = 0.25f;
    static constexpr float kFadeOutSeconds = 0.1f;

    ObjectRef<Image> BackgroundImage;
    bool ClickBackgroundClose = true;
    Color ImageOriginalColor;
    Color ImageFadeOutColor;
    bool Interactable = false;
    bool isDestroyedByManager = false;

    void clickBackground();
    void UnloadDialogBgWithAnimation();
    void StartFadeOut();

    bool HandlesPress() const override { return true; }
    void OnPointerClick(const PointerEventData&) override { clickBackground(); }

protected:
    void Start() override;
    void OnDestroy() override;

private:
    Routine FadeInDialogBg();
    Routine FadeOutDialogBg();
};

} // namespace km
