/*
 * Covers the screen while one scene replaces another. Each cover is itself a registered scene
 * whose canvas outlives the load; TransitToScene fades it in, loads the target behind it, fades it
 * out and reports to ViewDirector. The coroutines hold an ObjectRef to their own component and
 * test it after waiting, because the cover may be destroyed between frames.
 */
#include "shell/tq_cut_scene.h"

#include "engine/core/game_object.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "shell/shell_ui.h"
#include "shell/tq_dialog_manager.h"
#include "shell/view_director.h"

#include <algorithm>

namespace km {

namespace {

constexpr float kLogoTileSize = 84.0f;
constexpr float kLogoTop = 560.0f;

void BuildCover(const char* name, bool logo) {
    Canvas* canvas = ShellUi::CreateCanvas(name, ShellUi::kCutSceneOrder);
    GameObject* root = canvas->gameObject();
    auto* group = root->AddComponent<CanvasGroup>();
    // Starts invisible, so the cover does not flash up before FadeInCutScene runs.
    group->alpha = 0.0f;
    Image* cover = Image::Create(root, "Cover", logo ? ShellUi::kBackdrop : Color::kBlack);
    RectTransform::Of(cover->gameObject())->Stretch();
    if (logo) {
        ShellUi::TitleArt(root, kLogoTop, kLogoTileSize);
    }
    auto* cut = root->AddComponent<TQCutScene>();
    cut->canvasGroup = group;
}

} // namespace

void TQCutScene::Awake() {
    // The cover and its running transition have to survive the LoadScene call in TransitToScene.
    SceneManager::DontDestroyOnLoad(gameObject());
    if (!canvasGroup) {
        canvasGroup = GetComponent<CanvasGroup>();
    }
}

TQCutScene* TQCutScene::FindUnclaimed(const std::string& name) {
    TQCutScene* found = nullptr;
    for (TQCutScene* cut : FindObjectsOfType<TQCutScene>(true)) {
        // Skips covers already taken or about to be destroyed, as an earlier one of the same name
        // may still be fading out. If several match, the last one found wins.
        if (!cut->claimed && !cut->destroyRequested() && cut->gameObject()->name == name) {
            found = cut;
        }
    }
    return found;
}

// The name is taken by value because the coroutine still needs it after its first wait.
Routine TQCutScene::TransitToScene(std::string sceneName, int serial) {
    ObjectRef<TQCutScene> self(this);
    co_await FadeInCutScene();
    ViewDirector* director = ViewDirector::ExistingInstance();
    // If a newer transition has begun during the fade, this one loads nothing but still fades out
    // and reports its end.
    if (self && director && director->IsLatestTransition(serial)) {
        // The old scene's dialogs leave through the stack, not by being unloaded under it.
        if (TQDialogManager* dialogs = TQDialogManager::ExistingInstance(); dialogs && !dialogs->IsEmpty()) {
            dialogs->PopAllDialogs();
        }
        SceneManager::LoadScene(sceneName);
    }
    if (self) {
        co_await self->FadeOutCutScene();
    }
    // Works on a local only, since FadeOutCutScene has requested the cover's destruction by now.
    if (director) {
        director->TransitionEnded();
    }
}

Routine TQCutScene::FadeInCutScene() {
    ObjectRef<TQCutScene> self(this);
    if (CanvasGroup* group = canvasGroup.Get()) {
        group->interactable = true;
        group->blocksRaycasts = true;
        group->alpha = 0.0f;
    }
    // Unscaled time keeps the fade moving when the game's time scale is 0.
    for (float t = 0.0f; self && t < FadeEffectDuration; t += Time::unscaledDeltaTime()) {
        if (CanvasGroup* group = canvasGroup.Get()) {
            group->alpha = std::clamp(t / FadeEffectDuration, 0.0f, 1.0f);
        }
        co_await NextFrame();
    }
    if (self && canvasGroup) {
        // The loop ends before writing a full 1, so this makes the cover opaque before the scene
        // is swapped.
        canvasGroup->alpha = 1.0f;
    }
}

Routine TQCutScene::FadeOutCutScene() {
    ObjectRef<TQCutScene> self(this);
    if (CanvasGroup* group = canvasGroup.Get()) {
        group->interactable = false;
    }
    for (float t = 0.0f; self && t < FadeEffectDuration; t += Time::unscaledDeltaTime()) {
        if (CanvasGroup* group = canvasGroup.Get()) {
            group->alpha = 1.0f - std::clamp(t / FadeEffectDuration, 0.0f, 1.0f);
        }
        co_await NextFrame();
    }
    if (self) {
        // A cover serves one transition; the next needs a new one.
        GameObject::Destroy(gameObject());
    }
}

void TQCutScene::Register() {
    SceneManager::RegisterScene(ViewDirector::kCutSceneBlack,
                                [](Scene&) { BuildCover(ViewDirector::kCutSceneBlack, false); });
    SceneManager::RegisterScene(ViewDirector::kCutSceneLogo,
                                [](Scene&) { BuildCover(ViewDirector::kCutSceneLogo, true); });
}

} // namespace km
