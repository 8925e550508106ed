// The game's built-in art, drawn with cairo: the six tile shapes and the generic sprites
// (particles, rings, panels, buttons, slider parts, cell backs, glow). All generic sprites are
// white so that a draw colour tints them.
#pragma once

#include <cairo.h>

#include <functional>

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

    // A colour of the art, channels 0..1.
    struct Rgb {
        double r, g, b;
        Rgb Scaled(double f) const;
        Rgb Lighter(double t) const;
    };
    // The body colour of tile colour 1..6; a neutral silver for anything else.
    static Rgb TileColour(int tileColour);
    // The path of tile colour 1..6's shape filling a `size` box (a circle for anything else).
    static void PathTileShape(cairo_t* cr, int tileColour, double size);
    // The gem of tile colour 1..6 as the board shows it, in a `size` box at the origin.
    static void DrawGem(cairo_t* cr, int tileColour, double size);
    // A shaded body in the game's style (shadow, light from the upper left, dark outline,
    // gloss) for the shape `path` builds in a `inner` box, placed at (x, y).
    static void DrawShadedBody(cairo_t* cr, double x, double y, double inner, Rgb base,
                               const std::function<void(cairo_t*, double)>& path, bool innerMark);
};

} // namespace km
