// The root of a screen-space UI: it covers the game's picture and scales reference pixels to
// screen pixels so the same layout reads well at any window size. Put it on a root object;
// the UI elements are its descendants (each with a RectTransform). Canvases with a higher
// sortingOrder draw on top and get the pointer first.
#pragma once

#include "engine/core/component.h"
#include "engine/core/rect.h"
#include "engine/core/vector.h"

#include <optional>
#include <string>
#include <vector>

namespace km {

class GameObject;
class Graphic;
class RectTransform;
class Selectable;

// One element of a laid-out canvas, in draw order (parents before children).
struct UiNode {
    GameObject* object = nullptr;
    RectTransform* rectTransform = nullptr;
    Rect rect;                 // screen pixels
    Vector2 scale{1.0f, 1.0f}; // reference pixels to screen pixels here
    std::optional<Rect> clip;  // nothing of the element shows outside this
    float alpha = 1.0f;        // product of the CanvasGroups above and on it
    bool interactable = true;
    bool blocksRaycasts = true;
};

class Canvas : public Component {
public:
    // A new root object carrying a Canvas (in the scene being built, or the active one).
    static Canvas* Create(std::string name = "Canvas", int sortingOrder = 0);

    // Pixels the layout is designed for; by default the game's design picture.
    Vector2 referenceResolution;
    // 0 scales with the width, 1 with the height, in between a blend (on a log scale).
    float matchWidthOrHeight = 0.5f;
    int sortingOrder = 0;

    Canvas();
    ~Canvas() override;

    // Reference-to-screen scale for a screen of that size.
    static float ScaleFactorFor(Vector2 screenSize, Vector2 reference, float matchWidthOrHeight);
    float scaleFactor() const { return scale; }
    Vector2 screenSize() const { return screen; }

    // Lays out every element for the current screen (the camera's picture size); the UI does
    // this each frame, tests call it directly.
    void Layout();
    const std::vector<UiNode>& nodes() const { return laidOut; }
    // The node of an object laid out in the last Layout, or nullptr.
    const UiNode* NodeOf(const GameObject* object) const;

    // Registration order; ties of sortingOrder go to the later canvas.
    std::uint64_t registration() const { return registrationNumber; }

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void Walk(GameObject* object, const UiNode& parent, const std::optional<Rect>& childClip);

    float scale = 1.0f;
    Vector2 screen;
    std::vector<UiNode> laidOut;
    std::uint64_t registrationNumber = 0;
};

} // namespace km
