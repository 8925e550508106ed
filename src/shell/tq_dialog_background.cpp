/*
 * Fades the dim background in when its scene starts, and out when the dialog stack no longer needs
 * it, then unloads that scene. Start registers with the manager, which may send the background
 * away within that call; otherwise the fade-in runs and taps count from its end. The manager sets
 * isDestroyedByManager before a fade-out, so that OnDestroy reports just the unexpected unloads.
 */
#include "shell/tq_dialog_background.h"

#include "engine/core/log.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/ui/image.h"
#include "shell/tq_dialog_manager.h"

#include <algorithm>

namespace km {

void TQDialogBackground::Start() {
    if (Image* image = BackgroundImage.Get()) {
        ImageOriginalColor = image->color;
        ImageFadeOutColor = image->color.WithAlpha(0.0f);
        image->color = ImageFadeOutColor;
    }
    TQDialogManager::Instance()->RegisterBackground(this);
    // RegisterBackground may have found the stack empty and started the fade-out; a fade-in beside
    // it would fight over the colour.
    if (!isDestroyedByManager) {
        StartCoroutine(FadeInDialogBg());
    }
}

Routine TQDialogBackground::FadeInDialogBg() {
    Interactable = false;
    for (float t = 0.0f; t < kFadeInSeconds; t += Time::unscaledDeltaTime()) {
        if (Image* image = BackgroundImage.Get()) {
            image->color = Color::Lerp(ImageFadeOutColor, ImageOriginalColor,
                                       std::clamp(t / kFadeInSeconds, 0.0f, 1.0f));
        }
        co_await NextFrame();
    }
    if (Image* image = BackgroundImage.Get()) {
        image->color = ImageOriginalColor;
    }
    Interactable = true;
}

void TQDialogBackground::StartFadeOut() {
    // A fade-in left running would turn Interactable on again at its end.
    StopAllCoroutines();
    StartCoroutine(FadeOutDialogBg());
}

Routine TQDialogBackground::FadeOutDialogBg() {
    Interactable = false;
    // Starts from the colour shown now, so a fade-in stopped halfway, at 0.125 seconds, goes out
    // from half strength without a jump.
    const Color from = BackgroundImage ? BackgroundImage->color : ImageOriginalColor;
    for (float t = 0.0f; t < kFadeOutSeconds; t += Time::unscaledDeltaTime()) {
        if (Image* image = BackgroundImage.Get()) {
            image->color = Color::Lerp(from, ImageFadeOutColor, std::clamp(t / kFadeOutSeconds, 0.0f, 1.0f));
        }
        co_await NextFrame();
    }
    if (Scene* scene = gameObject()->scene()) {
        SceneManager::UnloadSceneAsync(*scene);
    }
}

void TQDialogBackground::UnloadDialogBgWithAnimation() {
    isDestroyedByManager = true;
    StartFadeOut();
}

void TQDialogBackground::clickBackground() {
    if (Interactable && ClickBackgroundClose) {
        TQDialogManager::Instance()->PopDialog();
    }
}

void TQDialogBackground::OnDestroy() {
    if (!isDestroyedByManager) {
        TQDebug::LogProblem("TQDialogBackground: not being destroyed by TQDialogManager, please fix!");
        TQDialogManager::RemoveDialogBackground(this);
    }
}

} // namespace km
