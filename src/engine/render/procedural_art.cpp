/*
 * Draws the built-in sprites as vector shapes with cairo and registers them with the atlas under
 * fixed names. AddBuiltInSprites hands over a name, a pixel size and a drawing callback for each
 * sprite. The path helpers append an outline to the current path without painting it, so the same
 * shape can be filled, stroked or used as a clip. A gem goes from DrawGem, which picks colour and
 * shape, to DrawShadedBody, which replays that shape for each layer from the shadow up to the
 * gloss. Sizes are mostly shares of the box, so the gem drawing works at other sizes too.
 */
#include "engine/render/procedural_art.h"

#include "engine/render/sprite_atlas.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>

namespace km {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr int kTile = ProceduralArt::kTileSpriteSize;
// Share of the tile box kept free around the shape (room for the outline and the shadow).
constexpr double kTileMargin = 0.08;
// Widths and offsets are shares of the tile box. At 128 pixels the margin is 10.24, while the
// shadow reaches about 3.84 + 4.61 = 8.45 below a body that fills its inner box, so raising either
// value here may need a larger margin.
constexpr double kOutlineWidth = 0.045;
constexpr double kShadowOffset = 0.03;

using Rgb = ProceduralArt::Rgb;

// Body colours of the tile colours 1..6 and the neutral one used for "any colour".
constexpr Rgb kTileColours[6] = {{0.93, 0.94, 0.97}, {0.91, 0.20, 0.22}, {0.99, 0.80, 0.16},
                                 {0.20, 0.48, 0.95}, {0.24, 0.78, 0.32}, {0.64, 0.30, 0.88}};
constexpr Rgb kNeutralColour{0.62, 0.66, 0.74};

// Leaves the colour set on the context until the next source is chosen.
void SetRgb(cairo_t* cr, Rgb c, double alpha = 1.0) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

void AddStop(cairo_pattern_t* p, double offset, Rgb c, double alpha = 1.0) {
    cairo_pattern_add_color_stop_rgba(p, offset, c.r, c.g, c.b, alpha);
}

} // namespace

// One body: soft shadow, shaded body, dark outline, a glossy highlight and (for gems) a small
// inner mark of the same shape, so that the shape reads at a glance.
void ProceduralArt::DrawShadedBody(cairo_t* cr, double x, double y, double inner, Rgb base,
                                   const std::function<void(cairo_t*, double)>& path, bool innerMark) {
    // Proportions below are of the tile box the body sits in.
    const double size = inner / (1 - 2 * kTileMargin);
    // The inner box is the tile box less two margins, so dividing by 0.84 recovers the tile box:
    // 107.52 gives 128, and its corner lies 10.24 up and left of the body. Gradients and gloss are
    // placed from this corner, not from x and y.
    const double ox = x - size * kTileMargin;
    const double oy = y - size * kTileMargin;
    // Appends the shape at a given scale, centred in the inner box before the offset is added.
    // cairo_save and cairo_restore do not cover the current path, so the translation is undone
    // while the path stays for the fill or stroke that follows. For the same reason each layer
    // starts with cairo_new_path.
    auto shapeAt = [&](double offsetX, double offsetY, double scale) {
        cairo_save(cr);
        cairo_translate(cr, x + offsetX + inner * (1 - scale) / 2, y + offsetY + inner * (1 - scale) / 2);
        path(cr, inner * scale);
        cairo_restore(cr);
    };
    // Gives the caller back its source, line width, line join and clip at the end.
    cairo_save(cr);

    // Shadow.
    cairo_new_path(cr);
    shapeAt(0, size * kShadowOffset, 1.0);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.35);
    // Half of the stroke falls outside the shape, which widens the shadow beyond the body: at a
    // 128 pixel tile the line is about 9.2 wide and adds 4.6 on each side.
    cairo_set_line_width(cr, size * kOutlineWidth * 1.6);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_fill_preserve(cr);
    cairo_stroke(cr);

    // Body with a light from the upper left.
    cairo_new_path(cr);
    shapeAt(0, 0, 1.0);
    // The small bright circle sits up and left of the centre, which makes the light seem to come
    // from there. The outer radius of 0.62 goes past the corners of the inner box, about 0.59 from
    // the centre, so the darkest stop is not quite reached inside it.
    cairo_pattern_t* body = cairo_pattern_create_radial(ox + size * 0.36, oy + size * 0.30, size * 0.05,
                                                        ox + size * 0.5, oy + size * 0.5, size * 0.62);
    AddStop(body, 0.0, base.Lighter(0.55));
    AddStop(body, 0.45, base);
    AddStop(body, 1.0, base.Scaled(0.62));
    cairo_set_source(cr, body);
    cairo_fill_preserve(cr);
    // The context holds its own reference to the source pattern, so ours can be released. The fill
    // kept the path, and the outline is stroked along it afterwards to cover the edge of the fill.
    cairo_pattern_destroy(body);

    // Outline.
    SetRgb(cr, base.Scaled(0.38));
    cairo_set_line_width(cr, size * kOutlineWidth);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);

    if (innerMark) {
        // Inner mark: a smaller copy of the shape, slightly darker, with a light rim.
        cairo_new_path(cr);
        // At scale 0.42 the mark is inset by 0.29 of the inner box on each side, then moved down
        // slightly.
        shapeAt(0, size * 0.02, 0.42);
        SetRgb(cr, base.Scaled(0.82), 0.55);
        cairo_fill_preserve(cr);
        SetRgb(cr, base.Lighter(0.6), 0.7);
        cairo_set_line_width(cr, size * 0.018);
        cairo_stroke(cr);
    }

    // Gloss on the upper half, clipped to the shape.
    cairo_save(cr);
    cairo_new_path(cr);
    shapeAt(0, 0, 1.0);
    // A clip can only be narrowed, so the save above is what allows it to be lifted again.
    // Clipping also uses up the path, leaving room for the gloss ellipse.
    cairo_clip(cr);
    cairo_new_path(cr);
    cairo_save(cr);
    // A unit circle under a non-uniform scale becomes an ellipse with half axes of 0.36 and 0.2 of
    // the tile box. The scale is restored before the gradient is made, so the gradient is given in
    // unscaled coordinates.
    cairo_translate(cr, ox + size * 0.42, oy + size * 0.27);
    cairo_scale(cr, size * 0.36, size * 0.2);
    cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
    cairo_restore(cr);
    // Runs from the top to the bottom of the ellipse, 0.27 - 0.2 = 0.07 to 0.27 + 0.2 = 0.47, so
    // the gloss has faded out where the ellipse ends.
    cairo_pattern_t* gloss = cairo_pattern_create_linear(0, oy + size * 0.07, 0, oy + size * 0.47);
    cairo_pattern_add_color_stop_rgba(gloss, 0, 1, 1, 1, 0.75);
    cairo_pattern_add_color_stop_rgba(gloss, 1, 1, 1, 1, 0.0);
    cairo_set_source(cr, gloss);
    cairo_fill(cr);
    cairo_pattern_destroy(gloss);
    cairo_restore(cr);
    cairo_restore(cr);
}

namespace {

// Paints a white radial falloff over the whole clip area, not just a disc; beyond half the shorter
// side the last, transparent stop continues. For particle_dot at 64 pixels the alpha is 1 in the
// centre, 0.7 at 11.2 pixels and 0 at 32.
void SoftDot(cairo_t* cr, double w, double h, double coreAlpha, double midStop, double midAlpha) {
    cairo_pattern_t* p = cairo_pattern_create_radial(w / 2, h / 2, 0, w / 2, h / 2, std::min(w, h) / 2);
    cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, coreAlpha);
    cairo_pattern_add_color_stop_rgba(p, midStop, 1, 1, 1, midAlpha);
    cairo_pattern_add_color_stop_rgba(p, 1, 1, 1, 1, 0);
    cairo_set_source(cr, p);
    cairo_paint(cr);
    cairo_pattern_destroy(p);
}

// Fills the current path in greys from y = 0 to h and keeps the path, so the caller must stroke it
// or clear it. The gradient follows the sprite's height, not the bounds of the path.
void FillVerticalGradient(cairo_t* cr, double h, double top, double bottom) {
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, h);
    cairo_pattern_add_color_stop_rgb(p, 0, top, top, top);
    cairo_pattern_add_color_stop_rgb(p, 1, bottom, bottom, bottom);
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
}

} // namespace

void ProceduralArt::PathCircle(cairo_t* cr, double size) {
    // Without a new sub-path, cairo_arc would first draw a line from any current point to the
    // start of the arc.
    cairo_new_sub_path(cr);
    cairo_arc(cr, size / 2, size / 2, size / 2, 0, 2 * kPi);
    cairo_close_path(cr);
}

void ProceduralArt::PathRoundedRect(cairo_t* cr, double x, double y, double w, double h, double radius) {
    // Limits the radius to half the shorter side, so that opposite corner arcs cannot overlap.
    radius = std::min({radius, w / 2, h / 2});
    cairo_new_sub_path(cr);
    // With y pointing down, growing angles run clockwise. The arcs go top right, bottom right,
    // bottom left, top left, and cairo joins each to the next with a straight edge.
    cairo_arc(cr, x + w - radius, y + radius, radius, -kPi / 2, 0);
    cairo_arc(cr, x + w - radius, y + h - radius, radius, 0, kPi / 2);
    cairo_arc(cr, x + radius, y + h - radius, radius, kPi / 2, kPi);
    cairo_arc(cr, x + radius, y + radius, radius, kPi, 3 * kPi / 2);
    cairo_close_path(cr);
}

void ProceduralArt::PathRegularPolygon(cairo_t* cr, double size, int corners, double rotationRadians) {
    const double r = size / 2;
    cairo_new_sub_path(cr);
    for (int i = 0; i < corners; ++i) {
        // Taking off a quarter turn puts the first corner at the top when the rotation is 0. Four
        // corners then give a diamond; six with a rotation of pi / 6 start at -60 degrees and give
        // a flat top.
        const double a = rotationRadians + 2 * kPi * i / corners - kPi / 2;
        cairo_line_to(cr, r + r * std::cos(a), r + r * std::sin(a));
    }
    cairo_close_path(cr);
}

void ProceduralArt::PathStar(cairo_t* cr, double size, int points, double innerRatio) {
    const double r = size / 2;
    cairo_new_sub_path(cr);
    for (int i = 0; i < points * 2; ++i) {
        const double a = kPi * i / points - kPi / 2;
        // Even steps are the tips and odd steps the notches: five points make ten corners, 36
        // degrees apart, beginning with a tip at the top.
        const double radius = (i % 2 == 0) ? r : r * innerRatio;
        // Stars sit a little low in their box; lift them to look centred.
        cairo_line_to(cr, r + radius * std::cos(a), r * 1.08 + radius * std::sin(a));
    }
    cairo_close_path(cr);
}

// Clamping lets a factor above 1 brighten until a channel is full.
ProceduralArt::Rgb ProceduralArt::Rgb::Scaled(double f) const {
    return {std::clamp(r * f, 0.0, 1.0), std::clamp(g * f, 0.0, 1.0), std::clamp(b * f, 0.0, 1.0)};
}

// Moves each channel the share t of its way to white: 0.20 with t = 0.55 becomes 0.64. Nothing is
// clamped, so t has to stay within 0..1.
ProceduralArt::Rgb ProceduralArt::Rgb::Lighter(double t) const {
    return {r + (1 - r) * t, g + (1 - g) * t, b + (1 - b) * t};
}

ProceduralArt::Rgb ProceduralArt::TileColour(int tileColour) {
    if (tileColour < 1 || tileColour > 6) {
        return kNeutralColour;
    }
    return kTileColours[tileColour - 1];
}

// Colour 1..6 = white circle, red square, yellow star, blue diamond, green triangle, purple
// hexagon.
void ProceduralArt::PathTileShape(cairo_t* cr, int tileColour, double s) {
    switch (tileColour) {
    case 2:
        PathRoundedRect(cr, s * 0.06, s * 0.06, s * 0.88, s * 0.88, s * 0.16);
        break;
    case 3:
        // The star gets a slightly larger box than the other shapes; for s = 100 its side tips run
        // from about 3 to 103. In a gem the tile margin takes up this overhang.
        PathStar(cr, s * 1.06, 5, 0.5);
        break;
    case 4:
        PathRegularPolygon(cr, s, 4, 0.0);
        break;
    case 5:
        // Equilateral, resting on the bottom of the box.
        cairo_new_sub_path(cr);
        // The sides come out nearly equal: the base is 0.96 s, and a height of 0.84 s is close to
        // 0.96 x 0.866 = 0.83 s.
        cairo_move_to(cr, s / 2, s * 0.04);
        cairo_line_to(cr, s * 0.98, s * 0.88);
        cairo_line_to(cr, s * 0.02, s * 0.88);
        cairo_close_path(cr);
        break;
    case 6:
        PathRegularPolygon(cr, s, 6, kPi / 6);
        break;
    // Takes in colour 1 as well as unknown numbers. TileColour gives the unknown ones the neutral
    // colour, so DrawGem turns them into a silver circle.
    default:
        PathCircle(cr, s);
        break;
    }
}

void ProceduralArt::DrawGem(cairo_t* cr, int tileColour, double size) {
    const double inner = size * (1 - 2 * kTileMargin);
    DrawShadedBody(
        cr, size * kTileMargin, size * kTileMargin, inner, TileColour(tileColour),
        [tileColour](cairo_t* c, double s) { PathTileShape(c, tileColour, s); }, true);
}

void ProceduralArt::AddBuiltInSprites(SpriteAtlas& atlas) {
    for (std::size_t i = 0; i < kTileSpriteNames.size(); ++i) {
        // Names are matched to colours by position, so the order of kTileSpriteNames must follow
        // the colour numbers. The callback captures the number by value and does not depend on the
        // loop variable when it runs.
        const int colour = static_cast<int>(i) + 1;
        atlas.Add(std::string(kTileSpriteNames[i]), kTile, kTile,
                  [colour](cairo_t* cr, double w, double) { DrawGem(cr, colour, w); });
    }

    // A plain white square: solid rectangles and filled images.
    atlas.Add("white", 8, 8, [](cairo_t* cr, double w, double h) {
        cairo_rectangle(cr, 0, 0, w, h);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_fill(cr);
    });
    atlas.Add("circle", 64, 64, [](cairo_t* cr, double w, double) {
        PathCircle(cr, w);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_fill(cr);
    });
    atlas.Add("particle_dot", 64, 64,
              [](cairo_t* cr, double w, double h) { SoftDot(cr, w, h, 1.0, 0.35, 0.7); });
    atlas.Add("glow", 128, 128, [](cairo_t* cr, double w, double h) { SoftDot(cr, w, h, 0.8, 0.4, 0.3); });
    atlas.Add("spark", 64, 64, [](cairo_t* cr, double w, double h) {
        // A four-pointed glint with a soft core.
        const double cx = w / 2;
        const double cy = h / 2;
        // The second pass turns the same thin vertical sliver by 90 degrees. The arm's length
        // comes from the height, so this fits because the sprite is square.
        for (int arm = 0; arm < 2; ++arm) {
            cairo_save(cr);
            cairo_translate(cr, cx, cy);
            cairo_rotate(cr, arm * kPi / 2);
            cairo_move_to(cr, 0, -cy);
            // Down one side and back up the other. The control points sit 0.05 of the width out,
            // but the curve reaches only three quarters of that, about 2.4 pixels at 64.
            cairo_curve_to(cr, w * 0.05, -h * 0.05, w * 0.05, h * 0.05, 0, cy);
            cairo_curve_to(cr, -w * 0.05, h * 0.05, -w * 0.05, -h * 0.05, 0, -cy);
            cairo_set_source_rgb(cr, 1, 1, 1);
            cairo_fill(cr);
            cairo_restore(cr);
        }
        SoftDot(cr, w, h, 1.0, 0.2, 0.5);
    });
    atlas.Add("ring", 128, 128, [](cairo_t* cr, double w, double) {
        // A wide faint stroke makes a halo under the narrower solid one, both along the same
        // preserved path. The halo ends at 0.42 + 0.05 = 0.47 of the width, just inside the
        // sprite's edge at 0.5.
        cairo_arc(cr, w / 2, w / 2, w * 0.42, 0, 2 * kPi);
        cairo_set_line_width(cr, w * 0.1);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.35);
        cairo_stroke_preserve(cr);
        cairo_set_line_width(cr, w * 0.05);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_stroke(cr);
    });
    // Nine-slice UI pieces: corners stay round however the piece is stretched.
    atlas.Add(
        "panel", 64, 64,
        [](cairo_t* cr, double w, double h) {
            // The inset of 1 leaves room for the outer half of the 2 pixel border.
            PathRoundedRect(cr, 1, 1, w - 2, h - 2, 18);
            cairo_set_source_rgb(cr, 1, 1, 1);
            cairo_fill_preserve(cr);
            cairo_set_source_rgba(cr, 0.75, 0.75, 0.78, 1);
            cairo_set_line_width(cr, 2);
            cairo_stroke(cr);
        },
        24);
    atlas.Add(
        "button", 64, 64,
        [](cairo_t* cr, double w, double h) {
            // The dark slab ends at y = 63 and the face drawn over it at y = 60, so a 3 pixel lip
            // shows below the face. Keep this order, or the slab hides the face.
            PathRoundedRect(cr, 1, 3, w - 2, h - 4, 16);
            cairo_set_source_rgba(cr, 0.45, 0.45, 0.5, 1);
            cairo_fill(cr);
            PathRoundedRect(cr, 1, 1, w - 2, h - 5, 16);
            FillVerticalGradient(cr, h, 1.0, 0.8);
            cairo_set_source_rgba(cr, 1, 1, 1, 0.9);
            cairo_set_line_width(cr, 1.5);
            cairo_stroke(cr);
        },
        22);
    atlas.Add(
        "slider_track", 32, 20,
        [](cairo_t* cr, double w, double h) {
            // A radius of half the height makes the ends full half circles: 9 for the 18 pixel
            // high track.
            PathRoundedRect(cr, 1, 1, w - 2, h - 2, (h - 2) / 2);
            FillVerticalGradient(cr, h, 0.78, 1.0);
            // The gradient fill kept the path and no border is stroked here, so it is cleared.
            cairo_new_path(cr);
        },
        9);
    atlas.Add("slider_knob", 64, 64, [](cairo_t* cr, double w, double) {
        // The shadow disc is 2 pixels lower and 1 pixel larger than the knob, so it shows mostly
        // below it and ends at y = 63 of 64.
        cairo_arc(cr, w / 2, w / 2 + 2, w / 2 - 3, 0, 2 * kPi);
        cairo_set_source_rgba(cr, 0, 0, 0, 0.35);
        cairo_fill(cr);
        cairo_arc(cr, w / 2, w / 2, w / 2 - 4, 0, 2 * kPi);
        cairo_pattern_t* p = cairo_pattern_create_radial(w * 0.38, w * 0.32, 2, w / 2, w / 2, w / 2);
        cairo_pattern_add_color_stop_rgb(p, 0, 1, 1, 1);
        cairo_pattern_add_color_stop_rgb(p, 1, 0.78, 0.78, 0.82);
        cairo_set_source(cr, p);
        cairo_fill_preserve(cr);
        cairo_pattern_destroy(p);
        cairo_set_source_rgb(cr, 0.55, 0.55, 0.6);
        cairo_set_line_width(cr, 2.5);
        cairo_stroke(cr);
    });
    atlas.Add("cell_back", kTile, kTile, [](cairo_t* cr, double w, double h) {
        // With an inset of 3 and a 3 pixel border centred on the path, the drawing ends 1.5 pixels
        // inside the sprite.
        PathRoundedRect(cr, 3, 3, w - 6, h - 6, w * 0.14);
        FillVerticalGradient(cr, h, 1.0, 0.86);
        cairo_set_source_rgba(cr, 1, 1, 1, 1);
        cairo_set_line_width(cr, 3);
        cairo_stroke(cr);
    });
}

} // namespace km
