/*
 * Keeps a two-state machine, up or down, in pressed and samples the pointer against it each frame.
 * A change to down gives began and moved, a hold gives moved, and a release gives ended. An event
 * goes to its bound callback or, without one, to the room's handler. The component constructed
 * last is the one Instance returns, and it clears that pointer only if it still holds it.
 */
#include "board/tq_touch_event.h"

#include "board/game_layer.h"
#include "engine/input/input.h"

namespace km {

TQTouchEvent::TQTouchEvent() {
    instance = this;
}

TQTouchEvent::~TQTouchEvent() {
    if (instance == this) {
        instance = nullptr;
    }
}

TQTouchEvent* TQTouchEvent::Instance() {
    return instance;
}

void TQTouchEvent::OnDestroy() {
    if (instance == this) {
        instance = nullptr;
    }
}

void TQTouchEvent::Update() {
    // Without bound callbacks the events go to the room's controller.
    GameLayer* layer = GameLayer::Instance();
    // The switches are read again for each event, so a began handler that turns interaction off
    // also stops the moved that follows it.
    auto raise = [this, layer](const std::function<void()>& bound, void (GameLayer::*fallback)()) {
        if (!userInteractionEnabled || Input::pointerConsumed() ||
            (layer && !layer->userInteractionEnabled)) {
            return;
        }
        if (bound) {
            bound();
        } else if (layer) {
            (layer->*fallback)();
        }
    };
    auto track = [this] {
        const Vector2 p = Input::pointerWorldPosition();
        touchPosition = Vector3{p.x, p.y, 0.0f};
    };
    if (!pressed) {
        if (Input::GetPointerDown() || Input::GetPointer()) {
            pressed = true;
            track();
            raise(touchBegan, &GameLayer::TouchBegan);
            raise(touchMoved, &GameLayer::TouchMoved);
        }
        return;
    }
    // Tracking comes before the release test so that an ended handler reads the release position.
    track();
    if (!Input::GetPointer()) {
        pressed = false;
        raise(touchEnded, &GameLayer::TouchEnded);
    } else {
        raise(touchMoved, &GameLayer::TouchMoved);
    }
}

} // namespace km
