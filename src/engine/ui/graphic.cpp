/*
 * Computes a graphic's drawn colour, fading only alpha by the node's opacity.
 */
#include "engine/ui/graphic.h"

#include "engine/ui/canvas.h"

namespace km {

Color Graphic::DrawColor(const UiNode& node) const {
    Color c = color * tint;
    c.a *= node.alpha;
    return c;
}

} // namespace km
