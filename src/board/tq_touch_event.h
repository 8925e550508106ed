// The room's touch source: turns the primary pointer into began / moved / ended events for
// the board controller, once per frame. While userInteractionEnabled is false no event is
// raised (the pointer is still tracked). A press raises began and, in the same frame, moved.
#pragma once

#include "engine/core/component.h"
#include "engine/core/vector.h"

#include <functional>

namespace km {

class TQTouchEvent : public Component {
public:
    TQTouchEvent();
    ~TQTouchEvent() override;
    static TQTouchEvent* Instance();

    bool userInteractionEnabled = true;
    std::function<void()> touchBegan;
    std::function<void()> touchMoved;
    std::function<void()> touchEnded;
    bool pressed = false;
    // World space.
    Vector3 touchPosition;

protected:
    void Update() override;
    void OnDestroy() override;

private:
    static inline thread_local TQTouchEvent* instance = nullptr;
};

} // namespace km
