// Where a UI element sits on its canvas: anchors (fractions of the parent's rectangle, (0, 0)
// its top left, (1, 1) its bottom right), a pivot (a fraction of the element's own rectangle),
// the pivot's offset from the anchors and the size beyond the anchors, both in reference
// pixels that the canvas scales to the screen. Screen space here is the game picture's pixels,
// origin top left, y down, like Input and the SCREEN draw items.
// The anchored position is the Transform's local position (x, y), so position tweens move UI
// elements; the Transform's local scale scales the element and its children about the pivot.
// The canvas lays everything out at the start of the input and render phases, so a window
// resize reflows the whole UI in the next frame.
#pragma once

#include "engine/core/component.h"
#include "engine/core/rect.h"
#include "engine/core/vector.h"

namespace km {

class RectTransform : public Component {
public:
    // The element's RectTransform, added when it has none.
    static RectTransform* Of(GameObject* object);

    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    // Size beyond the anchors' rectangle, reference pixels (the full size for point anchors).
    Vector2 sizeDelta{100.0f, 100.0f};

    Vector2 anchoredPosition() const;
    void SetAnchoredPosition(Vector2 position);

    // Shorthands: both anchors at one point, or the anchor box.
    void SetAnchors(Vector2 min, Vector2 max) {
        anchorMin = min;
        anchorMax = max;
    }
    void SetAnchor(Vector2 point) { SetAnchors(point, point); }
    // The corners as offsets from the anchor box's corners (reference pixels): `offsetMin` for
    // the top-left corner, `offsetMax` for the bottom-right one; keeps anchors and pivot.
    void SetOffsets(Vector2 offsetMin, Vector2 offsetMax);
    Vector2 offsetMin() const;
    Vector2 offsetMax() const;
    // Fills the parent with a margin (reference pixels) on every side.
    void Stretch(float margin = 0.0f);
    // Point anchors and pivot at `anchor`, placed `position` from it, of `size`.
    void Place(Vector2 anchor, Vector2 position, Vector2 size);

    // Result of the last layout: the element's rectangle on screen (after scales) and the
    // scale from reference pixels to screen pixels at this element (canvas scale times the
    // Transform scales down to here).
    const Rect& screenRect() const { return rect; }
    Vector2 pixelScale() const { return scale; }

    // Lays this element out inside a parent rectangle whose reference-to-screen scale is
    // `parentScale`. Returns the rectangle; the canvas calls it for every element.
    Rect Layout(const Rect& parentRect, Vector2 parentScale);

    // The same placement as a pure function, for the layout and its tests.
    static Rect Compute(const Rect& parentRect, Vector2 parentScale, Vector2 anchorMin, Vector2 anchorMax,
                        Vector2 pivot, Vector2 anchoredPosition, Vector2 sizeDelta, Vector2 ownScale);

private:
    Rect rect;
    Vector2 scale{1.0f, 1.0f};
};

} // namespace km
