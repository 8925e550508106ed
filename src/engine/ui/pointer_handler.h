// What a UI component implements to take the pointer, the wheel and keys. The UI finds the
// handler by walking up from the element under the pointer: the nearest one that handles
// presses gets down/up/click, the nearest one that handles drags gets the drag, the nearest
// one that handles the wheel gets the wheel. All calls run in the input phase.
#pragma once

#include "engine/core/vector.h"
#include "engine/input/input.h"

#include <string_view>

namespace km {

struct PointerEventData {
    Vector2 position;      // screen pixels
    Vector2 pressPosition; // where the press began
    Vector2 delta;         // movement since the previous event of this press
    float wheel = 0.0f;    // wheel events: positive scrolls towards the content's start
};

class PointerHandler {
public:
    virtual ~PointerHandler() = default;

    virtual bool HandlesPress() const { return false; }
    virtual bool HandlesDrag() const { return false; }
    virtual bool HandlesWheel() const { return false; }

    virtual void OnPointerDown(const PointerEventData&) {}
    virtual void OnPointerUp(const PointerEventData&) {}
    // Down and up on this handler, without a drag taken by another one in between.
    virtual void OnPointerClick(const PointerEventData&) {}
    virtual void OnPointerEnter() {}
    virtual void OnPointerExit() {}
    virtual void OnBeginDrag(const PointerEventData&) {}
    virtual void OnDrag(const PointerEventData&) {}
    virtual void OnEndDrag(const PointerEventData&) {}
    virtual void OnWheel(const PointerEventData&) {}
    // Keys and text reach the focused handler; true when it used the key (a used key is not
    // taken for focus navigation).
    virtual bool OnKey(Key /*key*/, bool /*shift*/) { return false; }
    virtual void OnText(std::string_view /*utf8*/) {}
};

} // namespace km
