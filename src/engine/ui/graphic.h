// Base of the UI elements that draw (Image, Text): a colour, a tint that the element's
// Selectable sets for its hover/pressed/disabled looks, and whether the element catches the
// pointer. Drawing happens in the render phase, in canvas order.
#pragma once

#include "engine/core/color.h"
#include "engine/core/component.h"
#include "engine/render/render_list.h"

namespace km {

struct UiNode;
class Canvas;

class Graphic : public Component {
public:
    Color color = Color::kWhite;
    // Takes the pointer: taps on it go to its handlers (or are swallowed), never to what lies
    // below it.
    bool raycastTarget = true;

    // Set by a Selectable to show its state; multiplied into `color`.
    Color tint = Color::kWhite;

    // The colour drawn: colour times tint, with the opacity of the groups above.
    Color DrawColor(const UiNode& node) const;

    // Adds this element's draw items for its laid-out node.
    virtual void Submit(RenderList& list, const UiNode& node, const Canvas& canvas,
                        const DrawOrder& order) = 0;
};

} // namespace km
