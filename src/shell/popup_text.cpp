/*
 * Animates score texts and recycles them. The pool hands out a PopupText, ShowText fills and
 * activates it, and Update moves, scales and fades it from the elapsed time, then deactivates it.
 * Being inactive is what marks a pop-up as free, so nobody has to give it back.
 */
#include "shell/popup_text.h"

#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/render/sorting_layers.h"
#include "engine/render/text_renderer.h"
#include "engine/tween/easing.h"

#include <algorithm>

namespace km {

namespace {

constexpr float kScoreFontCells = 0.56f;
constexpr float kSecondLineFontCells = 0.3f;
constexpr float kSecondLineBelow = 0.42f;
// Above the tiles and the board's effects.
constexpr int kPopupOrder = 800;
constexpr Color kShadow = Color::FromBytes(0, 0, 0, 200);

} // namespace

// A score of 0 gives 1, 100 gives 1.25, and from 200 upwards the limit of 1.5 holds.
float PopupText::ScaleFor(int referenceScore) {
    return std::min(static_cast<float>(referenceScore) / kScoreForFullSize + 1.0f, kMaxScale);
}

void PopupText::ShowText(const std::string& aStr, Color color, int referenceScore,
                         const std::string& secondLine, Vector3 worldPosition) {
    gameObject()->SetActive(true);
    elapsed = 0.0f;
    scale = ScaleFor(referenceScore);
    start = worldPosition;
    tmScore->text = aStr;
    tmScore->color = color;
    txtChainCombo->text = secondLine;
    txtChainCombo->color = color;
    txtChainCombo->gameObject()->SetActive(!secondLine.empty());
    // Applies the first pose at once, so a reused pop-up doesn't appear where its last run ended.
    // It also counts the current frame's time.
    Update();
}

void PopupText::Update() {
    const float t = std::clamp(elapsed / livetime, 0.0f, 1.0f);
    const float pop = Easing::Evaluate(Ease::OUT_BACK, std::min(1.0f, elapsed / kPopSeconds));
    // Grows from half size to full size in the first 0.12 seconds, with a slight overshoot from
    // OUT_BACK.
    const float s = scale * (0.5f + 0.5f * pop);
    transform()->SetPosition(start + Vector3{0.0f, kRiseCells * Easing::Evaluate(Ease::OUT_QUAD, t), 0.0f});
    transform()->SetLocalScale(Vector3{s, s, 1.0f});
    // Opaque for the first 45 percent of the life, 0.405 of 0.9 seconds, then falling evenly: t =
    // 0.725 gives 0.5.
    const float alpha = t < kFadeFrom ? 1.0f : 1.0f - (t - kFadeFrom) / (1.0f - kFadeFrom);
    // Overwrites the alpha of the colour given to ShowText; only its red, green and blue are kept.
    tmScore->color.a = alpha;
    txtChainCombo->color.a = alpha;
    tmScore->shadowColor = Color{kShadow.r, kShadow.g, kShadow.b, kShadow.a * alpha};
    txtChainCombo->shadowColor = tmScore->shadowColor;
    if (elapsed >= livetime) {
        gameObject()->SetActive(false);
        return;
    }
    elapsed += Time::deltaTime();
}

// Follow it with ShowText before asking again: an idle pop-up stays inactive until then, and a
// second call would return the same one.
PopupText* PopupTextPool::GetPopupText() {
    for (PopupText* p : popupTextObjects) {
        if (!p->gameObject()->activeSelf()) {
            return p;
        }
    }
    GameObject* object = GameObject::Create("PopupText", gameObject());
    auto* popup = object->AddComponent<PopupText>();
    auto* score = object->AddComponent<TextRenderer>();
    score->fontSize = kScoreFontCells;
    score->bold = true;
    score->SetSortingLayerName(SortingLayers::kEffects);
    score->sortingOrder = kPopupOrder;
    // A child of the score's object, so it rises and scales with it and needs no movement of its
    // own.
    GameObject* line = GameObject::Create("ChainCombo", object);
    line->transform()->SetLocalPosition(Vector3{0.0f, -kSecondLineBelow, 0.0f});
    auto* second = line->AddComponent<TextRenderer>();
    second->fontSize = kSecondLineFontCells;
    second->bold = true;
    second->SetSortingLayerName(SortingLayers::kEffects);
    second->sortingOrder = kPopupOrder;
    popup->tmScore = score;
    popup->txtChainCombo = second;
    popupTextObjects.push_back(popup);
    return popup;
}

int PopupTextPool::ActiveCount() const {
    return static_cast<int>(std::count_if(popupTextObjects.begin(), popupTextObjects.end(),
                                          [](const PopupText* p) { return p->gameObject()->activeSelf(); }));
}

} // namespace km
