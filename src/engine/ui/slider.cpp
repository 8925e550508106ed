/*
 * Maps a horizontal position to a number in a range and shows it back as a fill amount and a
 * handle position. Pointer input becomes a share of the width, then a value; keys add a step to
 * the current value. Both end in SetValue, which clamps, redraws and notifies.
 */
#include "engine/ui/slider.h"

#include "engine/core/game_object.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"

#include <algorithm>
#include <cmath>

namespace km {

namespace {

// Arrow keys move the value by this share of the range.
constexpr float kKeyStepShare = 0.1f;

} // namespace

Slider* Slider::Create(GameObject* parent, std::string name, float minV, float maxV, float v) {
    GameObject* object = GameObject::Create(std::move(name), parent);
    RectTransform::Of(object)->sizeDelta = {400.0f, 48.0f};
    // The whole slider takes the pointer; the track is what it looks like.
    Image* hitArea = object->AddComponent<Image>();
    hitArea->color = Color::kClear;

    Image* track = Image::Create(object, "Track", Color::FromBytes(60, 64, 90));
    track->cornerRadius = 8.0f;
    track->raycastTarget = false;
    RectTransform* trackRect = RectTransform::Of(track->gameObject());
    trackRect->SetAnchors({0.0f, 0.5f}, {1.0f, 0.5f});
    trackRect->sizeDelta = {0.0f, 16.0f};

    Image* fill = Image::Create(track->gameObject(), "Fill", Color::FromBytes(255, 200, 60));
    fill->cornerRadius = 8.0f;
    fill->fillMethod = ImageFill::HORIZONTAL;
    fill->raycastTarget = false;
    RectTransform::Of(fill->gameObject())->Stretch();

    Image* handle = Image::Create(object, "Handle", Color::kWhite);
    handle->cornerRadius = 20.0f;
    handle->raycastTarget = false;
    RectTransform* handleRect = RectTransform::Of(handle->gameObject());
    handleRect->SetAnchor({0.0f, 0.5f});
    handleRect->sizeDelta = {40.0f, 40.0f};

    Slider* slider = object->AddComponent<Slider>();
    // The range has to be set before the value, because SetValueWithoutNotify clamps against it.
    slider->minValue = minV;
    slider->maxValue = maxV;
    // Names the handle as the graphic that shows the state tints, in place of the clear hit area
    // on the slider's own object.
    slider->SetTargetGraphic(handle);
    slider->SetFill(fill);
    slider->SetHandle(handleRect);
    slider->SetValueWithoutNotify(v);
    slider->UpdateVisuals();
    return slider;
}

void Slider::SetFill(Image* fill) {
    fillImage = fill;
}

void Slider::SetHandle(RectTransform* handle) {
    handleRect = handle;
}

void Slider::Awake() {
    Selectable::Awake();
    RectTransform::Of(gameObject());
    current = Clamp(current);
}

float Slider::Clamp(float v) const {
    const float lo = std::min(minValue, maxValue);
    const float hi = std::max(minValue, maxValue);
    float c = std::isfinite(v) ? std::clamp(v, lo, hi) : lo;
    if (wholeNumbers) {
        c = std::round(c);
    }
    return c;
}

void Slider::SetValue(float v) {
    const float next = Clamp(v);
    // Compares after clamping, so pushing further at an end of the range fires nothing.
    if (next == current) {
        return;
    }
    current = next;
    UpdateVisuals();
    onValueChanged.Invoke(current);
}

void Slider::SetValueWithoutNotify(float v) {
    current = Clamp(v);
    UpdateVisuals();
}

// An empty range gives 0 instead of dividing by zero. A reversed range works too: from 10 to 0,
// the value 7.5 gives 0.25. The clamp matters when the range is changed after the value was set.
float Slider::normalizedValue() const {
    return maxValue == minValue ? 0.0f : std::clamp((current - minValue) / (maxValue - minValue), 0.0f, 1.0f);
}

void Slider::SetNormalizedValue(float t) {
    SetValue(minValue + (maxValue - minValue) * std::clamp(t, 0.0f, 1.0f));
}

// With the left edge at 100 and a width of 400, x = 200 gives 0.25. A pointer beyond either edge
// gives that end of the range, and a slider without width ignores the input.
void Slider::SetFromScreenX(float x) {
    const Rect& r = RectTransform::Of(gameObject())->screenRect();
    if (r.width <= 0.0f) {
        return;
    }
    SetNormalizedValue((x - r.x) / r.width);
}

void Slider::OnPointerDown(const PointerEventData& e) {
    Selectable::OnPointerDown(e);
    SetFromScreenX(e.position.x);
}

void Slider::OnDrag(const PointerEventData& e) {
    SetFromScreenX(e.position.x);
}

bool Slider::OnKey(Key key, bool /*shift*/) {
    if (key != Key::LEFT && key != Key::RIGHT) {
        return false;
    }
    const float step = wholeNumbers ? 1.0f : (maxValue - minValue) * kKeyStepShare;
    SetValue(current + (key == Key::RIGHT ? step : -step));
    return true;
}

void Slider::UpdateVisuals() {
    const float t = normalizedValue();
    if (Image* fill = fillImage.Get()) {
        fill->fillAmount = t;
    }
    if (RectTransform* handle = handleRect.Get()) {
        handle->SetAnchor({t, 0.5f});
    }
}

} // namespace km
