/*
 * Draws the board's icons as cairo vector pictures, each in a square box of side `s` with y
 * running down, so lengths are fractions of `s` and a picture works at any size. MakeIcons pairs
 * each sprite name with a drawing callback and a pixel size, All builds that list once, and
 * DrawByName searches it after the gem names. The name builders at the end clamp or replace bad
 * arguments so that they yield a drawable name; their ranges must match the loops in MakeIcons.
 * The drawing functions share small helpers that consume the current path, which is why outlines
 * drawn in two passes build their path twice.
 */
#include "board/board_icons.h"

#include "engine/render/procedural_art.h"
#include "engine/render/sprite_atlas.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace km {

namespace {

using Rgb = ProceduralArt::Rgb;
using Path = std::function<void(cairo_t*, double)>;

constexpr double kPi = std::numbers::pi;
// Colours with a gem shape run from 1 to this number. Colour 0 means no colour and has pictures of
// its own.
constexpr int kColours = 6;

constexpr Rgb kInk{0.10, 0.10, 0.14};
constexpr Rgb kWhite{1.0, 1.0, 1.0};
constexpr Rgb kGold{1.0, 0.78, 0.20};
constexpr Rgb kSteel{0.62, 0.66, 0.74};
constexpr Rgb kDarkSteel{0.30, 0.32, 0.40};
constexpr Rgb kWood{0.72, 0.50, 0.26};
constexpr Rgb kIce{0.70, 0.90, 1.0};
constexpr Rgb kSpark{1.0, 0.93, 0.45};
constexpr Rgb kLaser{1.0, 0.30, 0.25};

void SetRgb(cairo_t* cr, Rgb c, double alpha = 1.0) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

// Strokes and then clears the current path. The width is measured in the coordinates in force at
// this moment, so callers that scale or skew undo it first to keep the line even.
void Stroke(cairo_t* cr, Rgb c, double width, double alpha = 1.0) {
    SetRgb(cr, c, alpha);
    cairo_set_line_width(cr, width);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_stroke(cr);
}

// `alpha` applies to the fill alone; the outline is solid. The fill must preserve the path, or
// there would be nothing left to stroke.
void FillStroke(cairo_t* cr, Rgb fill, Rgb line, double width, double alpha = 1.0) {
    SetRgb(cr, fill, alpha);
    cairo_fill_preserve(cr);
    Stroke(cr, line, width);
}

void Circle(cairo_t* cr, double cx, double cy, double r) {
    // Starts a separate piece of path, so no line is drawn from the previous point to the circle
    // and several circles can share one fill or stroke.
    cairo_new_sub_path(cr);
    cairo_arc(cr, cx, cy, r, 0, 2 * kPi);
    cairo_close_path(cr);
}

// A shaded body of diameter `d` centred on (cx, cy).
void Body(cairo_t* cr, double cx, double cy, double d, Rgb colour, const Path& path) {
    // Turns the centre into the box's upper left corner. `path` then describes the outline in a
    // local box from 0 to `d`, not in the icon's coordinates.
    ProceduralArt::DrawShadedBody(cr, cx - d / 2, cy - d / 2, d, colour, path, false);
}

void Ball(cairo_t* cr, double cx, double cy, double d, Rgb colour) {
    Body(cr, cx, cy, d, colour, [](cairo_t* c, double s) { ProceduralArt::PathCircle(c, s); });
}

// The gem's shape of `colour` as a flat mark of size `d` centred on (cx, cy).
void ShapeMark(cairo_t* cr, int colour, double cx, double cy, double d, Rgb fill, Rgb line, double width) {
    cairo_save(cr);
    cairo_translate(cr, cx - d / 2, cy - d / 2);
    cairo_new_path(cr);
    ProceduralArt::PathTileShape(cr, colour, d);
    // The path is not part of the state that cairo saves, so the shape stays where it was built
    // while the shift is undone.
    cairo_restore(cr);
    FillStroke(cr, fill, line, width);
}

// The gem's shape as an emblem on a body of that colour: light on dark bodies, dark on the
// white one, so it stands out in grey as well as in colour.
void Emblem(cairo_t* cr, int colour, double cx, double cy, double d, double s) {
    const Rgb body = ProceduralArt::TileColour(colour);
    // Colour 1 is the white gem, where a lightened mark would vanish; it gets a dark one instead.
    // `s` is the icon's size and sets the line width, while `d` sizes the mark.
    const bool light = colour == 1;
    ShapeMark(cr, colour, cx, cy, d, light ? Rgb{0.30, 0.32, 0.40} : body.Lighter(0.8), kInk, s * 0.03);
}

// The gem of `colour` at size `d` centred on (cx, cy).
void GemAt(cairo_t* cr, int colour, double cx, double cy, double d) {
    // DrawGem draws from the origin, so the origin is moved to the gem's upper left corner and put
    // back afterwards.
    cairo_save(cr);
    cairo_translate(cr, cx - d / 2, cy - d / 2);
    ProceduralArt::DrawGem(cr, colour, d);
    cairo_restore(cr);
}

void Glow(cairo_t* cr, double cx, double cy, double r, Rgb c, double alpha) {
    cairo_pattern_t* p = cairo_pattern_create_radial(cx, cy, 0, cx, cy, r);
    cairo_pattern_add_color_stop_rgba(p, 0, c.r, c.g, c.b, alpha);
    // The middle stop makes the light fall off a little faster than a straight fade: at 45% of the
    // radius 0.45 of the alpha is left instead of 0.55.
    cairo_pattern_add_color_stop_rgba(p, 0.45, c.r, c.g, c.b, alpha * 0.45);
    cairo_pattern_add_color_stop_rgba(p, 1, c.r, c.g, c.b, 0);
    cairo_set_source(cr, p);
    // Drops any path the caller has begun, so a glow must be drawn before a new path is started
    // and not in the middle of one.
    cairo_new_path(cr);
    Circle(cr, cx, cy, r);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

// A bright star-shaped spark with a glow.
void Spark(cairo_t* cr, double cx, double cy, double r) {
    // The glow goes first so that it lies under the star; it reaches 1.8 times the star's radius.
    Glow(cr, cx, cy, r * 1.8, {1.0, 0.6, 0.15}, 0.9);
    cairo_new_path(cr);
    // Sixteen corners, 22.5 degrees apart, alternate between r and 0.4 r, which makes eight
    // points. With no current point, the first cairo_line_to acts as a move.
    for (int i = 0; i < 16; ++i) {
        const double a = kPi * i / 8;
        const double rr = (i % 2 == 0) ? r : r * 0.4;
        cairo_line_to(cr, cx + rr * std::cos(a), cy + rr * std::sin(a));
    }
    cairo_close_path(cr);
    SetRgb(cr, kSpark);
    cairo_fill(cr);
    Circle(cr, cx, cy, r * 0.3);
    SetRgb(cr, kWhite);
    cairo_fill(cr);
}

void Text(cairo_t* cr, const std::string& text, double cx, double cy, double size, Rgb fill, Rgb line,
          double lineWidth) {
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t ext;
    cairo_text_extents(cr, text.c_str(), &ext);
    cairo_new_path(cr);
    // Centres the inked area, not the text's advance. The bearings lead from the pen position to
    // that area: with height 10 and y_bearing -10 the baseline lands at cy + 5, and the ink spans
    // cy - 5 to cy + 5.
    cairo_move_to(cr, cx - ext.width / 2 - ext.x_bearing, cy - ext.height / 2 - ext.y_bearing);
    cairo_text_path(cr, text.c_str());
    // With an outline, the stroke uses up the text path, so it is built again for the fill, which
    // then covers the inner half of the line. Width 0 skips this and fills the first path
    // directly.
    if (lineWidth > 0) {
        Stroke(cr, line, lineWidth);
        cairo_move_to(cr, cx - ext.width / 2 - ext.x_bearing, cy - ext.height / 2 - ext.y_bearing);
        cairo_text_path(cr, text.c_str());
    }
    SetRgb(cr, fill);
    cairo_fill(cr);
}

// A double-headed arrow along x through the box's middle, its heads in the gem's colour.
void LineArrows(cairo_t* cr, double s, Rgb colour) {
    const double cy = s / 2;
    const double half = s * 0.17;
    // Shaft: a bright streak.
    cairo_new_path(cr);
    ProceduralArt::PathRoundedRect(cr, s * 0.16, cy - s * 0.045, s * 0.68, s * 0.09, s * 0.045);
    FillStroke(cr, kWhite, kInk, s * 0.025);
    for (int side = 0; side < 2; ++side) {
        // Side 0 is the left head and side 1 its mirror image about the middle: tips at 0.02 and
        // 0.98, bases at 0.26 and 0.74.
        const double tip = side == 0 ? s * 0.02 : s * 0.98;
        const double base = side == 0 ? s * 0.26 : s * 0.74;
        cairo_new_path(cr);
        cairo_move_to(cr, tip, cy);
        cairo_line_to(cr, base, cy - half);
        cairo_line_to(cr, base, cy + half);
        cairo_close_path(cr);
        FillStroke(cr, colour.Lighter(0.2), kInk, s * 0.03);
        cairo_new_path(cr);
        // Offsets are multiples of base - tip, whose sign changes with the side, so the same two
        // lines place the glint on both heads: its first point is at about 0.16 on the left and
        // 0.84 on the right.
        cairo_move_to(cr, (tip + base) / 2 + (base - tip) * 0.08, cy - half * 0.35);
        cairo_line_to(cr, base - (base - tip) * 0.05, cy - half * 0.62);
        Stroke(cr, kWhite, s * 0.02, 0.7);
    }
}

void DrawBombSmall(cairo_t* cr, double s, int colour) {
    const Rgb body = ProceduralArt::TileColour(colour);
    const double cx = s * 0.46;
    const double cy = s * 0.58;
    // Fuse: a cap, a cord and a spark at its end.
    cairo_new_path(cr);
    cairo_move_to(cr, s * 0.64, s * 0.34);
    cairo_curve_to(cr, s * 0.72, s * 0.22, s * 0.80, s * 0.24, s * 0.80, s * 0.14);
    // The cord is stroked wide in ink and then again at half the width in tan, which leaves a dark
    // rim on both sides.
    Stroke(cr, kInk, s * 0.07);
    cairo_move_to(cr, s * 0.64, s * 0.34);
    cairo_curve_to(cr, s * 0.72, s * 0.22, s * 0.80, s * 0.24, s * 0.80, s * 0.14);
    Stroke(cr, {0.85, 0.72, 0.50}, s * 0.035);
    // Drawn after the cord, whose lower end lies inside the ball (0.30 from its centre, radius
    // 0.35) and is hidden by it.
    Ball(cr, cx, cy, s * 0.70, body);
    cairo_save(cr);
    cairo_translate(cr, s * 0.66, s * 0.36);
    cairo_rotate(cr, kPi / 4);
    cairo_new_path(cr);
    ProceduralArt::PathRoundedRect(cr, -s * 0.08, -s * 0.06, s * 0.16, s * 0.12, s * 0.03);
    // The turn is undone before painting; the path already holds the tilted cap.
    cairo_restore(cr);
    FillStroke(cr, kDarkSteel, kInk, s * 0.025);
    Spark(cr, s * 0.80, s * 0.13, s * 0.085);
    // Colour 0 has no gem shape, so the bomb stays without an emblem.
    if (colour >= 1 && colour <= kColours) {
        Emblem(cr, colour, cx, cy + s * 0.02, s * 0.36, s);
    }
}

void DrawBombLine(cairo_t* cr, double s, int colour, bool horizontal) {
    const Rgb c = ProceduralArt::TileColour(colour);
    // The gem itself is the body here; without a colour a plain ball takes its place.
    if (colour >= 1 && colour <= kColours) {
        GemAt(cr, colour, s / 2, s / 2, s * 0.74);
    } else {
        Ball(cr, s / 2, s / 2, s * 0.6, c);
    }
    cairo_save(cr);
    // The column bomb reuses the row's arrows, turned a quarter about the middle. The last of
    // these calls acts first on a point: move the centre to the origin, turn, move back.
    if (!horizontal) {
        cairo_translate(cr, s / 2, s / 2);
        cairo_rotate(cr, kPi / 2);
        cairo_translate(cr, -s / 2, -s / 2);
    }
    LineArrows(cr, s, c);
    cairo_restore(cr);
}

void DrawBombRandom(cairo_t* cr, double s, int colour) {
    const Rgb c = ProceduralArt::TileColour(colour);
    // A seeker: a ball in the gem's colour inside a target reticle, with motion marks.
    Ball(cr, s / 2, s / 2, s * 0.62, c);
    if (colour >= 1 && colour <= kColours) {
        Emblem(cr, colour, s / 2, s / 2, s * 0.32, s);
    }
    // Two passes over the same reticle: wide ink, then narrow white, so that it stands out against
    // light and dark balls.
    for (int pass = 0; pass < 2; ++pass) {
        const Rgb line = pass == 0 ? kInk : kWhite;
        const double w = pass == 0 ? s * 0.075 : s * 0.035;
        cairo_new_path(cr);
        Circle(cr, s / 2, s / 2, s * 0.40);
        for (int i = 0; i < 4; ++i) {
            // Four ticks at right angles run from 0.30 to 0.49, crossing the ring at 0.40.
            const double a = kPi / 2 * i;
            cairo_move_to(cr, s / 2 + std::cos(a) * s * 0.30, s / 2 + std::sin(a) * s * 0.30);
            cairo_line_to(cr, s / 2 + std::cos(a) * s * 0.49, s / 2 + std::sin(a) * s * 0.49);
        }
        Stroke(cr, line, w);
    }
}

void DrawBombColor(cairo_t* cr, double s) {
    Ball(cr, s / 2, s / 2, s * 0.80, {0.22, 0.18, 0.32});
    // Six studs, one gem of each colour.
    for (int c = 1; c <= kColours; ++c) {
        // Starts at the top and goes clockwise in steps of 60 degrees, since y runs down: colour 1
        // is at the top and colour 4 at the bottom.
        const double a = -kPi / 2 + 2 * kPi * (c - 1) / kColours;
        GemAt(cr, c, s / 2 + std::cos(a) * s * 0.23, s / 2 + std::sin(a) * s * 0.23, s * 0.22);
    }
    Spark(cr, s / 2, s / 2, s * 0.08);
}

// One chain of oval links from one corner of the box to the opposite one.
void DrawChain(cairo_t* cr, double s, bool rising) {
    const int links = 7;
    for (int i = 0; i < links; ++i) {
        // Taking the middle of each seventh keeps the end links off the corners: the first lies at
        // x = 0.12 and the last at 0.88. A rising chain mirrors y.
        const double t = (i + 0.5) / links;
        const double x = s * (0.06 + 0.88 * t);
        const double y = rising ? s * (0.94 - 0.88 * t) : s * (0.06 + 0.88 * t);
        cairo_save(cr);
        cairo_translate(cr, x, y);
        cairo_rotate(cr, rising ? -kPi / 4 : kPi / 4);
        const bool flat = i % 2 == 0;
        // After the turn x runs along the chain. Even links are long in that direction and odd
        // ones across it, which looks like links seen from the front and the side by turns.
        cairo_scale(cr, flat ? 1.0 : 0.45, flat ? 0.55 : 1.0);
        cairo_new_path(cr);
        cairo_arc(cr, 0, 0, s * 0.085, 0, 2 * kPi);
        // The scale must be gone before the stroke, or the line would be thinner along the
        // squashed side of the link.
        cairo_restore(cr);
        Stroke(cr, kInk, s * 0.06);
        cairo_save(cr);
        cairo_translate(cr, x, y);
        cairo_rotate(cr, rising ? -kPi / 4 : kPi / 4);
        cairo_scale(cr, flat ? 1.0 : 0.45, flat ? 0.55 : 1.0);
        cairo_new_path(cr);
        cairo_arc(cr, 0, 0, s * 0.085, 0, 2 * kPi);
        cairo_restore(cr);
        Stroke(cr, {0.80, 0.82, 0.88}, s * 0.032);
    }
}

void DrawPadlock(cairo_t* cr, double cx, double cy, double s) {
    cairo_new_path(cr);
    // With y running down, the half circle from pi to 2 pi passes over the top and forms the
    // shackle. `s` sets the lock's scale about (cx, cy) and may be smaller than the icon's box.
    cairo_arc(cr, cx, cy - s * 0.04, s * 0.1, kPi, 2 * kPi);
    Stroke(cr, kInk, s * 0.07);
    cairo_new_path(cr);
    cairo_arc(cr, cx, cy - s * 0.04, s * 0.1, kPi, 2 * kPi);
    Stroke(cr, kSteel.Lighter(0.3), s * 0.035);
    cairo_new_path(cr);
    // The body comes after the shackle and covers its two ends.
    ProceduralArt::PathRoundedRect(cr, cx - s * 0.15, cy - s * 0.04, s * 0.30, s * 0.22, s * 0.04);
    FillStroke(cr, kGold, {0.45, 0.30, 0.05}, s * 0.03);
    cairo_new_path(cr);
    // The keyhole's ring and slot form one path, stroked together.
    Circle(cr, cx, cy + s * 0.05, s * 0.03);
    cairo_move_to(cr, cx, cy + s * 0.06);
    cairo_line_to(cr, cx, cy + s * 0.12);
    Stroke(cr, {0.35, 0.22, 0.04}, s * 0.03);
}

void DrawCoinFace(cairo_t* cr, double cx, double cy, double d) {
    // `d` is the coin's diameter, and each detail scales with it, so the same face serves the coin
    // icon, the jar and the rune's small coins.
    Ball(cr, cx, cy, d, kGold);
    cairo_new_path(cr);
    Circle(cr, cx, cy, d * 0.33);
    Stroke(cr, {0.70, 0.45, 0.05}, d * 0.06);
    cairo_save(cr);
    cairo_translate(cr, cx - d * 0.2, cy - d * 0.21);
    cairo_new_path(cr);
    ProceduralArt::PathStar(cr, d * 0.4, 5, 0.45);
    cairo_restore(cr);
    FillStroke(cr, {1.0, 0.93, 0.6}, {0.70, 0.45, 0.05}, d * 0.03);
}

void DrawCoinJar(cairo_t* cr, double s) {
    // Coins inside first, then the glass over them.
    DrawCoinFace(cr, s * 0.40, s * 0.72, s * 0.26);
    DrawCoinFace(cr, s * 0.60, s * 0.70, s * 0.26);
    DrawCoinFace(cr, s * 0.50, s * 0.56, s * 0.26);
    cairo_new_path(cr);
    ProceduralArt::PathRoundedRect(cr, s * 0.18, s * 0.26, s * 0.64, s * 0.66, s * 0.16);
    // The glass is mostly clear, alpha 0.28, so the coins drawn before it stay visible.
    SetRgb(cr, {0.70, 0.90, 1.0}, 0.28);
    cairo_fill_preserve(cr);
    Stroke(cr, {0.85, 0.96, 1.0}, s * 0.04);
    cairo_new_path(cr);
    cairo_move_to(cr, s * 0.28, s * 0.40);
    cairo_line_to(cr, s * 0.28, s * 0.78);
    Stroke(cr, kWhite, s * 0.04, 0.7);
    cairo_new_path(cr);
    // The lid is last because it covers the jar's upper rim: it ends at 0.26, where the glass
    // begins.
    ProceduralArt::PathRoundedRect(cr, s * 0.26, s * 0.10, s * 0.48, s * 0.16, s * 0.04);
    FillStroke(cr, {0.80, 0.55, 0.25}, {0.35, 0.20, 0.08}, s * 0.03);
}

void DrawKey(cairo_t* cr, double s) {
    // Upright, the bow on top and the bit at the bottom: it is brought down.
    Path key = [](cairo_t* c, double d) {
        cairo_new_sub_path(c);
        cairo_arc(c, d * 0.5, d * 0.25, d * 0.25, 0, 2 * kPi);
        cairo_close_path(c);
        cairo_new_sub_path(c);
        // Runs against the direction of the outer circle. Under cairo's default winding rule the
        // two cancel out, which cuts the hole in the bow; drawn the same way round, it would be
        // filled.
        cairo_arc_negative(c, d * 0.5, d * 0.25, d * 0.10, 2 * kPi, 0);
        cairo_close_path(c);
        ProceduralArt::PathRoundedRect(c, d * 0.39, d * 0.44, d * 0.22, d * 0.56, d * 0.06);
        ProceduralArt::PathRoundedRect(c, d * 0.55, d * 0.66, d * 0.28, d * 0.12, d * 0.04);
        ProceduralArt::PathRoundedRect(c, d * 0.55, d * 0.84, d * 0.34, d * 0.15, d * 0.04);
    };
    Body(cr, s / 2, s / 2, s * 0.96, kGold, key);
}

void DrawLadyBug(cairo_t* cr, double s, int colour, int frame) {
    const Rgb shell = ProceduralArt::TileColour(colour);
    // Legs, three a side, in two walk poses.
    cairo_new_path(cr);
    for (int side = -1; side <= 1; side += 2) {
        for (int leg = 0; leg < 3; ++leg) {
            const double y = s * (0.42 + 0.17 * leg);
            // Neighbouring legs swing in opposite directions, and the next frame reverses each of
            // them, so alternating frames 0 and 1 reads as walking. In frame 0 the first and third
            // legs go up by 0.06 and the second goes down.
            const double swing = ((leg + frame) % 2 == 0 ? -1 : 1) * s * 0.06;
            cairo_move_to(cr, s * 0.5 + side * s * 0.2, y);
            cairo_line_to(cr, s * 0.5 + side * s * 0.38, y + swing - s * 0.02);
            cairo_line_to(cr, s * 0.5 + side * s * 0.44, y + swing + s * 0.04);
        }
    }
    Stroke(cr, kInk, s * 0.045);
    // Antennae.
    cairo_new_path(cr);
    cairo_move_to(cr, s * 0.45, s * 0.18);
    cairo_curve_to(cr, s * 0.42, s * 0.10, s * 0.36, s * 0.08, s * 0.32, s * 0.06);
    cairo_move_to(cr, s * 0.55, s * 0.18);
    cairo_curve_to(cr, s * 0.58, s * 0.10, s * 0.64, s * 0.08, s * 0.68, s * 0.06);
    Stroke(cr, kInk, s * 0.03);
    // The head spans 0.09 to 0.41 and the shell starts near 0.25, so drawing the head first tucks
    // it under the shell.
    Ball(cr, s * 0.5, s * 0.25, s * 0.32, kInk.Lighter(0.15));
    cairo_new_path(cr);
    Circle(cr, s * 0.43, s * 0.22, s * 0.035);
    Circle(cr, s * 0.57, s * 0.22, s * 0.035);
    SetRgb(cr, kWhite);
    cairo_fill(cr);
    // The shell, with spots in the gem's shape.
    Body(cr, s * 0.5, s * 0.60, s * 0.64, shell, [](cairo_t* c, double d) {
        cairo_new_sub_path(c);
        cairo_save(c);
        cairo_translate(c, d / 2, d / 2);
        // Stretches the shell by 8% along the body. The arc is built inside the save and restore
        // so that the path closed afterwards keeps the stretch and the caller's coordinates do
        // not.
        cairo_scale(c, 1.0, 1.08);
        cairo_arc(c, 0, 0, d / 2, 0, 2 * kPi);
        cairo_restore(c);
        cairo_close_path(c);
    });
    cairo_new_path(cr);
    cairo_move_to(cr, s * 0.5, s * 0.30);
    cairo_line_to(cr, s * 0.5, s * 0.93);
    Stroke(cr, kInk, s * 0.03);
    const double spots[4][2] = {{0.34, 0.51}, {0.66, 0.51}, {0.35, 0.76}, {0.65, 0.76}};
    for (const auto& spot : spots) {
        // The spots repeat the gem's shape, so the colour can be told from the shape as well.
        ShapeMark(cr, colour, s * spot[0], s * spot[1], s * 0.22, kInk, kInk, s * 0.01);
    }
}

// The faces of a cube seen from above: top, left and right, in the shown colour.
void DrawColorCube(cairo_t* cr, double s, int colour) {
    // A colour outside 1 to 6 means a cleared cube: grey, with crosses in place of the shapes.
    const bool cleared = colour < 1 || colour > kColours;
    const Rgb base = cleared ? Rgb{0.36, 0.38, 0.44} : ProceduralArt::TileColour(colour);
    const double cx = s * 0.5;
    const double top = s * 0.08;
    const double w = s * 0.40; // half width
    const double h = s * 0.21; // half height of the top face
    const double d = s * 0.44; // height of the side faces
    // The three faces meet here. With the values above it is 0.08 + 2 * 0.21 = 0.50 of the box,
    // and the lowest corner is at 0.94.
    const double mid = top + 2 * h;
    // Shadow.
    cairo_new_path(cr);
    // The cube's whole outline moved down by 0.03; what the faces leave uncovered becomes the
    // shadow.
    cairo_move_to(cr, cx, top + s * 0.03);
    cairo_line_to(cr, cx + w, top + h + s * 0.03);
    cairo_line_to(cr, cx + w, top + h + d + s * 0.03);
    cairo_line_to(cr, cx, mid + d + s * 0.03);
    cairo_line_to(cr, cx - w, top + h + d + s * 0.03);
    cairo_line_to(cr, cx - w, top + h + s * 0.03);
    cairo_close_path(cr);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.35);
    cairo_fill(cr);
    struct Face {
        double x0, y0, ux, uy, vx, vy; // corner and the two edge vectors
        double shade;
    };
    // Each face starts at one corner and spans a parallelogram with its two edge vectors;
    // neighbouring faces use the same corner coordinates, so they join without a gap.
    const Face faces[3] = {
        {cx - w, top + h, w, -h, w, h, 1.25}, // top
        {cx - w, top + h, w, h, 0, d, 0.95},  // left
        {cx, mid, w, -h, 0, d, 0.7},          // right
    };
    for (const Face& f : faces) {
        cairo_new_path(cr);
        cairo_move_to(cr, f.x0, f.y0);
        cairo_line_to(cr, f.x0 + f.ux, f.y0 + f.uy);
        cairo_line_to(cr, f.x0 + f.ux + f.vx, f.y0 + f.uy + f.vy);
        cairo_line_to(cr, f.x0 + f.vx, f.y0 + f.vy);
        cairo_close_path(cr);
        // A shade above 1 lightens by the excess, 1.25 giving Lighter(0.25); one below 1 darkens
        // by scaling.
        const Rgb c = f.shade > 1 ? base.Lighter(f.shade - 1) : base.Scaled(f.shade);
        FillStroke(cr, c, base.Scaled(0.35), s * 0.03);
        // The colour's shape (or a cross on a cleared face) printed on the face.
        cairo_save(cr);
        cairo_matrix_t m;
        // Maps the unit square onto the face: (0, 0) to the corner, (1, 0) along the first edge
        // and (0, 1) along the second. On the left face (0.5, 0.5) lands at (0.30, 0.615) of the
        // box, its middle.
        cairo_matrix_init(&m, f.ux, f.uy, f.vx, f.vy, f.x0, f.y0);
        cairo_transform(cr, &m);
        cairo_new_path(cr);
        if (cleared) {
            cairo_move_to(cr, 0.3, 0.3);
            cairo_line_to(cr, 0.7, 0.7);
            cairo_move_to(cr, 0.7, 0.3);
            cairo_line_to(cr, 0.3, 0.7);
            // Back to even coordinates before stroking, or the cross would get lines of uneven
            // width from the skewed matrix.
            cairo_restore(cr);
            Stroke(cr, base.Scaled(0.45), s * 0.04);
        } else {
            // A margin of 0.22 on each side of a shape 0.56 wide centres it in the unit square.
            cairo_translate(cr, 0.22, 0.22);
            ProceduralArt::PathTileShape(cr, colour, 0.56);
            cairo_restore(cr);
            FillStroke(cr, c.Lighter(0.45), base.Scaled(0.4), s * 0.02);
        }
    }
}

// One quarter of a 2 x 2 cake seen from the side: its part of a picture twice the box's size.
void DrawCake(cairo_t* cr, double s, int quarter) {
    // Quarters 1 and 2 are the lower left and right, 3 and 4 the upper ones.
    const bool right = quarter == 2 || quarter == 4;
    const bool upper = quarter == 3 || quarter == 4;
    cairo_save(cr);
    cairo_rectangle(cr, 0, 0, s, s);
    // Each quarter draws the whole cake at double size and lets the clip keep its own part, so
    // outlines and layers meet exactly at the seams. The clip lasts until the restore at the end.
    cairo_clip(cr);
    // Shifts the wanted part into the box: quarter 1 moves the picture up by s, quarter 4 moves it
    // left by s, and quarter 2 does both.
    cairo_translate(cr, right ? -s : 0, upper ? 0 : -s);
    const double S = 2 * s;
    // Plate.
    cairo_new_path(cr);
    cairo_save(cr);
    cairo_translate(cr, S / 2, S * 0.90);
    // The unit circle becomes a flat ellipse, 0.47 by 0.07 of the double size. The scale is undone
    // before the outline is stroked.
    cairo_scale(cr, S * 0.47, S * 0.07);
    cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
    cairo_restore(cr);
    FillStroke(cr, {0.92, 0.93, 0.97}, {0.45, 0.48, 0.58}, s * 0.04);
    // Sponge with two cream layers.
    cairo_new_path(cr);
    ProceduralArt::PathRoundedRect(cr, S * 0.10, S * 0.36, S * 0.80, S * 0.52, S * 0.06);
    FillStroke(cr, {0.93, 0.72, 0.44}, {0.45, 0.26, 0.12}, s * 0.05);
    // Each layer is a strip of cream with a red strip half as high directly under it.
    for (double y : {0.56, 0.72}) {
        cairo_new_path(cr);
        cairo_rectangle(cr, S * 0.10, S * y, S * 0.80, S * 0.05);
        SetRgb(cr, {1.0, 0.96, 0.90});
        cairo_fill(cr);
        cairo_new_path(cr);
        cairo_rectangle(cr, S * 0.10, S * (y + 0.05), S * 0.80, S * 0.025);
        SetRgb(cr, {0.80, 0.20, 0.35});
        cairo_fill(cr);
    }
    // Icing with drips over the top edge.
    cairo_new_path(cr);
    cairo_move_to(cr, S * 0.08, S * 0.34);
    cairo_curve_to(cr, S * 0.10, S * 0.24, S * 0.90, S * 0.24, S * 0.92, S * 0.34);
    cairo_line_to(cr, S * 0.92, S * 0.44);
    const int drips = 6;
    // Goes from right to left because the path has just come down the right side. Drip 6 runs from
    // x = 0.92 to 0.78, and each drip ends where the next begins; even ones hang deeper, 0.52
    // against 0.47.
    for (int i = drips; i > 0; --i) {
        const double x1 = S * (0.08 + 0.84 * i / drips);
        const double x0 = S * (0.08 + 0.84 * (i - 1) / drips);
        const double depth = (i % 2 == 0) ? 0.52 : 0.47;
        cairo_curve_to(cr, x1, S * depth, (x0 + x1) / 2, S * (depth + 0.04), x0, S * 0.44);
    }
    cairo_close_path(cr);
    FillStroke(cr, {1.0, 0.62, 0.78}, {0.62, 0.22, 0.40}, s * 0.05);
    // Cherries on top.
    for (double x : {0.30, 0.50, 0.70}) {
        // The stalk is drawn first, so the cherry covers its lower end.
        cairo_new_path(cr);
        cairo_move_to(cr, S * x, S * 0.22);
        cairo_curve_to(cr, S * (x + 0.01), S * 0.16, S * (x + 0.04), S * 0.13, S * (x + 0.06), S * 0.12);
        Stroke(cr, {0.25, 0.45, 0.15}, s * 0.04);
        Ball(cr, S * x, S * 0.25, S * 0.11, {0.85, 0.10, 0.20});
    }
    cairo_restore(cr);
}

// A laser emitter: a lens on a mount with a short beam to the right (+x) when lit.
void DrawCakeLaser(cairo_t* cr, double s, bool on) {
    // The beam is drawn before the lens, which spans 0.19 to 0.53 and hides the beam's start at
    // 0.45. Its other end touches the box's right side.
    if (on) {
        cairo_new_path(cr);
        ProceduralArt::PathRoundedRect(cr, s * 0.45, s * 0.40, s * 0.55, s * 0.20, s * 0.10);
        SetRgb(cr, kLaser, 0.45);
        cairo_fill(cr);
        cairo_new_path(cr);
        ProceduralArt::PathRoundedRect(cr, s * 0.45, s * 0.46, s * 0.55, s * 0.08, s * 0.04);
        SetRgb(cr, {1.0, 0.85, 0.80});
        cairo_fill(cr);
    }
    cairo_new_path(cr);
    ProceduralArt::PathRoundedRect(cr, s * 0.05, s * 0.22, s * 0.30, s * 0.56, s * 0.08);
    FillStroke(cr, kDarkSteel, kInk, s * 0.05);
    Ball(cr, s * 0.36, s * 0.5, s * 0.34, on ? kLaser : Rgb{0.35, 0.33, 0.36});
}

void DrawMine(cairo_t* cr, double s, int stage) {
    // Redder and with one more warning light at every stage.
    const Rgb body = Rgb{0.34, 0.34, 0.40}.Lighter(0.0);
    // Red rises and the other two fall by stage: (0.70, 0.22, 0.22) at stage 1, (0.85, 0.14, 0.14)
    // at stage 2. Stage 0 uses the grey body instead.
    const Rgb hot{0.55 + 0.15 * stage, 0.30 - 0.08 * stage, 0.30 - 0.08 * stage};
    // More spikes at every stage, too.
    const int spikes = 6 + 2 * stage;
    for (int pass = 0; pass < 2; ++pass) {
        cairo_new_path(cr);
        for (int i = 0; i < spikes; ++i) {
            // The first spike points straight up.
            const double a = 2 * kPi * i / spikes - kPi / 2;
            cairo_move_to(cr, s / 2 + std::cos(a) * s * 0.2, s / 2 + std::sin(a) * s * 0.2);
            cairo_line_to(cr, s / 2 + std::cos(a) * s * 0.45, s / 2 + std::sin(a) * s * 0.45);
        }
        // The ink pass is twice as wide as the steel one and leaves a dark rim; the ball then
        // covers the inner ends.
        Stroke(cr, pass == 0 ? kInk : kSteel, pass == 0 ? s * 0.10 : s * 0.05);
    }
    Ball(cr, s / 2, s / 2, s * 0.62, stage == 0 ? body : hot.Scaled(0.8));
    // The stage's warning lights, in a row across the middle.
    const int lights = stage + 1;
    for (int i = 0; i < lights; ++i) {
        // Keeps the row centred whatever its length: one light at 0.50, two at 0.415 and 0.585,
        // three at 0.33, 0.50 and 0.67.
        const double x = s * (0.5 + (i - (lights - 1) / 2.0) * 0.17);
        Glow(cr, x, s * 0.5, s * 0.12, {1.0, 0.25, 0.15}, 0.95);
        cairo_new_path(cr);
        Circle(cr, x, s * 0.5, s * 0.055);
        FillStroke(cr, {1.0, 0.85, 0.6}, {0.55, 0.08, 0.05}, s * 0.02);
    }
}

void DrawShield(cairo_t* cr, double s) {
    Path shield = [](cairo_t* c, double d) {
        cairo_new_sub_path(c);
        cairo_move_to(c, d * 0.5, d * 0.02);
        cairo_curve_to(c, d * 0.7, d * 0.12, d * 0.85, d * 0.12, d * 0.98, d * 0.10);
        cairo_curve_to(c, d * 1.0, d * 0.55, d * 0.85, d * 0.82, d * 0.5, d * 0.99);
        cairo_curve_to(c, d * 0.15, d * 0.82, d * 0.0, d * 0.55, d * 0.02, d * 0.10);
        cairo_curve_to(c, d * 0.15, d * 0.12, d * 0.3, d * 0.12, d * 0.5, d * 0.02);
        cairo_close_path(c);
    };
    Body(cr, s / 2, s / 2, s * 0.82, {0.40, 0.60, 0.90}, shield);
    cairo_save(cr);
    // Half of the inner size 0.58, so the smaller copy of the same outline shares the shield's
    // centre and gives an even border.
    cairo_translate(cr, s * 0.5 - s * 0.29, s * 0.5 - s * 0.29);
    cairo_new_path(cr);
    shield(cr, s * 0.58);
    cairo_restore(cr);
    Stroke(cr, {0.92, 0.95, 1.0}, s * 0.035);
    // A cross on the field.
    cairo_new_path(cr);
    cairo_move_to(cr, s * 0.5, s * 0.30);
    cairo_line_to(cr, s * 0.5, s * 0.70);
    cairo_move_to(cr, s * 0.34, s * 0.46);
    cairo_line_to(cr, s * 0.66, s * 0.46);
    Stroke(cr, {0.92, 0.95, 1.0}, s * 0.07);
}

void DrawTrafficLight(cairo_t* cr, double s, bool on) {
    if (on) {
        // Drawn before the housing, so just the part beyond its edge shows as a halo.
        Glow(cr, s / 2, s / 2, s * 0.5, {0.55, 1.0, 0.45}, 0.55);
    }
    Body(cr, s / 2, s / 2, s * 0.86, {0.52, 0.55, 0.64},
         [](cairo_t* c, double d) { ProceduralArt::PathRoundedRect(c, d * 0.18, 0, d * 0.64, d, d * 0.18); });
    for (int i = 0; i < 3; ++i) {
        // The lamps sit at 0.24, 0.50 and 0.76. Lit or dark, the three share one state.
        const double y = s * (0.24 + 0.26 * i);
        cairo_new_path(cr);
        Circle(cr, s / 2, y, s * 0.115);
        FillStroke(cr, kInk, kInk, s * 0.02);
        if (on) {
            Glow(cr, s / 2, y, s * 0.19, {0.6, 1.0, 0.5}, 0.9);
            Ball(cr, s / 2, y, s * 0.21, {0.45, 0.95, 0.40});
        } else {
            cairo_new_path(cr);
            Circle(cr, s / 2, y, s * 0.085);
            FillStroke(cr, {0.16, 0.17, 0.20}, {0.40, 0.42, 0.48}, s * 0.025);
        }
    }
}

void DrawBlockMovable(cairo_t* cr, double s) {
    Body(cr, s / 2, s / 2, s * 0.86, kWood,
         [](cairo_t* c, double d) { ProceduralArt::PathRoundedRect(c, 0, 0, d, d, d * 0.08); });
    const Rgb dark = kWood.Scaled(0.45);
    cairo_new_path(cr);
    // An inner frame, then two seams across it that start and end on the frame's sides.
    ProceduralArt::PathRoundedRect(cr, s * 0.17, s * 0.17, s * 0.66, s * 0.66, s * 0.04);
    Stroke(cr, dark, s * 0.035);
    for (double y : {0.39, 0.61}) {
        cairo_new_path(cr);
        cairo_move_to(cr, s * 0.17, s * y);
        cairo_line_to(cr, s * 0.83, s * y);
        Stroke(cr, dark, s * 0.02, 0.6);
    }
    // A stencilled arrow: it falls.
    cairo_new_path(cr);
    cairo_move_to(cr, s * 0.42, s * 0.26);
    cairo_line_to(cr, s * 0.58, s * 0.26);
    cairo_line_to(cr, s * 0.58, s * 0.52);
    cairo_line_to(cr, s * 0.70, s * 0.52);
    cairo_line_to(cr, s * 0.50, s * 0.76);
    cairo_line_to(cr, s * 0.30, s * 0.52);
    cairo_line_to(cr, s * 0.42, s * 0.52);
    cairo_close_path(cr);
    FillStroke(cr, {0.98, 0.88, 0.62}, dark, s * 0.025);
}

void DrawRune(cairo_t* cr, double s) {
    Body(cr, s / 2, s * 0.48, s * 0.82, {0.52, 0.52, 0.60}, [](cairo_t* c, double d) {
        cairo_new_sub_path(c);
        cairo_move_to(c, d * 0.22, d * 0.98);
        cairo_curve_to(c, d * 0.10, d * 0.60, d * 0.12, d * 0.10, d * 0.5, d * 0.02);
        cairo_curve_to(c, d * 0.88, d * 0.10, d * 0.90, d * 0.60, d * 0.78, d * 0.98);
        cairo_close_path(c);
    });
    // A glowing rune carved in the stone.
    Glow(cr, s * 0.5, s * 0.45, s * 0.3, {0.55, 0.85, 1.0}, 0.6);
    cairo_new_path(cr);
    cairo_move_to(cr, s * 0.42, s * 0.24);
    cairo_line_to(cr, s * 0.42, s * 0.68);
    cairo_move_to(cr, s * 0.42, s * 0.26);
    cairo_line_to(cr, s * 0.60, s * 0.38);
    cairo_line_to(cr, s * 0.42, s * 0.48);
    cairo_line_to(cr, s * 0.62, s * 0.66);
    // The same strokes follow once more in a lighter colour at about half the width, which leaves
    // this dark line as the edge of the carving.
    Stroke(cr, {0.15, 0.25, 0.45}, s * 0.075);
    cairo_new_path(cr);
    cairo_move_to(cr, s * 0.42, s * 0.24);
    cairo_line_to(cr, s * 0.42, s * 0.68);
    cairo_move_to(cr, s * 0.42, s * 0.26);
    cairo_line_to(cr, s * 0.60, s * 0.38);
    cairo_line_to(cr, s * 0.42, s * 0.48);
    cairo_line_to(cr, s * 0.62, s * 0.66);
    Stroke(cr, {0.75, 0.95, 1.0}, s * 0.035);
    // The three coins it gives at the bottom.
    for (int i = 0; i < 3; ++i) {
        // The coins are centred at 0.36, 0.50 and 0.64 and touch, since each is 0.14 wide.
        DrawCoinFace(cr, s * (0.36 + 0.14 * i), s * 0.84, s * 0.14);
    }
}

void DrawIceBomb(cairo_t* cr, double s) {
    Ball(cr, s / 2, s / 2, s * 0.78, kIce);
    cairo_new_path(cr);
    for (int i = 0; i < 6; ++i) {
        // Six arms 60 degrees apart, the first pointing up.
        const double a = kPi / 3 * i - kPi / 2;
        const double ex = s / 2 + std::cos(a) * s * 0.27;
        const double ey = s / 2 + std::sin(a) * s * 0.27;
        cairo_move_to(cr, s / 2, s / 2);
        cairo_line_to(cr, ex, ey);
        for (int side = -1; side <= 1; side += 2) {
            const double bx = s / 2 + std::cos(a) * s * 0.17;
            const double by = s / 2 + std::sin(a) * s * 0.17;
            // Two twigs leave each arm at 0.17 of its 0.27 length, 45 degrees to either side. The
            // arms and twigs are traced again below because the blue stroke clears them; the white
            // pass must keep the same numbers to lie on top.
            const double b = a + side * kPi / 4;
            cairo_move_to(cr, bx, by);
            cairo_line_to(cr, bx + std::cos(b) * s * 0.09, by + std::sin(b) * s * 0.09);
        }
    }
    Stroke(cr, {0.20, 0.45, 0.75}, s * 0.07);
    cairo_new_path(cr);
    for (int i = 0; i < 6; ++i) {
        const double a = kPi / 3 * i - kPi / 2;
        cairo_move_to(cr, s / 2, s / 2);
        cairo_line_to(cr, s / 2 + std::cos(a) * s * 0.27, s / 2 + std::sin(a) * s * 0.27);
        for (int side = -1; side <= 1; side += 2) {
            const double bx = s / 2 + std::cos(a) * s * 0.17;
            const double by = s / 2 + std::sin(a) * s * 0.17;
            const double b = a + side * kPi / 4;
            cairo_move_to(cr, bx, by);
            cairo_line_to(cr, bx + std::cos(b) * s * 0.09, by + std::sin(b) * s * 0.09);
        }
    }
    Stroke(cr, kWhite, s * 0.035);
}

// A round badge with the moves left (0: never).
void DrawCount(cairo_t* cr, double s, int moves) {
    cairo_new_path(cr);
    Circle(cr, s / 2, s / 2, s * 0.44);
    FillStroke(cr, kWhite, {0.12, 0.30, 0.62}, s * 0.08);
    // One value is shown as the infinity sign, set larger than digits would be; other counts are
    // written out as numbers.
    const std::string text = moves == BoardIcons::kInfiniteCount ? "\u221e" : std::to_string(moves);
    Text(cr, text, s / 2, s / 2, s * (moves == BoardIcons::kInfiniteCount ? 0.75 : 0.6), {0.10, 0.22, 0.50},
         kWhite, 0);
}

void DrawColorDestroyer(cairo_t* cr, double s, int colour) {
    // A spiked emitter with the gem it fires for at its heart.
    Body(cr, s / 2, s / 2, s * 0.90, kDarkSteel, [](cairo_t* c, double d) {
        cairo_new_sub_path(c);
        for (int i = 0; i < 16; ++i) {
            // Eight spikes: corners alternate between 0.5 and 0.36 of the diameter, starting with
            // a spike at the top.
            const double a = kPi * i / 8 - kPi / 2;
            const double r = (i % 2 == 0) ? d / 2 : d * 0.36;
            cairo_line_to(c, d / 2 + r * std::cos(a), d / 2 + r * std::sin(a));
        }
        cairo_close_path(c);
    });
    cairo_new_path(cr);
    Circle(cr, s / 2, s / 2, s * 0.30);
    // The ring takes the colour it fires for; the gem, 0.56 wide, just fits in the disc of 0.60.
    FillStroke(cr, kInk, ProceduralArt::TileColour(colour).Lighter(0.3), s * 0.04);
    if (colour >= 1 && colour <= kColours) {
        GemAt(cr, colour, s / 2, s / 2, s * 0.56);
    } else {
        Ball(cr, s / 2, s / 2, s * 0.36, ProceduralArt::TileColour(colour));
    }
}

void DrawBombInactive(cairo_t* cr, double s) {
    const Rgb stone{0.48, 0.48, 0.52};
    cairo_new_path(cr);
    cairo_move_to(cr, s * 0.62, s * 0.36);
    cairo_curve_to(cr, s * 0.68, s * 0.28, s * 0.72, s * 0.28, s * 0.74, s * 0.24);
    Stroke(cr, kInk, s * 0.06);
    // Same place and size as the ball in DrawBombSmall, so a sleeping bomb and an active one line
    // up.
    Ball(cr, s * 0.46, s * 0.58, s * 0.70, stone);
    // Asleep: "z z" rising from it, and no spark.
    Text(cr, "z", s * 0.78, s * 0.30, s * 0.22, kWhite, kInk, s * 0.05);
    Text(cr, "z", s * 0.88, s * 0.13, s * 0.16, kWhite, kInk, s * 0.04);
    cairo_new_path(cr);
    cairo_move_to(cr, s * 0.30, s * 0.58);
    cairo_line_to(cr, s * 0.40, s * 0.58);
    cairo_move_to(cr, s * 0.52, s * 0.58);
    cairo_line_to(cr, s * 0.62, s * 0.58);
    Stroke(cr, kInk, s * 0.04);
}

void DrawCrackable(cairo_t* cr, double s) {
    Body(cr, s / 2, s / 2, s * 0.80, {0.62, 0.56, 0.50},
         [](cairo_t* c, double d) { ProceduralArt::PathRegularPolygon(c, d, 8, kPi / 8); });
    cairo_new_path(cr);
    cairo_move_to(cr, s * 0.34, s * 0.16);
    cairo_line_to(cr, s * 0.46, s * 0.40);
    cairo_line_to(cr, s * 0.38, s * 0.56);
    cairo_line_to(cr, s * 0.52, s * 0.84);
    // Goes back to a corner of the first crack, so the second one branches off there.
    cairo_move_to(cr, s * 0.46, s * 0.40);
    cairo_line_to(cr, s * 0.66, s * 0.46);
    cairo_line_to(cr, s * 0.78, s * 0.38);
    Stroke(cr, {0.18, 0.14, 0.12}, s * 0.04);
}

void DrawLock(cairo_t* cr, double s, int level) {
    DrawChain(cr, s, true);
    // Level 1 has one chain, level 2 a second one across it. The padlock is drawn last and covers
    // the place where they cross.
    if (level >= 2) {
        DrawChain(cr, s, false);
    }
    DrawPadlock(cr, s * 0.5, s * 0.52, s);
}

void DrawBlock(cairo_t* cr, double s, int level) {
    // Stone that gets darker and heavier by level; one rivet per level left.
    const double shade = 0.72 - 0.12 * level;
    const Rgb stone{shade, shade * 0.95, shade * 0.88};
    Body(cr, s / 2, s / 2, s * 0.92, stone,
         [](cairo_t* c, double d) { ProceduralArt::PathRoundedRect(c, 0, 0, d, d, d * 0.1); });
    cairo_new_path(cr);
    cairo_move_to(cr, s * 0.1, s * 0.36);
    cairo_line_to(cr, s * 0.9, s * 0.36);
    cairo_move_to(cr, s * 0.1, s * 0.62);
    cairo_line_to(cr, s * 0.9, s * 0.62);
    cairo_move_to(cr, s * 0.5, s * 0.1);
    cairo_line_to(cr, s * 0.5, s * 0.36);
    cairo_move_to(cr, s * 0.32, s * 0.36);
    cairo_line_to(cr, s * 0.32, s * 0.62);
    cairo_move_to(cr, s * 0.7, s * 0.36);
    cairo_line_to(cr, s * 0.7, s * 0.62);
    Stroke(cr, stone.Scaled(0.55), s * 0.03);
    for (int i = 0; i < level; ++i) {
        // The rivets are centred as a group: level 3 puts them at 0.3, 0.5 and 0.7, level 2 at 0.4
        // and 0.6.
        Ball(cr, s * (0.5 + (i - (level - 1) / 2.0) * 0.2), s * 0.77, s * 0.15, {0.80, 0.70, 0.45});
    }
    // The last level also shows a crack, so a block about to break differs by more than its shade.
    if (level == 1) {
        cairo_new_path(cr);
        cairo_move_to(cr, s * 0.72, s * 0.1);
        cairo_line_to(cr, s * 0.62, s * 0.28);
        cairo_line_to(cr, s * 0.76, s * 0.44);
        Stroke(cr, kInk, s * 0.03);
    }
}

void DrawFrozen(cairo_t* cr, double s, int level) {
    cairo_new_path(cr);
    ProceduralArt::PathRoundedRect(cr, s * 0.04, s * 0.04, s * 0.92, s * 0.92, s * 0.14);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, s, s);
    // The thick sheet hides more of the tile: alpha 0.75 to 0.65 from corner to corner, against
    // 0.5 to 0.35 for the thin one.
    cairo_pattern_add_color_stop_rgba(p, 0, 0.85, 0.96, 1.0, level >= 2 ? 0.75 : 0.5);
    cairo_pattern_add_color_stop_rgba(p, 1, 0.55, 0.80, 1.0, level >= 2 ? 0.65 : 0.35);
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
    Stroke(cr, {0.92, 0.98, 1.0}, s * (level >= 2 ? 0.07 : 0.045));
    // Glints, and frost crystals in the corners: one for a thin sheet, two for a thick one.
    cairo_new_path(cr);
    cairo_move_to(cr, s * 0.16, s * 0.36);
    cairo_line_to(cr, s * 0.36, s * 0.16);
    cairo_move_to(cr, s * 0.16, s * 0.52);
    cairo_line_to(cr, s * 0.52, s * 0.16);
    Stroke(cr, kWhite, s * 0.04, 0.8);
    for (int i = 0; i < level; ++i) {
        // The first crystal is at the lower right and the second at the lower left, clear of the
        // glints at the upper left.
        const double cx = i == 0 ? s * 0.78 : s * 0.22;
        const double cy = i == 0 ? s * 0.78 : s * 0.80;
        cairo_new_path(cr);
        // Three lines through the centre, 60 degrees apart, make a star with six rays.
        for (int k = 0; k < 3; ++k) {
            const double a = kPi / 3 * k;
            cairo_move_to(cr, cx - std::cos(a) * s * 0.1, cy - std::sin(a) * s * 0.1);
            cairo_line_to(cr, cx + std::cos(a) * s * 0.1, cy + std::sin(a) * s * 0.1);
        }
        Stroke(cr, kWhite, s * 0.035);
    }
}

// The web's spokes and sagging strands as one path.
void PathWeb(cairo_t* cr, double s) {
    const double cx = s / 2;
    const double cy = s / 2;
    cairo_new_path(cr);
    for (int i = 0; i < 8; ++i) {
        // The eighth of a turn between spokes starts from an offset of 22.5 degrees, so no spoke
        // runs level or upright.
        const double a = kPi / 4 * i + kPi / 8;
        cairo_move_to(cr, cx, cy);
        cairo_line_to(cr, cx + std::cos(a) * s * 0.5, cy + std::sin(a) * s * 0.5);
    }
    for (double r : {0.14, 0.26, 0.38, 0.48}) {
        // Nine steps for eight spokes: the last repeats the first angle and closes the ring.
        for (int i = 0; i <= 8; ++i) {
            const double a = kPi / 4 * i + kPi / 8;
            const double x = cx + std::cos(a) * s * r;
            const double y = cy + std::sin(a) * s * r;
            if (i == 0) {
                cairo_move_to(cr, x, y);
            } else {
                // Strands sag towards the centre between spokes.
                const double m = a - kPi / 8;
                cairo_curve_to(cr, cx + std::cos(m) * s * r * 0.82, cy + std::sin(m) * s * r * 0.82,
                               cx + std::cos(m) * s * r * 0.82, cy + std::sin(m) * s * r * 0.82, x, y);
            }
        }
    }
}

void DrawWeb(cairo_t* cr, double s) {
    // A dark line under a light one, so the web reads on light and dark tiles alike.
    PathWeb(cr, s);
    Stroke(cr, kInk, s * 0.04, 0.5);
    PathWeb(cr, s);
    Stroke(cr, {0.96, 0.97, 1.0}, s * 0.022, 0.95);
}

// A back tile: a raised slab; two hits left shows a second, inner frame and is deeper.
void DrawBackTile(cairo_t* cr, double s, int hits, bool golden) {
    // Two hits left give the deeper colour and one the paler, for blue and gold alike.
    const Rgb base = golden ? (hits >= 2 ? Rgb{0.92, 0.64, 0.12} : Rgb{0.98, 0.82, 0.40})
                            : (hits >= 2 ? Rgb{0.20, 0.36, 0.78} : Rgb{0.36, 0.56, 0.88});
    cairo_new_path(cr);
    ProceduralArt::PathRoundedRect(cr, s * 0.03, s * 0.03, s * 0.94, s * 0.94, s * 0.12);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, s);
    // Alpha 0.9 at both ends lets a little of the cell's background through.
    cairo_pattern_add_color_stop_rgba(p, 0, base.Lighter(0.25).r, base.Lighter(0.25).g, base.Lighter(0.25).b,
                                      0.9);
    cairo_pattern_add_color_stop_rgba(p, 1, base.Scaled(0.8).r, base.Scaled(0.8).g, base.Scaled(0.8).b, 0.9);
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
    Stroke(cr, base.Lighter(0.5), s * 0.035);
    // Draws nothing for one hit and one inner frame for two. The frame has a fixed size, so
    // further rounds would fall on the same place.
    for (int i = 1; i < hits; ++i) {
        cairo_new_path(cr);
        ProceduralArt::PathRoundedRect(cr, s * 0.13, s * 0.13, s * 0.74, s * 0.74, s * 0.08);
        Stroke(cr, base.Lighter(0.55), s * 0.03, 0.9);
    }
    if (golden) {
        // Sparkles on gold.
        for (const auto& pt : {std::array<double, 2>{0.22, 0.22}, std::array<double, 2>{0.80, 0.74}}) {
            cairo_new_path(cr);
            cairo_move_to(cr, s * pt[0], s * (pt[1] - 0.08));
            cairo_line_to(cr, s * pt[0], s * (pt[1] + 0.08));
            cairo_move_to(cr, s * (pt[0] - 0.08), s * pt[1]);
            cairo_line_to(cr, s * (pt[0] + 0.08), s * pt[1]);
            Stroke(cr, kWhite, s * 0.025, 0.9);
        }
    }
}

void DrawBombGlow(cairo_t* cr, double s) {
    Glow(cr, s / 2, s / 2, s / 2, kWhite, 0.8);
}

void DrawKeyGlow(cairo_t* cr, double s) {
    Glow(cr, s / 2, s / 2, s / 2, {1.0, 0.85, 0.35}, 0.9);
}

// Builds the full list of names and callbacks. Callbacks capture their numbers by copy, because
// they are called long after the loops have ended.
std::vector<BoardIcons::Icon> MakeIcons() {
    std::vector<BoardIcons::Icon> icons;
    // Icons default to the size of a cell; small marks and soft glows pass kMarkPixels instead.
    auto add = [&icons](std::string name, BoardIcons::Draw draw, int pixels = BoardIcons::kCellPixels) {
        icons.push_back({std::move(name), std::move(draw), pixels});
    };
    // Starts at 0 so that the colourless picture exists too; WithColour can return that name.
    for (int c = 0; c <= kColours; ++c) {
        add(BoardIcons::BombSmall(c), [c](cairo_t* cr, double s) { DrawBombSmall(cr, s, c); });
        add(BoardIcons::BombRow(c), [c](cairo_t* cr, double s) { DrawBombLine(cr, s, c, true); });
        add(BoardIcons::BombColumn(c), [c](cairo_t* cr, double s) { DrawBombLine(cr, s, c, false); });
        add(BoardIcons::BombRandom(c), [c](cairo_t* cr, double s) { DrawBombRandom(cr, s, c); });
        add(BoardIcons::ColorDestroyer(c), [c](cairo_t* cr, double s) { DrawColorDestroyer(cr, s, c); });
        add(BoardIcons::ColorCube(c), [c](cairo_t* cr, double s) { DrawColorCube(cr, s, c); });
        for (int f = 0; f < BoardIcons::kWalkFrames; ++f) {
            add(BoardIcons::LadyBug(c, f), [c, f](cairo_t* cr, double s) { DrawLadyBug(cr, s, c, f); });
        }
    }
    add(BoardIcons::kBombColor, DrawBombColor);
    add(BoardIcons::kBombColorLocked, [](cairo_t* cr, double s) {
        DrawBombColor(cr, s);
        // Dimmed while chained.
        cairo_new_path(cr);
        // A dark veil of radius 0.40, exactly the ball's, so it dims the bomb without spilling
        // over its edge.
        Circle(cr, s / 2, s / 2, s * 0.40);
        cairo_set_source_rgba(cr, 0.05, 0.05, 0.1, 0.4);
        cairo_fill(cr);
    });
    // The two chains run along opposite diagonals and can be laid over the bomb separately. The
    // second carries the padlock.
    add(BoardIcons::kChain1, [](cairo_t* cr, double s) { DrawChain(cr, s, false); });
    add(BoardIcons::kChain2, [](cairo_t* cr, double s) {
        DrawChain(cr, s, true);
        DrawPadlock(cr, s * 0.5, s * 0.55, s * 0.9);
    });
    add(BoardIcons::kBombInactive, DrawBombInactive);
    add(BoardIcons::kCoin, [](cairo_t* cr, double s) { DrawCoinFace(cr, s / 2, s / 2, s * 0.76); });
    add(BoardIcons::kCoinJar, DrawCoinJar);
    add(BoardIcons::kCrackable, DrawCrackable);
    add(BoardIcons::kKey, DrawKey);
    add(BoardIcons::kKeyGlow, DrawKeyGlow, BoardIcons::kMarkPixels);
    add(BoardIcons::kShield, DrawShield);
    add(BoardIcons::kBlockMovable, DrawBlockMovable);
    add(BoardIcons::kSuperRune, DrawRune);
    add(BoardIcons::kIceBomb, DrawIceBomb);
    // Covers each value that Count can return, both ends included.
    for (int n = 0; n <= BoardIcons::kMaxCount; ++n) {
        add(
            BoardIcons::Count(n), [n](cairo_t* cr, double s) { DrawCount(cr, s, n); },
            BoardIcons::kMarkPixels);
    }
    for (int q = 1; q <= 4; ++q) {
        add(BoardIcons::Cake(q), [q](cairo_t* cr, double s) { DrawCake(cr, s, q); });
    }
    add(
        BoardIcons::kCakeLaserOn, [](cairo_t* cr, double s) { DrawCakeLaser(cr, s, true); },
        BoardIcons::kMarkPixels);
    add(
        BoardIcons::kCakeLaserOff, [](cairo_t* cr, double s) { DrawCakeLaser(cr, s, false); },
        BoardIcons::kMarkPixels);
    for (int stage = 0; stage <= 2; ++stage) {
        add(BoardIcons::Mine(stage), [stage](cairo_t* cr, double s) { DrawMine(cr, s, stage); });
    }
    add(BoardIcons::TrafficLight(false), [](cairo_t* cr, double s) { DrawTrafficLight(cr, s, false); });
    add(BoardIcons::TrafficLight(true), [](cairo_t* cr, double s) { DrawTrafficLight(cr, s, true); });
    for (int level = 1; level <= 2; ++level) {
        add(BoardIcons::Lock(level), [level](cairo_t* cr, double s) { DrawLock(cr, s, level); });
        add(BoardIcons::Frozen(level), [level](cairo_t* cr, double s) { DrawFrozen(cr, s, level); });
        // Back tiles share this loop because, like locks and ice, they have two levels; blocks
        // have three and follow separately.
        for (bool golden : {false, true}) {
            add(BoardIcons::BackTile(level, golden),
                [level, golden](cairo_t* cr, double s) { DrawBackTile(cr, s, level, golden); });
        }
    }
    for (int level = 1; level <= 3; ++level) {
        add(BoardIcons::Block(level), [level](cairo_t* cr, double s) { DrawBlock(cr, s, level); });
    }
    add(BoardIcons::kWeb, DrawWeb);
    add(BoardIcons::kBombGlow, DrawBombGlow, BoardIcons::kMarkPixels);
    return icons;
}

// Clamping keeps the name within the registered ones: colour 9 gives the picture of 6, and -1 that
// of 0.
std::string WithColour(const char* stem, int colour) {
    return std::string(stem) + std::to_string(std::clamp(colour, 0, kColours));
}

} // namespace

const std::vector<BoardIcons::Icon>& BoardIcons::All() {
    // Built on the first call and kept for the rest of the program, so the returned reference
    // stays valid. C++ makes this initialisation happen once even with several threads.
    static const std::vector<Icon> icons = MakeIcons();
    return icons;
}

bool BoardIcons::DrawByName(cairo_t* cr, std::string_view name, double size) {
    // Gems are tried first because the icon list does not contain them. Names are stored by colour
    // from 1, so entry 0 is drawn as colour 1.
    for (std::size_t i = 0; i < kTileSpriteNames.size(); ++i) {
        if (name == kTileSpriteNames[i]) {
            ProceduralArt::DrawGem(cr, static_cast<int>(i) + 1, size);
            return true;
        }
    }
    for (const Icon& icon : All()) {
        if (icon.name == name) {
            // Confines the callback's changes of colour, line style and matrix to this icon.
            cairo_save(cr);
            icon.draw(cr, size);
            cairo_restore(cr);
            return true;
        }
    }
    // An unknown name draws nothing, and the caller learns it from the result.
    return false;
}

std::string BoardIcons::Gem(int colour) {
    // Unlike the clamping builders below, a colour out of range switches to the crackable picture.
    if (colour < 1 || colour > kColours) {
        return kCrackable;
    }
    return std::string(kTileSpriteNames[static_cast<std::size_t>(colour - 1)]);
}

std::string BoardIcons::BombSmall(int colour) {
    return WithColour("kind_bomb_small_", colour);
}

std::string BoardIcons::BombRow(int colour) {
    return WithColour("kind_bomb_row_", colour);
}

std::string BoardIcons::BombColumn(int colour) {
    return WithColour("kind_bomb_column_", colour);
}

std::string BoardIcons::BombRandom(int colour) {
    return WithColour("kind_bomb_random_", colour);
}

// Colour 2 in frame 0 gives "kind_ladybug_2_0". Colour and frame are clamped separately.
std::string BoardIcons::LadyBug(int colour, int frame) {
    return WithColour("kind_ladybug_", colour) + "_" + std::to_string(std::clamp(frame, 0, kWalkFrames - 1));
}

std::string BoardIcons::ColorDestroyer(int colour) {
    return WithColour("kind_destroyer_", colour);
}

std::string BoardIcons::ColorCube(int colour) {
    return WithColour("kind_cube_", colour);
}

std::string BoardIcons::Cake(int quarter) {
    return "kind_cake_" + std::to_string(std::clamp(quarter, 1, 4));
}

std::string BoardIcons::Mine(int stage) {
    return "kind_mine_" + std::to_string(std::clamp(stage, 0, 2));
}

std::string BoardIcons::TrafficLight(bool on) {
    return on ? "kind_light_on" : "kind_light_off";
}

// A count above kMaxCount shows the largest badge there is.
std::string BoardIcons::Count(int moves) {
    return "kind_count_" + std::to_string(std::clamp(moves, 0, kMaxCount));
}

std::string BoardIcons::Lock(int level) {
    // The lowest name is level 1, so level 0 yields the picture of one lock and not an empty name;
    // taking the lock off the board is up to the caller.
    return "board_lock_" + std::to_string(std::clamp(level, 1, 2));
}

std::string BoardIcons::Block(int level) {
    // BoardArt::BlockSprite builds the same names by itself, so a change here has to be made there
    // too.
    return "board_block_" + std::to_string(std::clamp(level, 1, 3));
}

std::string BoardIcons::Frozen(int level) {
    return "board_frozen_" + std::to_string(std::clamp(level, 1, 2));
}

std::string BoardIcons::BackTile(int hitsLeft, bool golden) {
    // One hit on a plain tile gives "board_backtile_1", the name that BoardArt::EnsureSprites
    // looks for to see whether its work is done.
    return std::string(golden ? "board_backtile_golden_" : "board_backtile_") +
           std::to_string(std::clamp(hitsLeft, 1, 2));
}

} // namespace km
