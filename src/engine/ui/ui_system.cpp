/*
 * Routes the frame's input events to handlers on the canvases, then draws those canvases. A
 * pointer position is raycast to a node, and a search up the node's parents finds the component
 * that handles it. The handlers found at the press are remembered, so later moves and the release
 * reach them wherever the pointer is by then. Keys go to the focused control first and move the
 * focus only when it declines them. Raycasting and drawing both read the node rectangles made by
 * layout, so ProcessInput and Render each lay out before anything else.
 */
#include "engine/ui/ui_system.h"

#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/core/object_ref.h"
#include "engine/input/input.h"
#include "engine/render/render_list.h"
#include "engine/render/sorting_layers.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"

#include <algorithm>
#include <limits>

namespace km {

namespace {

// The press in progress. Each handler is held by ObjectRef and looked up again at every event,
// because callbacks run between events.
struct PressState {
    bool active = false;        // between our down and up
    ObjectRef<Component> press; // gets down/up/click
    ObjectRef<Component> drag;  // gets the drag once it starts
    // Outlives the press: HandleDown, HandleUp and ProcessInput carry it over when they reset the
    // rest, so the hovered handler can still get its OnPointerExit.
    ObjectRef<Component> hover;
    bool dragging = false;
    // Cleared when the press passes the drag threshold; the release then sends no click.
    bool clickEligible = false;
    // In the units of pointer positions, scaled at the press from the hit canvas's reference
    // pixels.
    float dragThresholdPixels = 0.0f;
    Vector2 pressPosition;
    Vector2 lastPosition;
};

struct SystemState {
    std::vector<Canvas*> canvases;
    std::uint64_t nextRegistration = 0;
    PressState pointer;
    // The focus was moved by keys: show where it is (a tap shows itself).
    bool keyboardFocus = false;
};

// Around the control that has the keyboard focus.
constexpr Color kFocusRingColor{1.0f, 0.85f, 0.25f, 1.0f};
constexpr float kFocusRingWidth = 3.0f;  // reference pixels
constexpr float kFocusRingMargin = 4.0f; // reference pixels

// Created on first use, one per thread: a canvas registered on one thread is not seen from
// another.
SystemState& S() {
    thread_local SystemState s;
    return s;
}

PointerHandler* AsHandler(Component* c) {
    return c ? dynamic_cast<PointerHandler*>(c) : nullptr;
}

enum class Want { PRESS, DRAG, WHEEL };

bool Wants(const PointerHandler& h, Want w) {
    switch (w) {
    case Want::PRESS:
        return h.HandlesPress();
    case Want::DRAG:
        return h.HandlesDrag();
    case Want::WHEEL:
        return h.HandlesWheel();
    }
    return false;
}

// The nearest handler of that kind from the hit element up to its canvas.
Component* FindHandler(const UiSystem::Hit& hit, Want want) {
    // The canvas's own object is searched too, but nothing above it. For a canvas without a parent
    // this is null, where the loop ends anyway.
    const Transform* stop = hit.canvas->transform()->parent();
    for (const Transform* t = hit.node->object->transform(); t != nullptr && t != stop; t = t->parent()) {
        GameObject* o = t->gameObject();
        for (std::size_t i = 0; i < o->componentCount(); ++i) {
            Component* c = o->GetComponentAt(i);
            PointerHandler* h = AsHandler(c);
            // A disabled component is skipped and the search goes on upwards. A control that is
            // enabled but not interactable is still returned, and Usable then rejects it. On one
            // object the component with the lowest index wins.
            if (h != nullptr && c->isActiveAndEnabled() && Wants(*h, want)) {
                return c;
            }
        }
    }
    return nullptr;
}

// A handler in a locked group, or a disabled control, takes nothing (and nothing below it
// gets the event either: the tap is swallowed).
bool Usable(Component* c, const UiSystem::Hit& hit) {
    // The lock is read from the node that was hit, not from the handler's own node, which may be
    // further up.
    if (c == nullptr || !hit.node->interactable) {
        return false;
    }
    if (auto* s = dynamic_cast<Selectable*>(c)) {
        return s->IsInteractable();
    }
    return true;
}

// Takes pressPosition from the shared press state, so HandleDown has to store it before building
// its first event.
PointerEventData EventAt(Vector2 position, Vector2 delta = {}) {
    PointerEventData e;
    e.position = position;
    e.pressPosition = S().pointer.pressPosition;
    e.delta = delta;
    return e;
}

// Hover follows the nearest press handler, not the hit graphic, so moving between the parts of one
// button sends nothing. Usable is not asked, so locked controls get enter and exit as well. The
// old handler's exit comes before the new one's enter.
void UpdateHover(const std::optional<UiSystem::Hit>& hit) {
    PressState& p = S().pointer;
    Component* now = hit ? FindHandler(*hit, Want::PRESS) : nullptr;
    if (now == p.hover.Get()) {
        return;
    }
    if (PointerHandler* old = AsHandler(p.hover.Get())) {
        old->OnPointerExit();
    }
    p.hover = now;
    if (PointerHandler* h = AsHandler(now)) {
        h->OnPointerEnter();
    }
}

void HandleDown(Vector2 position) {
    PressState& p = S().pointer;
    // Drops whatever an earlier press left behind, except the hover that UpdateHover compares with
    // below.
    p = PressState{.hover = p.hover};
    p.active = true;
    p.pressPosition = position;
    p.lastPosition = position;
    const std::optional<UiSystem::Hit> hit = UiSystem::Raycast(position);
    UpdateHover(hit);
    // The press stays active without handlers, so moves up to the release neither drag nor change
    // the hover.
    if (!hit) {
        Input::SetFocus(nullptr);
        return;
    }
    Input::SetPointerConsumed();
    // With a canvas scale of 2, the 12 reference pixels become 24 on the screen.
    p.dragThresholdPixels = UiSystem::kDragThreshold * hit->canvas->scaleFactor();

    Component* press = FindHandler(*hit, Want::PRESS);
    Component* drag = FindHandler(*hit, Want::DRAG);
    if (Usable(press, *hit)) {
        p.press = press;
        p.clickEligible = true;
        // Null for a handler that is not a Selectable; pressing it then takes the focus away, as a
        // press on empty space does.
        auto* selectable = dynamic_cast<Selectable*>(press);
        Input::SetFocus(selectable);
        S().keyboardFocus = false;
        AsHandler(press)->OnPointerDown(EventAt(position));
    } else {
        Input::SetFocus(nullptr);
    }
    if (Usable(drag, *hit)) {
        p.drag = drag;
        if (drag == press) {
            // A control that is its own drag handler (a slider) drags from the first touch.
            p.dragging = true;
            // clickEligible stays set on this path, so releasing over the same control sends up,
            // click and end of drag, in that order.
            AsHandler(drag)->OnBeginDrag(EventAt(position));
        }
    }
}

void HandleMove(Vector2 position) {
    PressState& p = S().pointer;
    const Vector2 delta = position - p.lastPosition;
    // Stored before the early returns, so delta is always the step since the previous pointer
    // event, even while the threshold has not been reached.
    p.lastPosition = position;
    if (!p.active) {
        UpdateHover(UiSystem::Raycast(position));
        return;
    }
    PointerHandler* drag = AsHandler(p.drag.Get());
    if (drag == nullptr) {
        return;
    }
    if (!p.dragging) {
        if (Vector2::Distance(position, p.pressPosition) < p.dragThresholdPixels) {
            return;
        }
        p.dragging = true;
        // The press became a drag of something else (a list under a button): no click.
        if (PointerHandler* press = AsHandler(p.press.Get()); press != nullptr && press != drag) {
            press->OnPointerUp(EventAt(position));
            p.press.Reset();
        }
        p.clickEligible = false;
        // This delta covers the whole way from the press, while OnDrag gets the last step only.
        // With a threshold of 12 and moves to 8 and then 14 pixels from the press along one line,
        // the second move sends a begin with 14 and a drag with 6.
        drag->OnBeginDrag(EventAt(position, position - p.pressPosition));
    }
    drag->OnDrag(EventAt(position, delta));
}

void HandleUp(Vector2 position) {
    PressState& p = S().pointer;
    // Treats the release point as a last move, so a jump past the threshold still turns the press
    // into a drag and cancels the click, and a running drag sees its final position before
    // OnEndDrag.
    HandleMove(position);
    const std::optional<UiSystem::Hit> hit = UiSystem::Raycast(position);
    if (PointerHandler* press = AsHandler(p.press.Get())) {
        press->OnPointerUp(EventAt(position));
        // Compares handlers rather than hit graphics: pressing a button's label and releasing on
        // its background is still a click.
        if (p.clickEligible && hit && FindHandler(*hit, Want::PRESS) == p.press.Get()) {
            press->OnPointerClick(EventAt(position));
        }
    }
    if (p.dragging) {
        if (PointerHandler* drag = AsHandler(p.drag.Get())) {
            drag->OnEndDrag(EventAt(position));
        }
    }
    const ObjectRef<Component> hover = p.hover;
    p = PressState{.hover = hover};
    // Hover stood still during the press, so it catches up with what is under the pointer now.
    UpdateHover(hit);
}

void HandleWheel(Vector2 position, float amount) {
    const std::optional<UiSystem::Hit> hit = UiSystem::Raycast(position);
    if (!hit) {
        return;
    }
    Component* c = FindHandler(*hit, Want::WHEEL);
    if (Usable(c, *hit)) {
        PointerEventData e = EventAt(position);
        e.wheel = amount;
        AsHandler(c)->OnWheel(e);
    }
}

// Also gives up the focus when the focused control can no longer be used. Key, text and render all
// ask through here, so a control disabled while focused loses the focus by the next frame drawn.
Selectable* FocusedControl() {
    auto* s = dynamic_cast<Selectable*>(Input::focus());
    if (s != nullptr && !s->IsInteractable()) {
        Input::SetFocus(nullptr);
        return nullptr;
    }
    return s;
}

void HandleKey(Key key, bool shift) {
    // The control has first refusal: returning true from OnKey keeps the key from moving the
    // focus, so a field can use Left and Right for its caret.
    if (Selectable* s = FocusedControl(); s != nullptr && s->OnKey(key, shift)) {
        return;
    }
    switch (key) {
    case Key::TAB:
        UiSystem::FocusNext(shift);
        break;
    case Key::UP:
        // Screen y grows downwards, so up is negative.
        UiSystem::FocusInDirection({0.0f, -1.0f});
        break;
    case Key::DOWN:
        UiSystem::FocusInDirection({0.0f, 1.0f});
        break;
    case Key::LEFT:
        UiSystem::FocusInDirection({-1.0f, 0.0f});
        break;
    case Key::RIGHT:
        UiSystem::FocusInDirection({1.0f, 0.0f});
        break;
    default:
        break;
    }
}

// Looks through active canvases only; null when none of them has a node for the control's object.
const UiNode* NodeOfControl(const Selectable* s) {
    for (Canvas* c : UiSystem::CanvasesTopFirst()) {
        if (const UiNode* n = c->NodeOf(s->gameObject())) {
            return n;
        }
    }
    return nullptr;
}

} // namespace

void UiSystem::InstallFrameHooks() {
    Input::InstallFrameHook();
    Application::AddFrameHook(
        FramePhase::INPUT, "ui.input", [] { ProcessInput(); }, kInputHookOrder);
    Application::AddFrameHook(
        FramePhase::RENDER, "ui.render", [] { Render(RenderList::Main()); }, kRenderHookOrder);
    Application::AddResetListener("ui", [] { Reset(); });
}

// A canvas registered again is not listed twice but still gets a new number. Numbers start at 1
// and are not reused.
std::uint64_t UiSystem::Register(Canvas* canvas) {
    auto& list = S().canvases;
    if (std::find(list.begin(), list.end(), canvas) == list.end()) {
        list.push_back(canvas);
    }
    // Asks Application instead of keeping a flag here, so if the hook is gone the next canvas
    // installs it again.
    if (!Application::HasFrameHook("ui.input")) {
        InstallFrameHooks();
    }
    return ++S().nextRegistration;
}

// The list holds plain pointers, so a canvas must be removed before it is destroyed. Removing one
// that is not listed does nothing.
void UiSystem::Unregister(Canvas* canvas) {
    std::erase(S().canvases, canvas);
}

std::vector<Canvas*> UiSystem::CanvasesTopFirst() {
    std::vector<Canvas*> list;
    for (Canvas* c : S().canvases) {
        if (c->isActiveAndEnabled()) {
            list.push_back(c);
        }
    }
    // Higher sortingOrder first, and among equals the later registration. Canvases with order and
    // registration (0, 1), (0, 3) and (5, 2) come out as (5, 2), (0, 3), (0, 1).
    std::stable_sort(list.begin(), list.end(), [](const Canvas* a, const Canvas* b) {
        if (a->sortingOrder != b->sortingOrder) {
            return a->sortingOrder > b->sortingOrder;
        }
        return a->registration() > b->registration();
    });
    return list;
}

void UiSystem::LayoutAll() {
    for (Canvas* c : CanvasesTopFirst()) {
        c->Layout();
    }
}

void UiSystem::ProcessInput() {
    // Done once for the frame, not between events.
    LayoutAll();
    for (const InputEvent& e : Input::FrameEvents()) {
        switch (e.type) {
        case InputEventType::POINTER_DOWN:
            HandleDown(e.position);
            break;
        case InputEventType::POINTER_MOVE:
            HandleMove(e.position);
            break;
        case InputEventType::POINTER_UP:
            HandleUp(e.position);
            break;
        case InputEventType::WHEEL:
            HandleWheel(e.position, e.wheel);
            break;
        case InputEventType::KEY_DOWN:
            HandleKey(e.key, e.shift);
            break;
        case InputEventType::TEXT:
            if (Selectable* s = FocusedControl()) {
                s->OnText(e.text);
            }
            break;
        }
    }
    // A press that ended without an event (its control went away) leaves no stale state.
    if (!Input::GetPointer() && !Input::GetPointerUp() && S().pointer.active) {
        const ObjectRef<Component> hover = S().pointer.hover;
        S().pointer = PressState{.hover = hover};
    }
}

std::optional<UiSystem::Hit> UiSystem::Raycast(Vector2 p) {
    for (Canvas* canvas : CanvasesTopFirst()) {
        const std::vector<UiNode>& nodes = canvas->nodes();
        // Nodes are stored in draw order, so going backwards meets the one drawn last first.
        for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
            const UiNode& n = *it;
            if (!n.blocksRaycasts || !n.rect.Contains(p) || (n.clip && !n.clip->Contains(p))) {
                continue;
            }
            // The nodes date from the last layout, and a callback may have deactivated the object
            // since.
            if (!n.object->activeInHierarchy()) {
                continue;
            }
            for (Graphic* g : n.object->GetComponents<Graphic>()) {
                if (g->raycastTarget && g->isActiveAndEnabled()) {
                    // The node pointer leads into the canvas's own list, so a Hit is for immediate
                    // use and not for keeping across frames.
                    return Hit{canvas, &n, g};
                }
            }
        }
    }
    return std::nullopt;
}

void UiSystem::Render(RenderList& list) {
    LayoutAll();
    std::vector<Canvas*> canvases = CanvasesTopFirst();
    std::reverse(canvases.begin(), canvases.end());
    const int layer = SortingLayers::Id(SortingLayers::kUI);
    Selectable* focused = FocusedControl();
    for (Canvas* canvas : canvases) {
        for (const UiNode& n : canvas->nodes()) {
            if (!n.object->activeInHierarchy()) {
                continue;
            }
            // Looks are applied to the whole canvas before any of its nodes is submitted, so a
            // control may change a graphic that comes earlier in the list.
            for (Selectable* s : n.object->GetComponents<Selectable>()) {
                s->ApplyLooks();
            }
        }
        for (const UiNode& n : canvas->nodes()) {
            if (n.alpha <= 0.0f || !n.object->activeInHierarchy()) {
                continue;
            }
            if (n.clip && !n.clip->Overlaps(n.rect)) {
                continue; // scrolled out of view
            }
            DrawOrder order;
            order.space = CoordinateSpace::SCREEN;
            order.sortingLayer = layer;
            order.orderInLayer = canvas->sortingOrder;
            order.clip = n.clip;
            for (Graphic* g : n.object->GetComponents<Graphic>()) {
                if (g->isActiveAndEnabled()) {
                    g->Submit(list, n, *canvas, order);
                }
            }
        }
        // Submitted after the canvas's nodes, and only for the canvas that holds the focused
        // control, so canvases above can still cover the ring.
        if (S().keyboardFocus && focused != nullptr) {
            if (const UiNode* n = canvas->NodeOf(focused->gameObject()); n != nullptr && n->alpha > 0.0f) {
                const float margin = kFocusRingMargin * n->scale.y;
                RectDraw ring;
                ring.position = n->rect.center();
                // The margin is added on both sides: at scale 2 it is 8, so a 200 by 80 control
                // gets a 216 by 96 ring. It shares the control's clip and alpha.
                ring.size = n->rect.size() + Vector2{2.0f * margin, 2.0f * margin};
                ring.color = kFocusRingColor.WithAlpha(n->alpha);
                ring.filled = false;
                ring.lineWidth = std::max(1.0f, kFocusRingWidth * n->scale.y);
                DrawOrder order;
                order.space = CoordinateSpace::SCREEN;
                order.sortingLayer = layer;
                order.orderInLayer = canvas->sortingOrder;
                order.clip = n->clip;
                list.AddRect(ring, order);
            }
        }
    }
}

std::vector<Selectable*> UiSystem::NavigableControls() {
    for (Canvas* canvas : CanvasesTopFirst()) {
        std::vector<Selectable*> found;
        for (const UiNode& n : canvas->nodes()) {
            if (!n.interactable || !n.object->activeInHierarchy()) {
                continue;
            }
            for (Selectable* s : n.object->GetComponents<Selectable>()) {
                if (s->navigable && s->IsInteractable()) {
                    found.push_back(s);
                }
            }
        }
        // A canvas without a usable control is passed over, so an overlay with only text does not
        // stop navigation below it.
        if (!found.empty()) {
            return found;
        }
    }
    return {};
}

void UiSystem::FocusNext(bool backwards) {
    const std::vector<Selectable*> controls = NavigableControls();
    if (controls.empty()) {
        return;
    }
    const auto it = std::find(controls.begin(), controls.end(), dynamic_cast<Selectable*>(Input::focus()));
    const int count = static_cast<int>(controls.size());
    int index = 0;
    // Nothing focused, or a control outside this list: start from the end that the direction comes
    // from.
    if (it == controls.end()) {
        index = backwards ? count - 1 : 0;
    } else {
        const int current = static_cast<int>(it - controls.begin());
        // Adding count - 1 steps back without going negative: with 4 controls, going back from 0
        // gives (0 + 3) % 4 = 3.
        index = (current + (backwards ? count - 1 : 1)) % count;
    }
    Input::SetFocus(controls[static_cast<std::size_t>(index)]);
    S().keyboardFocus = true;
}

void UiSystem::FocusInDirection(Vector2 direction) {
    const std::vector<Selectable*> controls = NavigableControls();
    if (controls.empty()) {
        return;
    }
    auto* current = dynamic_cast<Selectable*>(Input::focus());
    const UiNode* from = current ? NodeOfControl(current) : nullptr;
    // Set even if nothing lies that way, so the key press at least shows where the focus is.
    S().keyboardFocus = true;
    // A focus on a lower canvas is pulled to the first control of the navigable one instead of
    // being used as the origin.
    if (from == nullptr || std::find(controls.begin(), controls.end(), current) == controls.end()) {
        Input::SetFocus(controls.front());
        return;
    }
    const Vector2 origin = from->rect.center();
    Selectable* best = nullptr;
    float bestScore = std::numeric_limits<float>::max();
    for (Selectable* s : controls) {
        const UiNode* n = s == current ? nullptr : NodeOfControl(s);
        if (n == nullptr) {
            continue;
        }
        const Vector2 d = n->rect.center() - origin;
        const float along = Vector2::Dot(d, direction);
        // Leaves out what lies behind or level with the origin, and keeps the distance above zero
        // for the division below.
        if (along <= 0.5f) {
            continue;
        }
        // Prefer what lies straight ahead over what is nearer but off to the side: the
        // distance grows with the square of how far off the direction it lies.
        const float distance = d.Magnitude();
        const float cosine = along / distance;
        // Going right, a control at (100, 0) scores 100. One at (60, 60) is nearer, about 85, but
        // its squared cosine of 0.5 makes the score about 170, so the first wins. On equal scores
        // the earlier in draw order stays.
        const float score = distance / (cosine * cosine);
        if (score < bestScore) {
            bestScore = score;
            best = s;
        }
    }
    if (best != nullptr) {
        Input::SetFocus(best);
    }
}

// Sends no exit, up or end-of-drag callbacks. The canvas list and the registration counter are
// kept.
void UiSystem::Reset() {
    S().pointer = PressState{};
}

} // namespace km
