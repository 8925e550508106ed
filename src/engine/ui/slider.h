// A horizontal slider from minValue (left) to maxValue (right). Pressing or dragging on it
// sets the value under the pointer, clamped to the range; with the focus, Left/Right step it
// (a tenth of the range, or 1 for whole numbers). onValueChanged fires only when the value
// really changes. Its fill Image (fill amount) and handle follow the value.
#pragma once

#include "engine/core/object_ref.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_event.h"

#include <string>

namespace km {

class Image;
class RectTransform;

class Slider : public Selectable {
public:
    // A child of `parent` with a track, a fill and a round handle.
    static Slider* Create(GameObject* parent, std::string name, float minValue = 0.0f, float maxValue = 1.0f,
                          float value = 0.0f);

    float minValue = 0.0f;
    float maxValue = 1.0f;
    bool wholeNumbers = false;
    UiEvent<float> onValueChanged;

    float value() const { return current; }
    // Clamped (and rounded for whole numbers); fires onValueChanged when it changes.
    void SetValue(float value);
    void SetValueWithoutNotify(float value);
    // 0 at minValue, 1 at maxValue.
    float normalizedValue() const;
    void SetNormalizedValue(float t);

    // Shown parts; Create sets them.
    void SetFill(Image* fill);
    void SetHandle(RectTransform* handle);

    bool HandlesDrag() const override { return true; }
    void OnPointerDown(const PointerEventData& e) override;
    void OnDrag(const PointerEventData& e) override;
    bool OnKey(Key key, bool shift) override;

protected:
    void Awake() override;
    void LateUpdate() override { UpdateVisuals(); }

private:
    float Clamp(float v) const;
    void SetFromScreenX(float x);
    void UpdateVisuals();

    float current = 0.0f;
    ObjectRef<Image> fillImage;
    ObjectRef<RectTransform> handleRect;
};

} // namespace km
