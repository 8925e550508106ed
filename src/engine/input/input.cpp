/*
 * Collects raw input events in a queue and turns them into one frame's state. The Inject calls
 * only append; nothing a reader sees changes until ProcessFrame applies events from the front of
 * the queue, stopping early at a pointer edge that has to wait. The getters, touchPhase and
 * GetKeyDown then read that result until the next ProcessFrame. Focus lives in the same state but
 * changes at once, outside the queue.
 */
#include "engine/input/input.h"

#include "engine/core/application.h"

#include <algorithm>
#include <utility>

namespace km {

Input::State& Input::state() {
    // Each thread has its own state, so events must be injected on the thread that runs
    // ProcessFrame.
    thread_local State s;
    return s;
}

void Input::Queue(InputEvent event) {
    state().queue.push_back(std::move(event));
}

void Input::InjectPointerDown(float x, float y) {
    Queue({.type = InputEventType::POINTER_DOWN, .position = {x, y}});
}

void Input::InjectPointerMove(float x, float y) {
    Queue({.type = InputEventType::POINTER_MOVE, .position = {x, y}});
}

void Input::InjectPointerUp(float x, float y) {
    Queue({.type = InputEventType::POINTER_UP, .position = {x, y}});
}

void Input::InjectWheel(float amount) {
    Queue({.type = InputEventType::WHEEL, .wheel = amount});
}

void Input::InjectKey(Key key, bool shift) {
    Queue({.type = InputEventType::KEY_DOWN, .key = key, .shift = shift});
}

void Input::InjectText(std::string_view utf8) {
    Queue({.type = InputEventType::TEXT, .text = std::string(utf8)});
}

void Input::ProcessFrame() {
    State& s = state();
    // Only per-frame values are cleared. Held, consumed, position and press position carry over,
    // because a press can last many frames.
    s.pointerDown = false;
    s.pointerUp = false;
    s.delta = {};
    s.wheel = 0.0f;
    s.text.clear();
    s.frameEvents.clear();

    const Vector2 start = s.position;
    std::size_t used = 0;
    for (; used < s.queue.size(); ++used) {
        InputEvent& e = s.queue[used];
        // A second edge of the pointer waits for the next frame, so readers of the per-frame
        // flags see every press and release.
        if (e.type == InputEventType::POINTER_DOWN && (s.pointerDown || s.pointerUp)) {
            break;
        }
        // Down, up, down queued on an idle pointer take three frames: the up waits because the
        // press is new, then the second down waits because of the release. Moves, keys and text
        // behind a waiting edge wait too, which keeps the order.
        if (e.type == InputEventType::POINTER_UP && (s.pointerUp || (s.pointerDown && s.pointerHeld))) {
            break;
        }
        switch (e.type) {
        case InputEventType::POINTER_DOWN:
            if (s.pointerHeld) {
                // A press without a release in between (lost event): treat as a move.
                e.type = InputEventType::POINTER_MOVE;
            } else {
                s.pointerDown = true;
                s.pointerHeld = true;
                s.pointerConsumed = false;
                s.pressPosition = e.position;
            }
            s.position = e.position;
            break;
        case InputEventType::POINTER_MOVE:
            s.position = e.position;
            break;
        case InputEventType::POINTER_UP:
            s.position = e.position;
            if (s.pointerHeld) {
                s.pointerHeld = false;
                s.pointerUp = true;
            } else {
                // A release with nothing held still moves the pointer but raises no flag; the
                // changed type tells readers of FrameEvents the same.
                e.type = InputEventType::POINTER_MOVE;
            }
            break;
        case InputEventType::WHEEL:
            s.wheel += e.wheel;
            // Takes the position reached so far in this frame: a move to (10, 20) queued before
            // the wheel puts the wheel at (10, 20).
            e.position = s.position;
            break;
        case InputEventType::KEY_DOWN:
            e.position = s.position;
            break;
        case InputEventType::TEXT:
            s.text += e.text;
            e.position = s.position;
            break;
        }
        s.frameEvents.push_back(std::move(e));
    }
    // Removes only the applied events; the rest stay ahead of whatever is injected before the next
    // frame.
    s.queue.erase(s.queue.begin(), s.queue.begin() + static_cast<std::ptrdiff_t>(used));
    // The net movement of the frame: 5 right and 5 back gives zero, although both moves are in
    // frameEvents.
    s.delta = {s.position.x - start.x, s.position.y - start.y};
}

void Input::Reset() {
    FocusTarget* old = state().focus;
    // The state is replaced before the callback, so the old target already sees itself without
    // focus, and anything it sets in the callback survives the reset.
    state() = State{};
    if (old != nullptr) {
        old->OnFocusChanged(false);
    }
}

void Input::InstallFrameHook() {
    Application::AddFrameHook(
        FramePhase::INPUT, "input", [] { ProcessFrame(); }, kFrameHookOrder);
    Application::AddResetListener("input", [] { Reset(); });
}

TouchPhase Input::touchPhase() {
    const State& s = state();
    if (s.pointerDown) {
        return TouchPhase::BEGAN;
    }
    // Must be tested before pointerHeld, which is already false in the frame of the release;
    // otherwise ENDED would never be returned.
    if (s.pointerUp) {
        return TouchPhase::ENDED;
    }
    if (!s.pointerHeld) {
        return TouchPhase::NONE;
    }
    return (s.delta.x != 0.0f || s.delta.y != 0.0f) ? TouchPhase::MOVED : TouchPhase::STATIONARY;
}

void Input::SetScreenToWorld(ScreenToWorld mapping) {
    state().toWorld = std::move(mapping);
}

Vector2 Input::ToWorld(Vector2 screen) {
    return state().toWorld ? state().toWorld(screen) : screen;
}

Vector2 Input::pointerWorldPosition() {
    return ToWorld(state().position);
}

bool Input::GetKeyDown(Key key) {
    const auto& events = state().frameEvents;
    return std::any_of(events.begin(), events.end(), [key](const InputEvent& e) {
        return e.type == InputEventType::KEY_DOWN && e.key == key;
    });
}

void Input::SetFocus(FocusTarget* target) {
    FocusTarget* old = state().focus;
    if (old == target) {
        return;
    }
    // Stored before the callbacks, so HasFocus already gives the new answer inside them.
    state().focus = target;
    if (old != nullptr) {
        old->OnFocusChanged(false);
    }
    if (target != nullptr) {
        target->OnFocusChanged(true);
    }
}

void Input::ReleaseFocus(FocusTarget* target) {
    // A target that has already lost the focus must not take it from the present holder.
    if (target != nullptr && state().focus == target) {
        SetFocus(nullptr);
    }
}

// Keeps the stored focus pointer from outliving its object.
FocusTarget::~FocusTarget() {
    // The derived part is already gone here, so the focus callback reaches only the base.
    Input::ReleaseFocus(this);
}

} // namespace km
