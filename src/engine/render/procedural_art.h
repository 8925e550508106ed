// The game's built-in art, drawn with cairo: the six tile shapes and the generic sprites
// (particles, rings, panels, buttons, slider parts, cell backs, glow). All generic sprites are
// white so that a draw colour tints them.
#pragma once

#include <cairo.h>

namespace km {

class SpriteAtlas;

class ProceduralArt {
public:
    // Tile sprites are drawn at this size in pixels; one world unit on screen is about this.
    static constexpr int kTileSpriteSize = 128;

    static void AddBuiltInSprites(SpriteAtlas& atlas);

    // Shape paths for a `size` x `size` box at the origin; they only build the path.
    static void PathCircle(cairo_t* cr, double size);
    static void PathRoundedRect(cairo_t* cr, double x, double y, double w, double h, double radius);
    static void PathRegularPolygon(cairo_t* cr, double size, int corners, double rotationRadians);
    static void PathStar(cairo_t* cr, double size, int points, double innerRatio);
};

} // namespace km
