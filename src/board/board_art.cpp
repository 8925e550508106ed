/*
 * Draws the backdrops, the flat cell pieces and the border pieces, and translates tile kinds into
 * sprite names. EnsureSprites puts these pictures and the whole BoardIcons list into the shared
 * atlas, and the naming methods build the strings that they are stored under, so a name and its
 * registration have to change together. The gems, "cell_back" and the ray in SheetEntries are used
 * by name but not added here. SheetEntries stacks the same names into sample cells and draws
 * nothing itself.
 */
#include "board/board_art.h"

#include "board/game_constants.h"
#include "effects/effect_art.h"
#include "engine/render/procedural_art.h"
#include "engine/render/sprite_atlas.h"

#include <cmath>
#include <vector>

namespace km {

namespace {

constexpr int kSize = ProceduralArt::kTileSpriteSize;
// Room backgrounds are soft washes: a small 9:16 picture stretched to the window is enough.
constexpr int kBackdropWidth = 180;
constexpr int kBackdropHeight = 320;
constexpr double kPi = 3.14159265358979323846;

// `radius` is a fraction of the width: 0.1 rounds each corner by a tenth of it, 0 leaves it
// square. The numbers are captured by copy, so the callback does not depend on this call's
// arguments staying alive.
void AddRect(SpriteAtlas& atlas, const char* name, double r, double g, double b, double a, double radius) {
    atlas.Add(name, kSize, kSize, [=](cairo_t* cr, double w, double h) {
        ProceduralArt::PathRoundedRect(cr, 2, 2, w - 4, h - 4, w * radius);
        cairo_set_source_rgba(cr, r, g, b, a);
        cairo_fill(cr);
    });
}

// A room background: a deep navy wash with soft lights and a faint diamond lattice. Picture 0
// is drawn in greys so a tint colours it; the others carry their own hues.
void DrawBackdrop(cairo_t* cr, double w, double h, int index) {
    struct Look {
        double top[3], bottom[3], light[3];
    };
    static constexpr Look kLooks[BoardArt::kBackdropCount] = {
        {{0.30, 0.30, 0.34}, {0.10, 0.10, 0.12}, {0.8, 0.8, 0.85}},
        {{0.10, 0.16, 0.34}, {0.03, 0.05, 0.14}, {0.45, 0.60, 1.0}},
        {{0.06, 0.22, 0.30}, {0.02, 0.06, 0.12}, {0.40, 0.95, 0.85}},
    };
    // The index is used unchecked, so it must lie in 0..kBackdropCount-1, as the loop in
    // EnsureSprites ensures. Raising kBackdropCount without a new row would still compile and give
    // an all-black look.
    const Look& look = kLooks[index];
    cairo_pattern_t* wash = cairo_pattern_create_linear(0, 0, 0, h);
    cairo_pattern_add_color_stop_rgb(wash, 0, look.top[0], look.top[1], look.top[2]);
    cairo_pattern_add_color_stop_rgb(wash, 1, look.bottom[0], look.bottom[1], look.bottom[2]);
    cairo_set_source(cr, wash);
    cairo_paint(cr);
    // Cairo holds its own reference to the source, so dropping ours straight after use frees
    // nothing too early and leaks nothing.
    cairo_pattern_destroy(wash);
    // Lattice.
    cairo_set_source_rgba(cr, look.light[0], look.light[1], look.light[2], 0.06);
    cairo_set_line_width(cr, 1.0);
    const double step = w / 6;
    // The lines slant at 45 degrees and shift sideways by h on the way down, so starts must reach
    // h beyond both sides to cover the lower corners. At 180 x 320 the step is 30 and x runs from
    // -320 to below 500.
    for (double x = -h; x < w + h; x += step) {
        cairo_move_to(cr, x, 0);
        cairo_line_to(cr, x + h, h);
        cairo_move_to(cr, x, 0);
        cairo_line_to(cr, x - h, h);
    }
    // One stroke for the whole lattice keeps the crossings at alpha 0.06; stroking line by line
    // would brighten them.
    cairo_stroke(cr);
    // Soft lights, placed by a fixed pattern so every start draws the same picture.
    static constexpr double kLights[][3] = {{0.15, 0.12, 0.22}, {0.85, 0.25, 0.3}, {0.30, 0.80, 0.26},
                                            {0.78, 0.88, 0.18}, {0.55, 0.50, 0.4}, {0.05, 0.55, 0.12}};
    for (const auto& l : kLights) {
        const double cx = l[0] * w;
        const double cy = l[1] * h;
        // The radius scales with the width alone, so the light stays round in the tall picture:
        // 0.22 of 180 is 39.6. Its alpha reaches 0 at that radius, which hides the circle's edge.
        const double r = l[2] * w;
        cairo_pattern_t* p = cairo_pattern_create_radial(cx, cy, 0, cx, cy, r);
        cairo_pattern_add_color_stop_rgba(p, 0, look.light[0], look.light[1], look.light[2], 0.16);
        cairo_pattern_add_color_stop_rgba(p, 1, look.light[0], look.light[1], look.light[2], 0);
        cairo_set_source(cr, p);
        cairo_arc(cr, cx, cy, r, 0, 2 * kPi);
        cairo_fill(cr);
        cairo_pattern_destroy(p);
    }
}

// One border piece at a grid corner (the sprite's centre): half edges from the corner towards
// each side where a board cell meets a gap. A dark rim, a warm band, a light line on it.
void DrawFrame(cairo_t* cr, double w, double h, const double* c, int shape, int variant) {
    // Each bit marks one of the four cells around the corner as part of the board.
    const bool tl = shape & 1, tr = shape & 2, bl = shape & 4, br = shape & 8;
    const double t = w * 0.13;
    const double cx = w / 2, cy = h / 2;
    // cairo's y runs down, so "upper" cells are at small y.
    auto path = [&] {
        cairo_new_path(cr);
        // A half edge is drawn where the two cells beside it differ. Shape 3 has both upper cells,
        // so the vertical tests fail and both horizontal ones pass: a straight edge. Shape 1 gives
        // the upper and left halves, a bend.
        if (tl != tr) {
            cairo_move_to(cr, cx, cy);
            cairo_line_to(cr, cx, -t);
        }
        if (bl != br) {
            cairo_move_to(cr, cx, cy);
            cairo_line_to(cr, cx, h + t);
        }
        if (tl != bl) {
            cairo_move_to(cr, cx, cy);
            cairo_line_to(cr, -t, cy);
        }
        if (tr != br) {
            cairo_move_to(cr, cx, cy);
            cairo_line_to(cr, w + t, cy);
        }
    };
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    // cairo_stroke consumes the path, so it is rebuilt before each pass. The passes go from wide
    // to narrow, which leaves the wider dark line showing as a rim of t / 4 on both sides.
    path();
    cairo_set_source_rgba(cr, c[0] * 0.35, c[1] * 0.3, c[2] * 0.25, 1.0);
    // The widest line has round ends of radius 0.75 t, and the path overshoots the sprite by t, so
    // the rounding falls outside and the edge is cut at full width.
    cairo_set_line_width(cr, t * 1.5);
    cairo_stroke(cr);
    path();
    cairo_set_source_rgba(cr, c[0], c[1], c[2], 1.0);
    cairo_set_line_width(cr, t);
    cairo_stroke(cr);
    path();
    cairo_set_source_rgba(cr, 1.0, 0.96, 0.85, 0.55);
    cairo_set_line_width(cr, t * 0.25);
    cairo_stroke(cr);
    if (variant > 0) {
        // Variants of the straight pieces: a stud at the corner, plain or ringed.
        cairo_arc(cr, cx, cy, t * 0.95, 0, 2 * kPi);
        cairo_set_source_rgba(cr, c[0] * 0.35, c[1] * 0.3, c[2] * 0.25, 1.0);
        cairo_fill(cr);
        cairo_arc(cr, cx, cy, t * 0.75, 0, 2 * kPi);
        cairo_set_source_rgba(cr, c[0], c[1], c[2], 1.0);
        cairo_fill(cr);
        if (variant == 2) {
            cairo_set_source_rgba(cr, c[0] * 0.6, c[1] * 0.6, c[2] * 0.6, 1.0);
            cairo_arc(cr, cx, cy, t * 0.35, 0, 2 * kPi);
            cairo_fill(cr);
        }
    }
}

} // namespace

void BoardArt::EnsureSprites() {
    SpriteAtlas& atlas = SpriteAtlas::Instance();
    // This name comes from the icon list, where BoardIcons::BackTile(1, false) builds it. If that
    // icon were dropped or renamed, the test would no longer recognise an atlas filled by this
    // method.
    if (atlas.Contains(kBackTile1)) {
        return;
    }
    // Icons are square, so the callback passes on the width and ignores the height.
    for (const BoardIcons::Icon& icon : BoardIcons::All()) {
        atlas.Add(icon.name, icon.pixels, icon.pixels,
                  [draw = icon.draw](cairo_t* cr, double w, double) { draw(cr, w); });
    }
    for (int i = 0; i < kBackdropCount; ++i) {
        atlas.Add(Backdrop(i), kBackdropWidth, kBackdropHeight,
                  [i](cairo_t* cr, double w, double h) { DrawBackdrop(cr, w, h, i); });
    }
    AddRect(atlas, kBackground0, 0.09, 0.11, 0.22, 0.92, 0.0);
    AddRect(atlas, kBackground1, 0.12, 0.14, 0.27, 0.92, 0.0);
    AddRect(atlas, kAffectArea, 1.0, 1.0, 1.0, 0.45, 0.1);
    atlas.Add(kBorder, kSize, kSize, [](cairo_t* cr, double w, double h) {
        cairo_rectangle(cr, 0, 0, w, h);
        cairo_set_source_rgba(cr, 0.85, 0.8, 0.65, 1.0);
        cairo_fill(cr);
    });
    atlas.Add(kTileShine, kSize, kSize, [](cairo_t* cr, double w, double h) {
        // The fade ends at half the width, and the clear outer stop continues beyond it, so
        // painting the full sprite leaves no visible edge.
        cairo_pattern_t* p = cairo_pattern_create_radial(w * 0.35, h * 0.35, 0, w * 0.35, h * 0.35, w * 0.5);
        cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, 0.9);
        cairo_pattern_add_color_stop_rgba(p, 1, 1, 1, 1, 0);
        cairo_set_source(cr, p);
        cairo_paint(cr);
        cairo_pattern_destroy(p);
    });
    // The frame's picture sets: warm metals, one per run of stages.
    static constexpr double kSetColours[5][3] = {
        {0.93, 0.76, 0.45}, {0.86, 0.58, 0.38}, {0.80, 0.66, 0.42}, {0.95, 0.68, 0.55}, {0.90, 0.82, 0.60}};
    for (int set = 0; set < 5; ++set) {
        // Shapes 0 and 15 are left out: four equal cells have no edge between them.
        for (int shape = 1; shape <= 14; ++shape) {
            // Shapes 3, 5, 10 and 12 are the straight edges. The first set has two extra variants
            // of each, so the loops add 5 * 14 + 4 * 2 = 78 pieces.
            for (int variant = 0;
                 variant <= ((set == 0 && (shape == 3 || shape == 5 || shape == 10 || shape == 12)) ? 2 : 0);
                 ++variant) {
                // The callback keeps this pointer, which works because the colour table is static
                // and outlives the call.
                const double* c = kSetColours[set];
                atlas.Add(FloorSprite(set, shape, variant), 64, 64,
                          [c, shape, variant](cairo_t* cr, double w, double h) {
                              DrawFrame(cr, w, h, c, shape, variant);
                          });
            }
        }
    }
}

// The set is counted from 0 but named from 1: (0, 3, 2) gives "board_floor_1_3_v2". Nothing is
// clamped, so a combination that EnsureSprites did not add yields a name without a picture.
std::string BoardArt::FloorSprite(int set, int shape, int variant) {
    std::string name = "board_floor_" + std::to_string(set + 1) + "_" + std::to_string(shape);
    if (variant > 0) {
        name += "_v" + std::to_string(variant);
    }
    return name;
}

// Clamps to the levels that have a picture: 0 gives "board_block_1", 5 gives "board_block_3".
std::string BoardArt::BlockSprite(int level) {
    return "board_block_" + std::to_string(level < 1 ? 1 : (level > 3 ? 3 : level));
}

std::string BoardArt::NormalTileSprite(int subType) {
    if (subType >= 1 && subType <= GameConstants::kMaxTileSubType) {
        return std::string(kTileSpriteNames[static_cast<std::size_t>(subType - 1)]);
    }
    if (subType == GameConstants::kBlockCrackableSubType) {
        return kCrackable;
    }
    return "cell_back";
}

// Colour 0 selects the colourless picture of a coloured kind, such as "kind_bomb_small_0".
std::string BoardArt::KindSprite(int tileType) {
    return TileSprite(tileType, 0);
}

std::string BoardArt::TileSprite(int tileType, int subType) {
    // A number outside the listed kinds falls through to the default and gives an empty name.
    switch (static_cast<TILE_TYPE>(tileType)) {
    case TILE_TYPE::NORMAL:
        return NormalTileSprite(subType);
    case TILE_TYPE::BOMBSMALL:
        return BoardIcons::BombSmall(subType);
    case TILE_TYPE::BOMBHORIZONTAL:
        return BoardIcons::BombRow(subType);
    case TILE_TYPE::BOMBVERTICAL:
        return BoardIcons::BombColumn(subType);
    case TILE_TYPE::BOMBRANDOM:
        return BoardIcons::BombRandom(subType);
    case TILE_TYPE::BOMBCOLOR:
        return BoardIcons::kBombColor;
    case TILE_TYPE::BOMBCOLORLOCKED:
        return BoardIcons::kBombColorLocked;
    case TILE_TYPE::COIN:
        return BoardIcons::kCoin;
    case TILE_TYPE::GENCOINJAR:
        return BoardIcons::kCoinJar;
    case TILE_TYPE::MINE:
        return BoardIcons::Mine(0);
    case TILE_TYPE::SHIELD:
        return BoardIcons::kShield;
    case TILE_TYPE::TRAFFICLIGHT:
        return BoardIcons::TrafficLight(false);
    case TILE_TYPE::BLOCKMOVABLE:
        return BoardIcons::kBlockMovable;
    case TILE_TYPE::COLORCUBE:
        return BoardIcons::ColorCube(subType);
    case TILE_TYPE::SUPERRUNE:
        return BoardIcons::kSuperRune;
    case TILE_TYPE::BLOCKCAKE:
        return BoardIcons::Cake(1);
    case TILE_TYPE::ICEBOMB:
        return BoardIcons::kIceBomb;
    case TILE_TYPE::LADYBUG:
        return BoardIcons::LadyBug(subType, 0);
    case TILE_TYPE::BOMBINACTIVE:
        return BoardIcons::kBombInactive;
    case TILE_TYPE::COLORDESTROYER:
        return BoardIcons::ColorDestroyer(subType);
    case TILE_TYPE::KEY:
        return BoardIcons::kKey;
    default:
        return "";
    }
}

std::vector<BoardArt::SheetEntry> BoardArt::SheetEntries() {
    using L = SheetLayer;
    // Indexed by colour - 1, so it needs at least kMaxTileSubType entries.
    const char* colourNames[] = {"white", "red", "yellow", "blue", "green", "purple"};
    std::vector<SheetEntry> e;
    for (int c = 1; c <= GameConstants::kMaxTileSubType; ++c) {
        e.push_back({std::string("gem ") + colourNames[c - 1], {L{BoardIcons::Gem(c)}}});
    }
    e.push_back({"crackable gem", {L{kCrackable}}});
    // Listed first in its entries so that it lies behind the bomb.
    const L glow{BoardIcons::kBombGlow, 0, 0, 1.25f, 0, 0.35f};
    e.push_back({"small bomb", {glow, L{BoardIcons::BombSmall(2)}}});
    e.push_back({"row bomb", {glow, L{BoardIcons::BombRow(4)}}});
    e.push_back({"column bomb", {glow, L{BoardIcons::BombColumn(5)}}});
    e.push_back({"random bomb", {glow, L{BoardIcons::BombRandom(3)}}});
    e.push_back({"colour bomb", {glow, L{BoardIcons::kBombColor}}});
    // Both chains are on at first; the next entry keeps kChain2, the one with the padlock.
    e.push_back({"locked colour bomb",
                 {L{BoardIcons::kBombColorLocked}, L{BoardIcons::kChain2, 0, 0, 0.95f},
                  L{BoardIcons::kChain1, 0, 0, 0.95f}}});
    e.push_back({"locked, one hit", {L{BoardIcons::kBombColorLocked}, L{BoardIcons::kChain2, 0, 0, 0.95f}}});
    e.push_back({"inactive bomb", {L{BoardIcons::kBombInactive}}});
    e.push_back({"coin", {L{BoardIcons::kCoin}}});
    e.push_back({"coin jar", {L{BoardIcons::kCoinJar}}});
    e.push_back({"key",
                 {L{EffectArt::kRay, 0, 0, 1.3f, 0, 0.3f}, L{BoardIcons::kKeyGlow, 0, 0, 1.2f, 0, 0.8f},
                  L{BoardIcons::kKey}}});
    // Offsets have y running up, unlike cairo: quarters 3 and 4 are the upper ones at +0.25. The
    // emitter picture points right, so turns of 90, 180 and 270 degrees aim it up, left and down.
    e.push_back({"cake (2 x 2)",
                 {L{BoardIcons::Cake(3), -0.25f, 0.25f, 0.5f}, L{BoardIcons::Cake(4), 0.25f, 0.25f, 0.5f},
                  L{BoardIcons::Cake(1), -0.25f, -0.25f, 0.5f}, L{BoardIcons::Cake(2), 0.25f, -0.25f, 0.5f},
                  L{BoardIcons::kCakeLaserOn, -0.25f, 0.43f, 0.17f, 90},
                  L{BoardIcons::kCakeLaserOn, -0.43f, 0.25f, 0.17f, 180},
                  L{BoardIcons::kCakeLaserOff, 0.25f, 0.43f, 0.17f, 90},
                  L{BoardIcons::kCakeLaserOn, 0.43f, 0.25f, 0.17f, 0},
                  L{BoardIcons::kCakeLaserOn, -0.25f, -0.43f, 0.17f, 270},
                  L{BoardIcons::kCakeLaserOff, -0.43f, -0.25f, 0.17f, 180},
                  L{BoardIcons::kCakeLaserOff, 0.25f, -0.43f, 0.17f, 270},
                  L{BoardIcons::kCakeLaserOff, 0.43f, -0.25f, 0.17f, 0}}});
    e.push_back({"movable block", {L{BoardIcons::kBlockMovable}}});
    e.push_back({"rune stone", {L{BoardIcons::kSuperRune}}});
    e.push_back({"shield", {L{BoardIcons::kShield}}});
    for (int stage = 0; stage <= 2; ++stage) {
        e.push_back({"mine, stage " + std::to_string(stage + 1), {L{BoardIcons::Mine(stage)}}});
    }
    e.push_back({"traffic light", {L{BoardIcons::TrafficLight(false)}}});
    e.push_back({"traffic light, lit", {L{BoardIcons::TrafficLight(true)}}});
    {
        SheetEntry cube{"colour cube", {L{BoardIcons::ColorCube(2)}}};
        // The gems sit in a row at fixed places, from -0.35 for colour 1 to 0.35 for colour 6.
        // Colour 4 is skipped and leaves a gap, showing a face already cleared.
        for (int c = 1; c <= GameConstants::kMaxTileSubType; ++c) {
            if (c != 4) {
                cube.layers.push_back(
                    L{BoardIcons::Gem(c), (static_cast<float>(c) - 3.5f) * 0.14f, -0.4f, 0.17f});
            }
        }
        e.push_back(cube);
    }
    e.push_back({"cube, cleared face", {L{BoardIcons::ColorCube(0)}}});
    e.push_back({"colour destroyer", {L{BoardIcons::ColorDestroyer(6)}}});
    e.push_back(
        {"ice bomb, 9 moves", {L{BoardIcons::kIceBomb}, L{BoardIcons::Count(9), 0.3f, -0.3f, 0.42f}}});
    e.push_back(
        {"ice bomb, 2 moves", {L{BoardIcons::kIceBomb}, L{BoardIcons::Count(2), 0.3f, -0.3f, 0.42f}}});
    e.push_back({"ladybug, going up", {L{BoardIcons::LadyBug(2, 0)}}});
    // The bug is drawn with its head up; 270 degrees anticlockwise turns it to the right.
    e.push_back({"ladybug, going right", {L{BoardIcons::LadyBug(5, 1), 0, 0, 0.9f, 270}}});
    for (int level = 1; level <= 2; ++level) {
        e.push_back({"lock " + std::to_string(level),
                     {L{BoardIcons::Gem(1)}, L{BoardIcons::Lock(level), 0, 0, 0.95f}}});
    }
    for (int level = 1; level <= 3; ++level) {
        e.push_back({"block " + std::to_string(level), {L{BoardIcons::Block(level), 0, 0, 0.95f}}});
    }
    e.push_back({"web", {L{BoardIcons::Gem(4)}, L{BoardIcons::kWeb, 0, 0, 0.95f}}});
    for (int level = 1; level <= 2; ++level) {
        e.push_back({"ice " + std::to_string(level),
                     {L{BoardIcons::Gem(5)}, L{BoardIcons::Frozen(level), 0, 0, 0.95f}}});
    }
    for (bool golden : {false, true}) {
        for (int hits = 2; hits >= 1; --hits) {
            e.push_back({std::string(golden ? "golden back tile, " : "back tile, ") + std::to_string(hits) +
                             (hits == 1 ? " hit" : " hits"),
                         {L{BoardIcons::BackTile(hits, golden), 0, 0, 1.0f}}});
        }
    }
    return e;
}

// An index out of range falls back to the default: 7 gives "board_room_backdrop_1".
std::string BoardArt::Backdrop(int index) {
    return "board_room_backdrop_" +
           std::to_string(index < 0 || index >= kBackdropCount ? kDefaultBackdrop : index);
}

} // namespace km
