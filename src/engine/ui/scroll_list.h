// A scrolling list: a viewport that clips a content element, scrolled by dragging and by the
// wheel, never past either end. With autoLayout the content's children are stacked in order
// along the axis (each keeps its own height, or width for a horizontal list, and stretches
// across), and the content's length follows them. Offsets are reference pixels from the start
// (the top, or the left).
#pragma once

#include "engine/core/color.h"
#include "engine/core/component.h"
#include "engine/core/object_ref.h"
#include "engine/ui/pointer_handler.h"
#include "engine/ui/ui_event.h"

#include <string>

namespace km {

class RectTransform;

enum class ScrollAxis { VERTICAL = 0, HORIZONTAL = 1 };

class ScrollList : public Component, public PointerHandler {
public:
    // A child of `parent`: a clipping viewport with a background colour and an empty content.
    static ScrollList* Create(GameObject* parent, std::string name, ScrollAxis axis = ScrollAxis::VERTICAL,
                              Color background = Color::FromBytes(0, 0, 0, 60));

    ScrollAxis axis = ScrollAxis::VERTICAL;
    bool autoLayout = true;
    float spacing = 8.0f; // between items
    float padding = 8.0f; // before the first and after the last item, and on both sides
    // Reference pixels per wheel notch.
    float wheelStep = 60.0f;
    // Keeps gliding after a flick, slowing down.
    bool inertia = true;
    UiEvent<float> onValueChanged;

    // The element the items go under (made by Create, or when the list wakes up).
    RectTransform* content() const;
    GameObject* contentObject() const;

    float scrollOffset() const { return offset; }
    // Clamped to 0..maxScrollOffset.
    void SetScrollOffset(float referencePixels);
    float maxScrollOffset() const;
    // 0 at the start, 1 at the end (0 when nothing scrolls).
    float normalizedPosition() const;
    void SetNormalizedPosition(float t);

    // Length of the content and of the viewport along the axis, reference pixels.
    float contentLength() const { return contentSize; }
    float viewportLength() const;
    // Without autoLayout the caller says how long the content is.
    void SetContentLength(float referencePixels);

    // Stacks the items and re-applies the offset now (also done every frame).
    void Rebuild();

    bool HandlesDrag() const override { return true; }
    bool HandlesWheel() const override { return true; }
    void OnBeginDrag(const PointerEventData& e) override;
    void OnDrag(const PointerEventData& e) override;
    void OnEndDrag(const PointerEventData& e) override;
    void OnWheel(const PointerEventData& e) override;

protected:
    void Awake() override;
    void LateUpdate() override;

private:
    void EnsureParts();
    // Places the items (autoLayout) and sizes the content.
    void StackItems();
    void ClampAndApply(float value);
    float Along(Vector2 v) const { return axis == ScrollAxis::VERTICAL ? v.y : v.x; }
    void ApplyOffset();

    ObjectRef<RectTransform> contentRect;
    float offset = 0.0f;
    float contentSize = 0.0f;
    bool dragging = false;
    float dragStartOffset = 0.0f;
    float lastOffset = 0.0f;
    float velocity = 0.0f; // reference pixels per second
};

} // namespace km
