/*
 * Slides a content element behind a clipping mask, with one offset as the scroll position. Drag,
 * wheel, glide and direct calls go through SetScrollOffset, which restacks the items first so that
 * the clamp uses their current length. ClampAndApply then limits the offset, moves the content and
 * reports a change. LateUpdate restacks every frame and turns the movement of a drag into the
 * speed that carries the list on after release.
 */
#include "engine/ui/scroll_list.h"

#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_mask.h"
#include "engine/ui/rect_transform.h"

#include <algorithm>
#include <cmath>

namespace km {

namespace {

// Share of the glide speed kept after one second.
constexpr float kDecelerationRate = 0.135f;
// Below this speed (reference pixels per second) a glide stops.
constexpr float kStopSpeed = 5.0f;

} // namespace

ScrollList* ScrollList::Create(GameObject* parent, std::string name, ScrollAxis scrollAxis,
                               Color background) {
    GameObject* object = GameObject::Create(std::move(name), parent);
    RectTransform::Of(object)->sizeDelta = {600.0f, 800.0f};
    // The background takes the pointer, so the list scrolls from its empty parts too.
    Image* image = object->AddComponent<Image>();
    image->color = background;
    ScrollList* list = object->AddComponent<ScrollList>();
    list->axis = scrollAxis;
    list->EnsureParts();
    list->Rebuild();
    return list;
}

void ScrollList::Awake() {
    EnsureParts();
}

// Looks for each part before making it, so Create can call this whether or not Awake already did,
// without a second mask or content.
void ScrollList::EnsureParts() {
    RectTransform::Of(gameObject());
    if (GetComponent<RectMask>() == nullptr) {
        gameObject()->AddComponent<RectMask>();
    }
    if (!contentRect) {
        GameObject* c = GameObject::Create("Content", gameObject());
        contentRect = RectTransform::Of(c);
    }
}

RectTransform* ScrollList::content() const {
    return contentRect.Get();
}

GameObject* ScrollList::contentObject() const {
    return contentRect ? contentRect->gameObject() : nullptr;
}

// The screen rectangle is divided by the pixel scale to get reference pixels: 1600 at scale 2
// gives 800. A scale of 0 gives length 0 instead of a division by zero.
float ScrollList::viewportLength() const {
    const RectTransform* rt = GetComponent<RectTransform>();
    const Rect& r = rt->screenRect();
    const Vector2 s = rt->pixelScale();
    if (axis == ScrollAxis::VERTICAL) {
        return s.y > 0.0f ? r.height / s.y : 0.0f;
    }
    return s.x > 0.0f ? r.width / s.x : 0.0f;
}

float ScrollList::maxScrollOffset() const {
    return std::max(0.0f, contentSize - viewportLength());
}

void ScrollList::SetScrollOffset(float value) {
    // Items added since the last frame count already.
    StackItems();
    ClampAndApply(value);
}

// A value that is not finite becomes 0. With 1000 of content in a viewport of 800, 250 becomes
// 200. The content moves before the event fires, so listeners find it in place.
void ScrollList::ClampAndApply(float value) {
    const float next = std::clamp(std::isfinite(value) ? value : 0.0f, 0.0f, maxScrollOffset());
    const bool changed = next != offset;
    offset = next;
    ApplyOffset();
    if (changed) {
        onValueChanged.Invoke(offset);
    }
}

float ScrollList::normalizedPosition() const {
    const float m = maxScrollOffset();
    return m > 0.0f ? offset / m : 0.0f;
}

void ScrollList::SetNormalizedPosition(float t) {
    SetScrollOffset(std::clamp(t, 0.0f, 1.0f) * maxScrollOffset());
}

// With autoLayout on, the Rebuild here replaces this length with the one measured from the items.
void ScrollList::SetContentLength(float length) {
    contentSize = std::max(0.0f, length);
    Rebuild();
}

void ScrollList::StackItems() {
    RectTransform* c = contentRect.Get();
    if (c == nullptr) {
        return;
    }
    const bool vertical = axis == ScrollAxis::VERTICAL;
    if (autoLayout) {
        // With padding and spacing 8, items of 100 and 50 start at 8 and 116, and the content is
        // 174 long.
        float at = padding;
        int placed = 0;
        Transform* t = c->transform();
        for (std::size_t i = 0; i < t->childCount(); ++i) {
            GameObject* item = t->GetChild(i)->gameObject();
            // Skipped items leave no gap, because spacing is added only once an item has been
            // placed.
            if (!item->activeSelf() || item->destroyRequested()) {
                continue;
            }
            RectTransform* rt = RectTransform::Of(item);
            if (placed > 0) {
                at += spacing;
            }
            if (vertical) {
                rt->SetAnchors({0.0f, 0.0f}, {1.0f, 0.0f});
                rt->pivot = {0.5f, 0.0f};
                rt->sizeDelta.x = -2.0f * padding;
                rt->SetAnchoredPosition({0.0f, at});
                at += rt->sizeDelta.y;
            } else {
                rt->SetAnchors({0.0f, 0.0f}, {0.0f, 1.0f});
                rt->pivot = {0.0f, 0.5f};
                rt->sizeDelta.y = -2.0f * padding;
                rt->SetAnchoredPosition({at, 0.0f});
                at += rt->sizeDelta.x;
            }
            ++placed;
        }
        contentSize = placed > 0 ? at + padding : 0.0f;
    }
    if (vertical) {
        c->SetAnchors({0.0f, 0.0f}, {1.0f, 0.0f});
        c->pivot = {0.5f, 0.0f};
        c->sizeDelta = {0.0f, contentSize};
    } else {
        c->SetAnchors({0.0f, 0.0f}, {0.0f, 1.0f});
        c->pivot = {0.0f, 0.5f};
        c->sizeDelta = {contentSize, 0.0f};
    }
}

void ScrollList::Rebuild() {
    StackItems();
    // The limit may have shrunk with the content, so the old offset is clamped again; this can
    // fire onValueChanged without any input.
    ClampAndApply(offset);
}

void ScrollList::ApplyOffset() {
    if (RectTransform* c = contentRect.Get()) {
        c->SetAnchoredPosition(axis == ScrollAxis::VERTICAL ? Vector2{0.0f, -offset}
                                                            : Vector2{-offset, 0.0f});
    }
}

void ScrollList::OnBeginDrag(const PointerEventData&) {
    dragging = true;
    velocity = 0.0f;
    dragStartOffset = offset;
    lastOffset = offset;
}

// Works from the offset at the start of the drag and the whole pointer movement, so nothing
// accumulates between events. At scale 2, moving 60 pixels up adds 30 to the starting offset.
void ScrollList::OnDrag(const PointerEventData& e) {
    const Vector2 s = GetComponent<RectTransform>()->pixelScale();
    const float scale = axis == ScrollAxis::VERTICAL ? s.y : s.x;
    if (scale <= 0.0f) {
        return;
    }
    // Content follows the finger: dragging up shows what lies further down.
    SetScrollOffset(dragStartOffset - Along(e.position - e.pressPosition) / scale);
}

void ScrollList::OnEndDrag(const PointerEventData&) {
    dragging = false;
}

void ScrollList::OnWheel(const PointerEventData& e) {
    velocity = 0.0f;
    SetScrollOffset(offset - e.wheel * wheelStep);
}

void ScrollList::LateUpdate() {
    Rebuild();
    // UI motion runs on real time: lists glide while the game is paused too.
    const float dt = Time::unscaledDeltaTime();
    if (dt <= 0.0f) {
        return;
    }
    if (dragging) {
        // Averages the newest speed with the previous one to smooth out jitter. Each frame without
        // movement halves the speed, so holding still before letting go leaves little or no glide.
        const float now = (offset - lastOffset) / dt;
        velocity = velocity * 0.5f + now * 0.5f;
        lastOffset = offset;
        return;
    }
    if (!inertia || std::abs(velocity) < kStopSpeed) {
        velocity = 0.0f;
        return;
    }
    const float before = offset;
    SetScrollOffset(offset + velocity * dt);
    // Raising the rate to dt makes the slowdown independent of frame rate: two frames of half a
    // second keep about 0.367 each, together the same 0.135 as one full second.
    velocity *= std::pow(kDecelerationRate, dt);
    if (offset == before) {
        velocity = 0.0f; // ran into an end
    }
}

} // namespace km
