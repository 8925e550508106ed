/*
 * Runs one modal dialog from the moment it becomes the top of the stack until its scene is
 * unloaded. TQDialogManager calls OpenDialogEffect, which finds the panel's CanvasGroup and starts
 * the fade-in; closing goes through StartClosing and then unloads the scene, at once or after a
 * fade-out. The group's interactable flag is the shared state: it turns true when the opening ends
 * and false when closing starts. DialogBaseImage has to be set before the dialog is opened, which
 * BuildCard does.
 */
#include "shell/tq_dialog.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/tween/tweens.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "shell/shell_ui.h"
#include "shell/tq_dialog_manager.h"

#include <algorithm>
#include <typeinfo>

namespace km {

namespace {

constexpr float kCardWidth = 600.0f;
constexpr float kCardPadding = 40.0f;
constexpr float kTitleHeight = 64.0f;
constexpr float kSectionGap = 24.0f;
constexpr float kMaxBodyHeight = 420.0f;
constexpr Vector2 kCardButtonSize{520.0f, 92.0f};

} // namespace

bool TQDialog::IsOpen() const {
    const CanvasGroup* group = canvasGroup.Get();
    // A dialog hidden under another can keep interactable true from its earlier opening, so the
    // active check is needed too.
    return group != nullptr && group->interactable && isActiveAndEnabled();
}

// Runs again when the dialog above is popped, so an uncovered dialog replays its opening.
void TQDialog::OpenDialogEffect() {
    Image* panel = DialogBaseImage.Get();
    canvasGroup = panel ? panel->GetComponent<CanvasGroup>() : nullptr;
    if (!canvasGroup) {
        TQDebug::LogProblem(detail::TypeDisplayName(typeid(*this)) +
                            ": the dialog's panel has no CanvasGroup");
        return;
    }
    // A fade left from an earlier call would go on writing the same alpha.
    StopAllCoroutines();
    StartCoroutine(FadeInDialog());
}

Routine TQDialog::FadeInDialog() {
    CanvasGroup* group = canvasGroup.Get();
    Transform* panel = DialogBaseImage->transform();
    group->interactable = false;
    group->alpha = 0.0f;
    // Ends a scale tween still running on the panel, or two of them would drive one scale.
    Tweens::Kill(panel);
    panel->SetLocalScale(Vector3{zoomOutScale, zoomOutScale, zoomOutScale});
    Tweens::Scale(*panel, 1.0f, kOpenSeconds).SetEase(Ease::OUT_BACK).SetUpdate(UpdateType::REAL_TIME);
    for (float t = 0.0f; t < kOpenSeconds; t += Time::unscaledDeltaTime()) {
        group->alpha = std::clamp(t / kOpenSeconds, 0.0f, 1.0f);
        co_await NextFrame();
    }
    // The loop ends at the first t of 0.25 or more without drawing it, so the last alpha written
    // there is below 1; at t = 0.1 it is 0.4.
    group->alpha = 1.0f;
    group->interactable = true;
    if (Button* button = defaultButton.Get()) {
        Input::SetFocus(button);
    }
}

void TQDialog::StartClosing() {
    // Set before anything is unloaded, so that OnDestroy takes the end of this object as expected.
    isDestroyedByManager = true;
    if (CanvasGroup* group = canvasGroup.Get()) {
        group->interactable = false;
    }
    // Focus is cleared when this dialog's own button holds it; focus that has moved elsewhere
    // stays.
    if (Button* button = defaultButton.Get(); button && button->HasFocus()) {
        Input::SetFocus(nullptr);
    }
    ClosingDialog();
}

void TQDialog::UnloadOwnScene() {
    // Matched by handle, because two loaded scenes can share a name. ResolveDialogs stored the
    // handle; with no match nothing is unloaded.
    for (int i = 0; i < SceneManager::sceneCount(); ++i) {
        if (Scene* scene = SceneManager::GetSceneAt(i); scene && scene->handle() == sceneHandle) {
            SceneManager::UnloadSceneAsync(*scene);
            return;
        }
    }
}

void TQDialog::UnloadDialog() {
    StartClosing();
    gameObject()->SetActive(false);
    UnloadOwnScene();
}

void TQDialog::UnloadDialogWithAnimation() {
    StartClosing();
    // A covered dialog is inactive and cannot animate: it goes at once.
    if (!gameObject()->activeInHierarchy() || !canvasGroup) {
        UnloadDialog();
        return;
    }
    // An opening fade left running would raise the alpha against the fade-out and make the group
    // interactable again.
    StopAllCoroutines();
    StartCoroutine(FadeOutAndUnloadDialog());
}

Routine TQDialog::FadeOutAndUnloadDialog() {
    CanvasGroup* group = canvasGroup.Get();
    Transform* panel = DialogBaseImage->transform();
    group->interactable = false;
    Tweens::Kill(panel);
    // Closing starts from full size and full alpha even when the opening had not finished; at t =
    // 0.05 of the 0.1 seconds the alpha is 0.5.
    panel->SetLocalScale(Vector3::One());
    Tweens::Scale(*panel, zoomOutScale, kCloseSeconds).SetUpdate(UpdateType::REAL_TIME);
    for (float t = 0.0f; t < kCloseSeconds; t += Time::unscaledDeltaTime()) {
        group->alpha = 1.0f - std::clamp(t / kCloseSeconds, 0.0f, 1.0f);
        co_await NextFrame();
    }
    group->alpha = 0.0f;
    UnloadOwnScene();
}

void TQDialog::PopDialog() {
    TQDialogManager::Instance()->PopDialog();
}

void TQDialog::PopAllDialogs() {
    TQDialogManager::Instance()->PopAllDialogs();
}

void TQDialog::OnDestroy() {
    // The flag is unset when the scene was unloaded outside the manager's closing paths. The entry
    // is then taken off the stack, so no place is kept for a dead dialog.
    if (!isDestroyedByManager) {
        TQDebug::LogProblem(detail::TypeDisplayName(typeid(*this)) +
                            ": not being destroyed by TQDialogManager, please fix!");
        TQDialogManager::RemoveDialogEntryByObjectRef(this);
    }
}

// Lays the card out downwards with y as the running top edge, and sizes the card last, from where
// y ends. With a body 100 high and one button: 40 padding, 64 title and 24 gap make 128, the body
// ends at 228, the gap at 252, the button at 344, and the lower padding makes the card 384 high.
void TQDialog::BuildCard(const std::string& titleText, const std::string& body,
                         const std::vector<CardButton>& buttons) {
    GameObject* root = gameObject();
    Image* card = Image::Create(root, "DialogBaseImage", ShellUi::kSurface);
    card->cornerRadius = ShellUi::kCornerRadius;
    // Hidden until the manager opens it.
    card->gameObject()->AddComponent<CanvasGroup>()->alpha = 0.0f;
    DialogBaseImage = card;

    const float inner = kCardWidth - 2 * kCardPadding;
    Text* heading = ShellUi::PlainLabel(card->gameObject(), "Title", titleText, ShellUi::kFontHeading,
                                        ShellUi::kAccent, true);
    ShellUi::FitText(heading, {inner, kTitleHeight});
    title = heading;
    Text* message = ShellUi::PlainLabel(card->gameObject(), "Body", body, ShellUi::kFontBody, ShellUi::kText);
    ShellUi::FitText(message, {inner, kMaxBodyHeight});
    bodyText = message;
    // An empty body takes neither height nor gap, so the buttons then start at 128.
    const float bodyHeight = body.empty() ? 0.0f : std::min(kMaxBodyHeight, message->PreferredSize(inner).y);

    float y = kCardPadding;
    RectTransform::Of(heading->gameObject())->Place({0.5f, 0.0f}, {0.0f, y}, {inner, kTitleHeight});
    y += kTitleHeight + kSectionGap;
    RectTransform::Of(message->gameObject())->Place({0.5f, 0.0f}, {0.0f, y}, {inner, bodyHeight});
    y += bodyHeight + (body.empty() ? 0.0f : kSectionGap);
    bool first = true;
    for (const CardButton& choice : buttons) {
        Button* button = ShellUi::MenuButton(
            card->gameObject(), "Btn" + choice.key, choice.key,
            first ? ShellUi::ButtonStyle::PRIMARY : ShellUi::ButtonStyle::SECONDARY, choice.onClick);
        RectTransform* rt = RectTransform::Of(button->gameObject());
        // The pivot is the button's centre, so the position is the top edge y plus half the
        // height, 46.
        rt->Place({0.5f, 0.0f}, {0.0f, y + kCardButtonSize.y / 2}, kCardButtonSize);
        rt->pivot = {0.5f, 0.5f};
        y += kCardButtonSize.y + ShellUi::kButtonGap;
        if (first) {
            defaultButton = button;
        }
        first = false;
    }
    // Each button left a gap below itself; the last one is taken back here, and without buttons
    // there is none to remove.
    y += kCardPadding - (buttons.empty() ? 0.0f : ShellUi::kButtonGap);
    RectTransform::Of(card->gameObject())->Place({0.5f, 0.5f}, {0.0f, 0.0f}, {kCardWidth, y});
}

} // namespace km
