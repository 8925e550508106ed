#include "board/board_art.h"

#include "board/game_constants.h"
#include "engine/render/procedural_art.h"
#include "engine/render/sprite_atlas.h"

#include <cmath>
#include <vector>

namespace km {

namespace {

constexpr int kSize = ProceduralArt::kTileSpriteSize;
constexpr double kPi = 3.14159265358979323846;

enum class Shape { ROUNDED, CIRCLE, DIAMOND, STAR, RING, CROSS_H, CROSS_V, HEX, TRIANGLE, SQUARE_FRAME };

struct KindArt {
    int type;
    const char* name;
    double r, g, b;
    Shape shape;
};

const std::vector<KindArt>& KindArts() {
    static const std::vector<KindArt> arts = {
        {static_cast<int>(TILE_TYPE::BOMBSMALL), "board_bomb_small", 0.15, 0.15, 0.18, Shape::CIRCLE},
        {static_cast<int>(TILE_TYPE::BOMBHORIZONTAL), "board_bomb_h", 0.95, 0.95, 0.95, Shape::CROSS_H},
        {static_cast<int>(TILE_TYPE::BOMBVERTICAL), "board_bomb_v", 0.95, 0.95, 0.95, Shape::CROSS_V},
        {static_cast<int>(TILE_TYPE::BOMBRANDOM), "board_bomb_random", 0.9, 0.55, 0.9, Shape::STAR},
        {static_cast<int>(TILE_TYPE::BOMBCOLOR), "board_bomb_color", 0.3, 0.2, 0.35, Shape::STAR},
        {static_cast<int>(TILE_TYPE::BOMBCOLORLOCKED), "board_bomb_color_locked", 0.35, 0.3, 0.3,
         Shape::STAR},
        {static_cast<int>(TILE_TYPE::COIN), "board_coin", 1.0, 0.8, 0.15, Shape::RING},
        {static_cast<int>(TILE_TYPE::GENCOINJAR), "board_coin_jar", 0.8, 0.6, 0.3, Shape::ROUNDED},
        {static_cast<int>(TILE_TYPE::MINE), "board_mine", 0.4, 0.4, 0.45, Shape::HEX},
        {static_cast<int>(TILE_TYPE::SHIELD), "board_shield", 0.5, 0.7, 0.9, Shape::TRIANGLE},
        {static_cast<int>(TILE_TYPE::TRAFFICLIGHT), "board_traffic_light", 0.3, 0.8, 0.3,
         Shape::SQUARE_FRAME},
        {static_cast<int>(TILE_TYPE::BLOCKMOVABLE), "board_block_movable", 0.55, 0.45, 0.35, Shape::ROUNDED},
        {static_cast<int>(TILE_TYPE::COLORCUBE), "board_color_cube", 0.85, 0.85, 0.85, Shape::DIAMOND},
        {static_cast<int>(TILE_TYPE::SUPERRUNE), "board_super_rune", 0.6, 0.3, 0.9, Shape::HEX},
        {static_cast<int>(TILE_TYPE::BLOCKCAKE), "board_cake", 0.95, 0.75, 0.8, Shape::ROUNDED},
        {static_cast<int>(TILE_TYPE::ICEBOMB), "board_ice_bomb", 0.6, 0.9, 1.0, Shape::CIRCLE},
        {static_cast<int>(TILE_TYPE::LADYBUG), "board_ladybug", 0.9, 0.15, 0.15, Shape::CIRCLE},
        {static_cast<int>(TILE_TYPE::BOMBINACTIVE), "board_bomb_inactive", 0.45, 0.45, 0.45, Shape::CIRCLE},
        {static_cast<int>(TILE_TYPE::COLORDESTROYER), "board_color_destroyer", 0.2, 0.2, 0.2, Shape::DIAMOND},
        {static_cast<int>(TILE_TYPE::KEY), "board_key", 1.0, 0.85, 0.3, Shape::TRIANGLE},
    };
    return arts;
}

void DrawShape(cairo_t* cr, double w, Shape shape) {
    const double m = w * 0.12;
    switch (shape) {
    case Shape::ROUNDED:
        ProceduralArt::PathRoundedRect(cr, m, m, w - 2 * m, w - 2 * m, w * 0.15);
        break;
    case Shape::CIRCLE:
    case Shape::RING:
        cairo_arc(cr, w / 2, w / 2, w / 2 - m, 0, 2 * kPi);
        break;
    case Shape::DIAMOND:
        ProceduralArt::PathRegularPolygon(cr, w, 4, 0.0);
        break;
    case Shape::STAR:
        ProceduralArt::PathStar(cr, w, 5, 0.45);
        break;
    case Shape::HEX:
        ProceduralArt::PathRegularPolygon(cr, w, 6, 0.0);
        break;
    case Shape::TRIANGLE:
        ProceduralArt::PathRegularPolygon(cr, w, 3, -kPi / 2);
        break;
    case Shape::CROSS_H:
        ProceduralArt::PathRoundedRect(cr, m * 0.5, w * 0.4, w - m, w * 0.2, w * 0.08);
        break;
    case Shape::CROSS_V:
        ProceduralArt::PathRoundedRect(cr, w * 0.4, m * 0.5, w * 0.2, w - m, w * 0.08);
        break;
    case Shape::SQUARE_FRAME:
        ProceduralArt::PathRoundedRect(cr, m, m, w - 2 * m, w - 2 * m, w * 0.05);
        break;
    }
}

void FillAndOutline(cairo_t* cr, double r, double g, double b, double a, double line) {
    cairo_set_source_rgba(cr, r, g, b, a);
    cairo_fill_preserve(cr);
    cairo_set_source_rgba(cr, r * 0.5, g * 0.5, b * 0.5, 1.0);
    cairo_set_line_width(cr, line);
    cairo_stroke(cr);
}

void AddRect(SpriteAtlas& atlas, const char* name, double r, double g, double b, double a, double radius) {
    atlas.Add(name, kSize, kSize, [=](cairo_t* cr, double w, double h) {
        ProceduralArt::PathRoundedRect(cr, 2, 2, w - 4, h - 4, w * radius);
        cairo_set_source_rgba(cr, r, g, b, a);
        cairo_fill(cr);
    });
}

} // namespace

void BoardArt::EnsureSprites() {
    SpriteAtlas& atlas = SpriteAtlas::Instance();
    if (atlas.Contains(kBackTile1)) {
        return;
    }
    AddRect(atlas, kBackTile1, 0.35, 0.55, 0.85, 0.55, 0.12);
    AddRect(atlas, kBackTile2, 0.2, 0.35, 0.75, 0.8, 0.12);
    AddRect(atlas, kBackTileGolden1, 0.95, 0.8, 0.35, 0.6, 0.12);
    AddRect(atlas, kBackTileGolden2, 0.9, 0.65, 0.1, 0.85, 0.12);
    AddRect(atlas, kBackground0, 0.12, 0.12, 0.2, 0.85, 0.0);
    AddRect(atlas, kBackground1, 0.16, 0.16, 0.26, 0.85, 0.0);
    AddRect(atlas, kAffectArea, 1.0, 1.0, 1.0, 0.45, 0.1);
    atlas.Add(kBorder, kSize, kSize, [](cairo_t* cr, double w, double h) {
        cairo_rectangle(cr, 0, 0, w, h);
        cairo_set_source_rgba(cr, 0.85, 0.8, 0.65, 1.0);
        cairo_fill(cr);
    });
    atlas.Add(kTileShine, kSize, kSize, [](cairo_t* cr, double w, double h) {
        cairo_pattern_t* p = cairo_pattern_create_radial(w * 0.35, h * 0.35, 0, w * 0.35, h * 0.35, w * 0.5);
        cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, 0.9);
        cairo_pattern_add_color_stop_rgba(p, 1, 1, 1, 1, 0);
        cairo_set_source(cr, p);
        cairo_paint(cr);
        cairo_pattern_destroy(p);
    });
    atlas.Add(kCrackable, kSize, kSize, [](cairo_t* cr, double w, double h) {
        ProceduralArt::PathRoundedRect(cr, 8, 8, w - 16, h - 16, w * 0.1);
        FillAndOutline(cr, 0.6, 0.55, 0.5, 1.0, 4);
        cairo_move_to(cr, w * 0.3, h * 0.2);
        cairo_line_to(cr, w * 0.5, h * 0.5);
        cairo_line_to(cr, w * 0.4, h * 0.8);
        cairo_set_source_rgba(cr, 0.2, 0.2, 0.2, 1);
        cairo_set_line_width(cr, 4);
        cairo_stroke(cr);
    });
    for (int level = 1; level <= 2; ++level) {
        atlas.Add(level == 1 ? kLock1 : kLock2, kSize, kSize, [level](cairo_t* cr, double w, double h) {
            cairo_set_line_width(cr, level == 1 ? 6 : 10);
            cairo_arc(cr, w / 2, h * 0.45, w * 0.18, kPi, 2 * kPi);
            cairo_set_source_rgba(cr, 0.75, 0.75, 0.8, 1);
            cairo_stroke(cr);
            ProceduralArt::PathRoundedRect(cr, w * 0.28, h * 0.45, w * 0.44, h * 0.35, 6);
            FillAndOutline(cr, 0.75, 0.7, 0.3, 1.0, 3);
        });
        atlas.Add(level == 1 ? kFrozen1 : kFrozen2, kSize, kSize, [level](cairo_t* cr, double w, double h) {
            ProceduralArt::PathRoundedRect(cr, 4, 4, w - 8, h - 8, w * 0.12);
            FillAndOutline(cr, 0.7, 0.9, 1.0, level == 1 ? 0.35 : 0.6, 4);
        });
    }
    for (int level = 1; level <= 3; ++level) {
        atlas.Add(BlockSprite(level), kSize, kSize, [level](cairo_t* cr, double w, double h) {
            ProceduralArt::PathRoundedRect(cr, 3, 3, w - 6, h - 6, w * 0.08);
            const double shade = 0.65 - 0.12 * level;
            FillAndOutline(cr, shade, shade * 0.9, shade * 0.8, 1.0, 3 + 2 * level);
        });
    }
    atlas.Add(kWeb, kSize, kSize, [](cairo_t* cr, double w, double h) {
        cairo_set_source_rgba(cr, 0.95, 0.95, 0.95, 0.85);
        cairo_set_line_width(cr, 2.5);
        for (int i = 0; i < 8; ++i) {
            const double a = i * kPi / 4;
            cairo_move_to(cr, w / 2, h / 2);
            cairo_line_to(cr, w / 2 + std::cos(a) * w * 0.48, h / 2 + std::sin(a) * h * 0.48);
        }
        for (double r = 0.15; r < 0.5; r += 0.12) {
            cairo_new_sub_path(cr);
            cairo_arc(cr, w / 2, h / 2, w * r, 0, 2 * kPi);
        }
        cairo_stroke(cr);
    });
    static constexpr double kSetColours[5][3] = {
        {0.85, 0.8, 0.65}, {0.65, 0.8, 0.9}, {0.75, 0.9, 0.7}, {0.9, 0.7, 0.75}, {0.8, 0.75, 0.95}};
    for (int set = 0; set < 5; ++set) {
        for (int shape = 1; shape <= 14; ++shape) {
            for (int variant = 0;
                 variant <= ((set == 0 && (shape == 3 || shape == 5 || shape == 10 || shape == 12)) ? 2 : 0);
                 ++variant) {
                const double* c = kSetColours[set];
                atlas.Add(FloorSprite(set, shape, variant), 64, 64,
                          [c, shape, variant](cairo_t* cr, double w, double h) {
                              const bool tl = shape & 1, tr = shape & 2, bl = shape & 4, br = shape & 8;
                              const double t = w * 0.09;
                              const double cx = w / 2, cy = h / 2;
                              cairo_set_source_rgba(cr, c[0], c[1], c[2], 1.0);
                              // Half edges from the corner (sprite centre) between board and gap cells;
                              // cairo's y runs down, so "upper" cells are at small y.
                              if (tl != tr) {
                                  cairo_rectangle(cr, cx - t / 2, 0, t, cy + t / 2);
                              }
                              if (bl != br) {
                                  cairo_rectangle(cr, cx - t / 2, cy - t / 2, t, h - cy + t / 2);
                              }
                              if (tl != bl) {
                                  cairo_rectangle(cr, 0, cy - t / 2, cx + t / 2, t);
                              }
                              if (tr != br) {
                                  cairo_rectangle(cr, cx - t / 2, cy - t / 2, w - cx + t / 2, t);
                              }
                              cairo_fill(cr);
                              if (variant > 0) {
                                  // Variants of the straight pieces: a stud at the corner, plain or ringed.
                                  cairo_arc(cr, cx, cy, t * 0.9, 0, 2 * kPi);
                                  cairo_fill(cr);
                                  if (variant == 2) {
                                      cairo_set_source_rgba(cr, c[0] * 0.6, c[1] * 0.6, c[2] * 0.6, 1.0);
                                      cairo_arc(cr, cx, cy, t * 0.4, 0, 2 * kPi);
                                      cairo_fill(cr);
                                  }
                              }
                          });
            }
        }
    }
    for (const KindArt& art : KindArts()) {
        atlas.Add(art.name, kSize, kSize, [art](cairo_t* cr, double w, double) {
            DrawShape(cr, w, art.shape);
            FillAndOutline(cr, art.r, art.g, art.b, 1.0, 5);
            if (art.shape == Shape::RING) {
                cairo_arc(cr, w / 2, w / 2, w * 0.2, 0, 2 * kPi);
                FillAndOutline(cr, art.r * 0.8, art.g * 0.8, art.b * 0.5, 1.0, 4);
            }
        });
    }
}

std::string BoardArt::FloorSprite(int set, int shape, int variant) {
    std::string name = "board_floor_" + std::to_string(set + 1) + "_" + std::to_string(shape);
    if (variant > 0) {
        name += "_v" + std::to_string(variant);
    }
    return name;
}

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

std::string BoardArt::KindSprite(int tileType) {
    for (const KindArt& art : KindArts()) {
        if (art.type == tileType) {
            return art.name;
        }
    }
    return "";
}

} // namespace km
