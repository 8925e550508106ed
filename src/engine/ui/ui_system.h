// Runs the UI each frame: in the input phase (after Input) it lays out every canvas and sends
// this frame's pointer, wheel, key and text events to the elements; in the render phase it
// lays out again (tweens have moved things) and submits the canvases' draw items, bottom
// canvas first. A press that lands on a raycast target is marked consumed in Input, so the
// board ignores it. The hooks are installed when the first canvas appears.
#pragma once

#include "engine/core/vector.h"
#include "engine/ui/canvas.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace km {

class Graphic;
class RenderList;
class Selectable;

class UiSystem {
public:
    static constexpr int kInputHookOrder = -50;  // after Input's own hook
    static constexpr int kRenderHookOrder = 100; // after the world's renderers
    // A press must move this many reference pixels before it becomes a drag.
    static constexpr float kDragThreshold = 12.0f;

    static void InstallFrameHooks();

    // Canvases call these; Register returns the canvas's registration number.
    static std::uint64_t Register(Canvas* canvas);
    static void Unregister(Canvas* canvas);
    // Active canvases, top (drawn last, hit first) first.
    static std::vector<Canvas*> CanvasesTopFirst();

    static void LayoutAll();
    // The input phase's work: layout, then this frame's events (Input::FrameEvents).
    static void ProcessInput();
    // The render phase's work, into `list`.
    static void Render(RenderList& list);

    struct Hit {
        Canvas* canvas = nullptr;
        const UiNode* node = nullptr;
        Graphic* graphic = nullptr;
    };
    // The top-most raycast target under a screen point (after the last layout).
    static std::optional<Hit> Raycast(Vector2 screenPoint);
    static bool IsPointerOverUI(Vector2 screenPoint) { return Raycast(screenPoint).has_value(); }

    // Keyboard focus navigation: the next or previous control (Tab order is draw order), or
    // the nearest one in a direction. Only the top-most canvas that has usable controls takes
    // part, so a dialog keeps the focus to itself.
    static void FocusNext(bool backwards);
    static void FocusInDirection(Vector2 direction);
    static std::vector<Selectable*> NavigableControls();

    // Forgets presses, drags and hover (engine reset).
    static void Reset();
};

} // namespace km
