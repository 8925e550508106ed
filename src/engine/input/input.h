// The player's input for one frame: the primary pointer (mouse or touch), the back key,
// keys for menu navigation and typed text. The platform (or a test) queues raw events with the
// Inject* calls; ProcessFrame, run once per frame in the input phase, turns the queue into this
// frame's state. A frame sees at most one press and one release of the pointer, in the order
// they happened: a press and release queued together arrive on two frames, so nothing is lost.
// Positions are screen pixels of the game's picture, origin top left, y down.
#pragma once

#include "engine/core/vector.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace km {

class FocusTarget;

enum class Key {
    NONE = 0,
    ESCAPE = 1, // the back key
    TAB = 2,
    ENTER = 3,
    SPACE = 4,
    UP = 5,
    DOWN = 6,
    LEFT = 7,
    RIGHT = 8,
    BACKSPACE = 9,
    DELETE = 10,
    HOME = 11,
    END = 12,
};

// Touch-style view of the primary pointer while it is pressed.
enum class TouchPhase {
    NONE = 0,       // not pressed
    BEGAN = 1,      // pressed this frame
    MOVED = 2,      // held and moved this frame
    STATIONARY = 3, // held, not moved
    ENDED = 4,      // released this frame
};

enum class InputEventType {
    POINTER_DOWN = 0,
    POINTER_MOVE = 1,
    POINTER_UP = 2,
    WHEEL = 3,
    KEY_DOWN = 4,
    TEXT = 5,
};

struct InputEvent {
    InputEventType type = InputEventType::POINTER_MOVE;
    Vector2 position;   // pointer events: where; other events: the pointer at that time
    float wheel = 0.0f; // WHEEL: positive scrolls the content up (towards its start)
    Key key = Key::NONE;
    bool shift = false; // KEY_DOWN: shift was held
    std::string text;   // TEXT: UTF-8
};

class Input {
public:
    // --- Feeding (platform, tests, headless runs) ---
    static void InjectPointerDown(float x, float y);
    static void InjectPointerMove(float x, float y);
    static void InjectPointerUp(float x, float y);
    static void InjectWheel(float amount);
    static void InjectKey(Key key, bool shift = false);
    static void InjectText(std::string_view utf8);
    // Drops last frame's edges and applies the queued events (see the header comment).
    static void ProcessFrame();
    // Everything back to a fresh start: no events, pointer up, no focus, no mapping.
    static void Reset();
    // Runs ProcessFrame first in every frame's input phase (hook "input") and Reset on an
    // engine reset. Backends call it; calling it again is harmless.
    static void InstallFrameHook();
    static constexpr int kFrameHookOrder = -100;

    // --- Pointer ---
    static bool GetPointerDown() { return state().pointerDown; } // pressed this frame
    static bool GetPointer() { return state().pointerHeld; }     // held now
    static bool GetPointerUp() { return state().pointerUp; }     // released this frame
    static Vector2 pointerPosition() { return state().position; }
    // Movement of the pointer during this frame.
    static Vector2 pointerDelta() { return state().delta; }
    // Where the current (or last) press began.
    static Vector2 pointerPressPosition() { return state().pressPosition; }
    static TouchPhase touchPhase();
    // The pointer in world space, through the mapping installed by the camera owner
    // (identity until one is installed).
    using ScreenToWorld = std::function<Vector2(Vector2)>;
    static void SetScreenToWorld(ScreenToWorld mapping);
    static Vector2 pointerWorldPosition();
    static Vector2 ToWorld(Vector2 screen);
    static float wheelDelta() { return state().wheel; }

    // The UI took the current press (it began on an interactable element): the board and other
    // world-space readers ignore the pointer until the press ends. Cleared at the next press.
    static void SetPointerConsumed() { state().pointerConsumed = true; }
    static bool pointerConsumed() { return state().pointerConsumed; }

    // --- Keys and text ---
    static bool GetKeyDown(Key key); // pressed (or repeated) this frame
    static bool backKeyPressed() { return GetKeyDown(Key::ESCAPE); }
    static const std::string& textEntered() { return state().text; }
    // The events applied this frame, in order (the UI walks them).
    static const std::vector<InputEvent>& FrameEvents() { return state().frameEvents; }
    // A text field wants typed text; the platform turns the system's text entry on or off.
    static void SetTextEntryWanted(bool wanted) { state().textEntryWanted = wanted; }
    static bool textEntryWanted() { return state().textEntryWanted; }

    // --- Keyboard focus (menus) ---
    static FocusTarget* focus() { return state().focus; }
    // Moves the focus, telling the old and new target. Null clears it.
    static void SetFocus(FocusTarget* target);
    // Clears the focus if `target` holds it (a target that goes away calls this).
    static void ReleaseFocus(FocusTarget* target);

private:
    struct State {
        std::vector<InputEvent> queue;
        std::vector<InputEvent> frameEvents;
        bool pointerDown = false;
        bool pointerHeld = false;
        bool pointerUp = false;
        bool pointerConsumed = false;
        Vector2 position;
        Vector2 delta;
        Vector2 pressPosition;
        float wheel = 0.0f;
        std::string text;
        bool textEntryWanted = false;
        ScreenToWorld toWorld;
        FocusTarget* focus = nullptr;
    };
    static State& state();
    static void Queue(InputEvent event);
};

// Something that can hold the keyboard focus (a button, slider or text field).
class FocusTarget {
public:
    virtual ~FocusTarget();
    virtual void OnFocusChanged(bool focused) { (void)focused; }
    bool HasFocus() const { return Input::focus() == this; }
};

} // namespace km
