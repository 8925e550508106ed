/*
 * Turns a tree of objects into a flat list of UiNodes with screen rectangles, clips and group
 * state. Layout reads the camera's picture size, derives the scale, places the root and lets Walk
 * go down depth first, each child building on its parent's finished node. The list holds the last
 * Layout only, so a pointer from NodeOf must not be kept across the next one, which clears it.
 * Enabling registers the canvas with UiSystem; disabling, destroying or destructing unregisters
 * it.
 */
#include "engine/ui/canvas.h"

#include "engine/core/game_object.h"
#include "engine/render/camera.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/rect_mask.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"

#include <algorithm>
#include <cmath>

namespace km {

Canvas* Canvas::Create(std::string name, int order) {
    GameObject* object = GameObject::Create(std::move(name));
    Canvas* canvas = object->AddComponent<Canvas>();
    canvas->sortingOrder = order;
    return canvas;
}

Canvas::Canvas() : referenceResolution(static_cast<float>(kDesignWidth), static_cast<float>(kDesignHeight)) {}

Canvas::~Canvas() {
    UiSystem::Unregister(this);
}

void Canvas::Awake() {
    RectTransform::Of(gameObject())->Stretch();
}

void Canvas::OnEnable() {
    registrationNumber = UiSystem::Register(this);
}

void Canvas::OnDisable() {
    UiSystem::Unregister(this);
}

void Canvas::OnDestroy() {
    UiSystem::Unregister(this);
}

float Canvas::ScaleFactorFor(Vector2 screenSize, Vector2 reference, float match) {
    // A logarithm needs a positive ratio, so an empty screen or reference falls back to a scale of
    // 1.
    if (screenSize.x <= 0.0f || screenSize.y <= 0.0f || reference.x <= 0.0f || reference.y <= 0.0f) {
        return 1.0f;
    }
    const float t = std::clamp(match, 0.0f, 1.0f);
    const float logW = std::log2(screenSize.x / reference.x);
    const float logH = std::log2(screenSize.y / reference.y);
    // Blending the logs lets opposite changes cancel: at match 0.5, double width and half height
    // give logs 1 and -1, so the result is exp2(0) = 1.
    return std::exp2(logW + (logH - logW) * t);
}

void Canvas::Layout() {
    const Camera& camera = Camera::Main();
    screen = {static_cast<float>(camera.screenWidth()), static_cast<float>(camera.screenHeight())};
    scale = ScaleFactorFor(screen, referenceResolution, matchWidthOrHeight);
    laidOut.clear();

    UiNode root;
    root.object = gameObject();
    root.rectTransform = RectTransform::Of(gameObject());
    root.rect = {0.0f, 0.0f, screen.x, screen.y};
    root.scale = {scale, scale};
    // The canvas always covers the picture; its own transform does not move it.
    root.rectTransform->Layout({0.0f, 0.0f, screen.x, screen.y}, {scale, scale});
    root.rect = root.rectTransform->screenRect();
    for (CanvasGroup* g : gameObject()->GetComponents<CanvasGroup>()) {
        if (g->enabled()) {
            root.alpha *= g->alpha;
            root.interactable = root.interactable && g->interactable;
            root.blocksRaycasts = root.blocksRaycasts && g->blocksRaycasts;
        }
    }
    laidOut.push_back(root);
    // The root's mask clips its descendants, not the root itself, whose own clip stays empty.
    std::optional<Rect> childClip;
    if (auto* mask = gameObject()->GetComponent<RectMask>(); mask != nullptr && mask->enabled()) {
        childClip = root.rect;
    }
    Walk(gameObject(), root, childClip);
}

void Canvas::Walk(GameObject* object, const UiNode& parent, const std::optional<Rect>& clip) {
    Transform* t = object->transform();
    for (std::size_t i = 0; i < t->childCount(); ++i) {
        GameObject* child = t->GetChild(i)->gameObject();
        // Skipping a child drops its whole subtree, so nothing below an inactive or dying object
        // gets a node.
        if (!child->activeSelf() || child->destroyRequested()) {
            continue;
        }
        UiNode node;
        node.object = child;
        node.clip = clip;
        node.alpha = parent.alpha;
        node.interactable = parent.interactable;
        node.blocksRaycasts = parent.blocksRaycasts;
        if (auto* rt = child->GetComponent<RectTransform>()) {
            node.rectTransform = rt;
            node.rect = rt->Layout(parent.rect, parent.scale);
            node.scale = rt->pixelScale();
        } else {
            // A plain object in the UI tree stands for its parent's rectangle.
            node.rectTransform = parent.rectTransform;
            node.rect = parent.rect;
            node.scale = parent.scale;
        }
        // Alphas multiply while flags can only turn off: 0.5 under 0.5 gives 0.25, and a child
        // group cannot unlock what a parent locked.
        for (CanvasGroup* g : child->GetComponents<CanvasGroup>()) {
            if (g->enabled()) {
                node.alpha *= g->alpha;
                node.interactable = node.interactable && g->interactable;
                node.blocksRaycasts = node.blocksRaycasts && g->blocksRaycasts;
            }
        }
        // The list takes a copy; the recursion refers to the local node, because growing the
        // vector may move its elements.
        laidOut.push_back(node);
        std::optional<Rect> childClip = clip;
        if (auto* mask = child->GetComponent<RectMask>(); mask != nullptr && mask->enabled()) {
            // Nested masks can only narrow the visible area.
            childClip = clip ? clip->Intersection(node.rect) : node.rect;
        }
        Walk(child, node, childClip);
    }
}

const UiNode* Canvas::NodeOf(const GameObject* object) const {
    for (const UiNode& n : laidOut) {
        if (n.object == object) {
            return &n;
        }
    }
    return nullptr;
}

} // namespace km
