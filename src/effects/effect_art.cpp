/*
 * Draws the effect sprites with cairo and registers them in the shared SpriteAtlas. EnsureSprites
 * can be called repeatedly: the drop stands for the whole set, and once it is present nothing more
 * is added. The drawing callbacks capture nothing and receive the sprite's size, so shapes are
 * given as fractions of it. The light, splash and debris shapes are filled or stroked in white,
 * while the coin, river and snake pieces carry their own colours.
 */
#include "effects/effect_art.h"

#include "engine/render/procedural_art.h"
#include "engine/render/sprite_atlas.h"

#include <cmath>
#include <numbers>

namespace km {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr int kSize = 64;

// Only sets the source, a white glow with alpha `a0` at the centre and `a1` at radius `r`; the
// caller still has to add a path and fill it. The pattern can be destroyed here because
// cairo_set_source takes its own reference.
void Radial(cairo_t* cr, double cx, double cy, double r, double a0, double a1) {
    cairo_pattern_t* p = cairo_pattern_create_radial(cx, cy, 0, cx, cy, r);
    cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, a0);
    cairo_pattern_add_color_stop_rgba(p, 1, 1, 1, 1, a1);
    cairo_set_source(cr, p);
    cairo_pattern_destroy(p);
}

// Scale marks are spaced by the full width `w`, not by the length of the band, so a shorter band
// keeps the same pattern. The band runs from 0.18 to 0.82 of the height, and the other snake
// pieces are shaped to meet those edges.
void DrawSnakeBand(cairo_t* cr, double w, double h, double x0, double x1) {
    // A scaly band along x with a lighter belly stripe.
    cairo_rectangle(cr, x0, h * 0.18, x1 - x0, h * 0.64);
    cairo_set_source_rgb(cr, 0.30, 0.62, 0.22);
    cairo_fill(cr);
    cairo_rectangle(cr, x0, h * 0.42, x1 - x0, h * 0.16);
    cairo_set_source_rgb(cr, 0.78, 0.86, 0.36);
    cairo_fill(cr);
    cairo_set_source_rgba(cr, 0.12, 0.30, 0.10, 0.8);
    cairo_set_line_width(cr, h * 0.05);
    // Each pair of lines leans towards +x and stops at the belly's edges, 0.42 and 0.58 of the
    // height. All pairs go into one path and one stroke, so translucent lines would not darken
    // where they overlap.
    for (double x = x0 + w * 0.06; x < x1; x += w * 0.16) {
        cairo_move_to(cr, x, h * 0.2);
        cairo_line_to(cr, x + w * 0.06, h * 0.42);
        cairo_move_to(cr, x, h * 0.8);
        cairo_line_to(cr, x + w * 0.06, h * 0.58);
    }
    cairo_stroke(cr);
}

} // namespace

void EffectArt::EnsureSprites() {
    SpriteAtlas& atlas = SpriteAtlas::Instance();
    // A new sprite has to be added after this test within the same function, as the drop alone
    // decides whether the set is complete.
    if (atlas.Contains(kDrop)) {
        return;
    }
    atlas.Add(kDrop, kSize, kSize, [](cairo_t* cr, double w, double h) {
        cairo_move_to(cr, w * 0.5, h * 0.05);
        cairo_curve_to(cr, w * 0.9, h * 0.5, w * 0.85, h * 0.95, w * 0.5, h * 0.95);
        cairo_curve_to(cr, w * 0.15, h * 0.95, w * 0.1, h * 0.5, w * 0.5, h * 0.05);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_fill(cr);
    });
    atlas.Add(kShard, kSize, kSize, [](cairo_t* cr, double w, double h) {
        cairo_move_to(cr, w * 0.5, h * 0.02);
        cairo_line_to(cr, w * 0.9, h * 0.55);
        cairo_line_to(cr, w * 0.45, h * 0.98);
        cairo_line_to(cr, w * 0.15, h * 0.4);
        cairo_close_path(cr);
        cairo_set_source_rgb(cr, 1, 1, 1);
        // Keeps the path so the same outline can be stroked with translucent black, which darkens
        // the rim.
        cairo_fill_preserve(cr);
        cairo_set_source_rgba(cr, 0, 0, 0, 0.25);
        cairo_set_line_width(cr, w * 0.05);
        cairo_stroke(cr);
    });
    atlas.Add(kChunk, kSize, kSize, [](cairo_t* cr, double w, double) {
        ProceduralArt::PathRegularPolygon(cr, w, 6, 0.4);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_fill_preserve(cr);
        cairo_set_source_rgba(cr, 0, 0, 0, 0.35);
        cairo_set_line_width(cr, w * 0.08);
        cairo_stroke(cr);
    });
    atlas.Add(kStrand, kSize, kSize, [](cairo_t* cr, double w, double h) {
        cairo_move_to(cr, w * 0.1, h * 0.2);
        cairo_curve_to(cr, w * 0.4, h * 0.5, w * 0.6, h * 0.3, w * 0.9, h * 0.8);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_set_line_width(cr, w * 0.06);
        cairo_stroke(cr);
    });
    atlas.Add(kBolt, 512, 64, [](cairo_t* cr, double w, double h) {
        // A zigzag with a glow: wide soft stroke, then a thin bright core.
        const int kinks = 14;
        auto path = [&] {
            cairo_move_to(cr, 0, h / 2);
            for (int i = 1; i < kinks; ++i) {
                const double x = w * i / kinks;
                // Odd kinks go up and even ones down, by a fixed but uneven amount: (i * 7) % 3
                // runs 1, 2, 0, giving 0.19, 0.26 and 0.12 of the height. At height 64 the first
                // kink is at y = 19.84 and the second at 48.64. Both ends sit at mid-height, so
                // bolts laid end to end join.
                const double y = h / 2 + ((i % 2) ? -1 : 1) * h * (0.12 + 0.14 * ((i * 7) % 3) / 2.0);
                cairo_line_to(cr, x, y);
            }
            cairo_line_to(cr, w, h / 2);
        };
        path();
        cairo_set_source_rgba(cr, 1, 1, 1, 0.35);
        cairo_set_line_width(cr, h * 0.35);
        cairo_stroke(cr);
        // cairo_stroke clears the path, so it is built again for the core, which must come second
        // to lie on top of the glow.
        path();
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_set_line_width(cr, h * 0.1);
        cairo_stroke(cr);
    });
    atlas.Add(kBeam, 64, 256, [](cairo_t* cr, double w, double h) {
        // The gradient runs across the width only, clear at both sides and solid in the middle, so
        // every row is alike and the beam has no end of its own.
        cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, w, 0);
        cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, 0);
        cairo_pattern_add_color_stop_rgba(p, 0.5, 1, 1, 1, 1);
        cairo_pattern_add_color_stop_rgba(p, 1, 1, 1, 1, 0);
        cairo_set_source(cr, p);
        cairo_rectangle(cr, 0, 0, w, h);
        cairo_fill(cr);
        cairo_pattern_destroy(p);
    });
    atlas.Add(kStreak, 256, 64, [](cairo_t* cr, double w, double h) {
        cairo_save(cr);
        // Stretches x by w / h, here 4, so a circle of radius 32 in a 64 by 64 space becomes an
        // ellipse filling 256 by 64. The glow must be set after the scaling, since a pattern is
        // fixed to the coordinates in force when it becomes the source.
        cairo_scale(cr, w / h, 1);
        Radial(cr, h / 2, h / 2, h / 2, 1, 0);
        cairo_arc(cr, h / 2, h / 2, h / 2, 0, 2 * kPi);
        cairo_fill(cr);
        cairo_restore(cr);
    });
    atlas.Add(kComet, kSize, 128, [](cairo_t* cr, double w, double h) {
        cairo_move_to(cr, w * 0.5, h);
        cairo_line_to(cr, w * 0.2, h * 0.3);
        cairo_line_to(cr, w * 0.8, h * 0.3);
        cairo_close_path(cr);
        // The tail is clear at its tip on the bottom edge and grows denser upwards. Its wide end
        // at 0.3 of the height lies under the round head drawn next, which hides the straight
        // edge.
        cairo_pattern_t* p = cairo_pattern_create_linear(0, h, 0, h * 0.2);
        cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, 0);
        cairo_pattern_add_color_stop_rgba(p, 1, 1, 1, 1, 0.8);
        cairo_set_source(cr, p);
        cairo_fill(cr);
        cairo_pattern_destroy(p);
        Radial(cr, w * 0.5, h * 0.25, w * 0.4, 1, 0);
        cairo_arc(cr, w * 0.5, h * 0.25, w * 0.4, 0, 2 * kPi);
        cairo_fill(cr);
    });
    atlas.Add(kCoin, kSize, kSize, [](cairo_t* cr, double w, double) {
        // Only the width is used, for both centre coordinates, so the coin needs a square sprite.
        cairo_arc(cr, w / 2, w / 2, w * 0.45, 0, 2 * kPi);
        cairo_set_source_rgb(cr, 0.98, 0.78, 0.18);
        cairo_fill_preserve(cr);
        cairo_set_source_rgb(cr, 0.70, 0.45, 0.05);
        cairo_set_line_width(cr, w * 0.07);
        cairo_stroke(cr);
        cairo_arc(cr, w / 2, w / 2, w * 0.26, 0, 2 * kPi);
        cairo_set_source_rgb(cr, 1.0, 0.92, 0.55);
        cairo_set_line_width(cr, w * 0.06);
        cairo_stroke(cr);
    });
    atlas.Add(kRay, 128, 128, [](cairo_t* cr, double w, double h) {
        // Twelve soft rays around a centre: the key's reveal.
        cairo_translate(cr, w / 2, h / 2);
        for (int i = 0; i < 12; ++i) {
            // Save and restore make each turn start from the unrotated state; without them the
            // angles would add up. Ray i points i * 30 degrees from straight up, with bright and
            // dim rays alternating.
            cairo_save(cr);
            cairo_rotate(cr, i * kPi / 6);
            cairo_move_to(cr, 0, 0);
            cairo_line_to(cr, -w * 0.06, -h * 0.5);
            cairo_line_to(cr, w * 0.06, -h * 0.5);
            cairo_close_path(cr);
            cairo_set_source_rgba(cr, 1, 1, 1, (i % 2) ? 0.45 : 0.8);
            cairo_fill(cr);
            cairo_restore(cr);
        }
    });
    atlas.Add(kRiver, 128, 128, [](cairo_t* cr, double w, double h) {
        // Water across the cell, with two chevrons showing it flows down.
        cairo_rectangle(cr, w * 0.04, 0, w * 0.92, h);
        cairo_set_source_rgba(cr, 0.35, 0.85, 0.95, 0.45);
        cairo_fill(cr);
        cairo_set_source_rgba(cr, 0.92, 1.0, 1.0, 0.9);
        cairo_set_line_width(cr, w * 0.07);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        for (double y : {0.3, 0.62}) {
            cairo_move_to(cr, w * 0.3, h * y);
            cairo_line_to(cr, w * 0.5, h * (y + 0.14));
            cairo_line_to(cr, w * 0.7, h * y);
        }
        cairo_stroke(cr);
    });
    // Snake pieces are one cell long along x, heading right (+x).
    atlas.Add(kSnakeBody, 128, 64, [](cairo_t* cr, double w, double h) { DrawSnakeBand(cr, w, h, 0, w); });
    // The point is at the rear, and the wide end on the right edge spans 0.18 to 0.82 of the
    // height, matching the body band it joins.
    atlas.Add(kSnakeTail, 128, 64, [](cairo_t* cr, double w, double h) {
        cairo_move_to(cr, 0, h * 0.5);
        cairo_line_to(cr, w, h * 0.18);
        cairo_line_to(cr, w, h * 0.82);
        cairo_close_path(cr);
        cairo_set_source_rgb(cr, 0.30, 0.62, 0.22);
        cairo_fill(cr);
    });
    atlas.Add(kSnakeHead, 128, 64, [](cairo_t* cr, double w, double h) {
        DrawSnakeBand(cr, w, h, 0, w * 0.55);
        cairo_save(cr);
        cairo_translate(cr, w * 0.68, h * 0.5);
        cairo_scale(cr, 1.5, 1.0);
        cairo_arc(cr, 0, 0, h * 0.4, 0, 2 * kPi);
        // The path keeps the stretched shape, because points are transformed when added; restoring
        // first puts the eyes and tongue back in sprite coordinates. The head is an ellipse from
        // 0.38 to 0.98 of the width, covering the end of the neck.
        cairo_restore(cr);
        cairo_set_source_rgb(cr, 0.26, 0.55, 0.18);
        cairo_fill(cr);
        for (double y : {0.3, 0.7}) {
            cairo_arc(cr, w * 0.8, h * y, h * 0.1, 0, 2 * kPi);
            cairo_set_source_rgb(cr, 1, 0.95, 0.3);
            cairo_fill(cr);
            cairo_arc(cr, w * 0.82, h * y, h * 0.05, 0, 2 * kPi);
            cairo_set_source_rgb(cr, 0, 0, 0);
            cairo_fill(cr);
        }
        // Starts exactly where the ellipse ends: 0.68 * 128 + 1.5 * 0.4 * 64 = 125.44, which is
        // 0.98 of the width.
        cairo_move_to(cr, w * 0.98, h * 0.5); // tongue
        cairo_line_to(cr, w, h * 0.5);
        cairo_set_source_rgb(cr, 0.9, 0.1, 0.15);
        cairo_set_line_width(cr, h * 0.06);
        cairo_stroke(cr);
    });
    atlas.Add(kSnakeCorner, kSize, kSize, [](cairo_t* cr, double w, double h) {
        // A rounded joint filling the corner between a piece going right and one going up
        // (the picture's y axis points down, so "up" is towards row 0 of the pixels).
        cairo_arc(cr, w / 2, h / 2, w * 0.32, 0, 2 * kPi);
        // The disc's diameter, 0.64 of the cell, equals the band's thickness, and being round it
        // suits a turn in any direction.
        cairo_set_source_rgb(cr, 0.30, 0.62, 0.22);
        cairo_fill(cr);
        cairo_arc(cr, w / 2, h / 2, w * 0.1, 0, 2 * kPi);
        cairo_set_source_rgb(cr, 0.78, 0.86, 0.36);
        cairo_fill(cr);
    });
}

} // namespace km
