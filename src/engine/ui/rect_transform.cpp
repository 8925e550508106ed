/*
 * Places a UI element from its anchors, pivot, offset and size. The setters change only these
 * inputs; the screen rectangle and pixel scale stay as they were until Layout passes the inputs to
 * Compute and stores the result. A parent has to be laid out before its children, since its
 * rectangle and scale are what they start from.
 */
#include "engine/ui/rect_transform.h"

#include "engine/core/game_object.h"
#include "engine/core/transform.h"

#include <algorithm>

namespace km {

RectTransform* RectTransform::Of(GameObject* object) {
    if (auto* rt = object->GetComponent<RectTransform>()) {
        return rt;
    }
    return object->AddComponent<RectTransform>();
}

Vector2 RectTransform::anchoredPosition() const {
    return transform()->localPosition().xy();
}

void RectTransform::SetAnchoredPosition(Vector2 position) {
    const Vector3 old = transform()->localPosition();
    // The anchored position covers x and y only, so z is carried over unchanged.
    transform()->SetLocalPosition({position.x, position.y, old.z});
}

void RectTransform::SetOffsets(Vector2 offsetMinValue, Vector2 offsetMaxValue) {
    sizeDelta = offsetMaxValue - offsetMinValue;
    // Uses the sizeDelta set just above, so the order matters. Offsets 10 and 50 with pivot 0.5
    // give size 40 and position 10 + 20 = 30.
    SetAnchoredPosition(offsetMinValue + Vector2{sizeDelta.x * pivot.x, sizeDelta.y * pivot.y});
}

Vector2 RectTransform::offsetMin() const {
    const Vector2 p = anchoredPosition();
    return {p.x - sizeDelta.x * pivot.x, p.y - sizeDelta.y * pivot.y};
}

Vector2 RectTransform::offsetMax() const {
    return offsetMin() + sizeDelta;
}

void RectTransform::Stretch(float margin) {
    SetAnchors({0.0f, 0.0f}, {1.0f, 1.0f});
    SetOffsets({margin, margin}, {-margin, -margin});
}

void RectTransform::Place(Vector2 anchor, Vector2 position, Vector2 size) {
    SetAnchor(anchor);
    pivot = anchor;
    sizeDelta = size;
    SetAnchoredPosition(position);
}

Rect RectTransform::Compute(const Rect& parentRect, Vector2 parentScale, Vector2 aMin, Vector2 aMax,
                            Vector2 pv, Vector2 anchoredPos, Vector2 delta, Vector2 ownScale) {
    const float boxX0 = parentRect.x + aMin.x * parentRect.width;
    const float boxY0 = parentRect.y + aMin.y * parentRect.height;
    const float boxW = (aMax.x - aMin.x) * parentRect.width;
    const float boxH = (aMax.y - aMin.y) * parentRect.height;
    // Unscaled size of this element in screen pixels, then its own scale about the pivot.
    // A negative size (margins wider than the parent) is an empty element, not a flipped one.
    const float w = std::max(0.0f, (boxW + delta.x * parentScale.x) * ownScale.x);
    const float h = std::max(0.0f, (boxH + delta.y * parentScale.y) * ownScale.y);
    const float pivotX = boxX0 + boxW * pv.x + anchoredPos.x * parentScale.x;
    const float pivotY = boxY0 + boxH * pv.y + anchoredPos.y * parentScale.y;
    // Example in x: parent from 0 to 800 at scale 2, both anchors and pivot 0.5, offset 10, delta
    // 100, own scale 1. The box is a point at 400, w is 200, the pivot lands at 420 and the left
    // edge at 320.
    return {pivotX - w * pv.x, pivotY - h * pv.y, w, h};
}

Rect RectTransform::Layout(const Rect& parentRect, Vector2 parentScale) {
    const Vector3 s = transform()->localScale();
    rect = Compute(parentRect, parentScale, anchorMin, anchorMax, pivot, anchoredPosition(), sizeDelta,
                   {s.x, s.y});
    // Children receive this as their parentScale, so scales multiply down the tree.
    scale = {parentScale.x * s.x, parentScale.y * s.y};
    return rect;
}

} // namespace km
