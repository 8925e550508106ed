#include "levels/tools/level_preview.h"

#include "board/game_constants.h"
#include "levels/game_layout.h"

#include <cairo.h>

#include <cmath>
#include <map>
#include <memory>
#include <vector>

namespace km {

namespace {

constexpr double kCell = 48;
constexpr double kMargin = 16;
constexpr double kTitle = 36;
constexpr double kLegendWidth = 260;
constexpr double kLegendRow = 30;
constexpr double kPi = 3.14159265358979323846;

using L = TILED_LAYOUT;

struct Rgb {
    double r, g, b;
};

// Colours of the tile colours 1..6 (white, red, yellow, blue, green, purple).
constexpr Rgb kTileColours[6] = {{0.95, 0.95, 0.95}, {0.86, 0.20, 0.20}, {0.97, 0.82, 0.15},
                                 {0.20, 0.45, 0.90}, {0.25, 0.75, 0.30}, {0.62, 0.30, 0.80}};

void SetRgb(cairo_t* cr, Rgb c, double alpha = 1) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

void FillStroke(cairo_t* cr, Rgb fill, Rgb line = {0.1, 0.1, 0.1}, double width = 1.5) {
    SetRgb(cr, fill);
    cairo_fill_preserve(cr);
    SetRgb(cr, line);
    cairo_set_line_width(cr, width);
    cairo_stroke(cr);
}

void Polygon(cairo_t* cr, double cx, double cy, double radius, int sides, double startAngle) {
    for (int i = 0; i < sides; ++i) {
        const double a = startAngle + 2 * kPi * i / sides;
        const double x = cx + radius * std::cos(a);
        const double y = cy + radius * std::sin(a);
        i == 0 ? cairo_move_to(cr, x, y) : cairo_line_to(cr, x, y);
    }
    cairo_close_path(cr);
}

void Star(cairo_t* cr, double cx, double cy, double outer, double inner, int points) {
    for (int i = 0; i < points * 2; ++i) {
        const double a = -kPi / 2 + kPi * i / points;
        const double r = i % 2 == 0 ? outer : inner;
        i == 0 ? cairo_move_to(cr, cx + r * std::cos(a), cy + r * std::sin(a))
               : cairo_line_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
    }
    cairo_close_path(cr);
}

void Text(cairo_t* cr, double x, double y, const std::string& text, double size, Rgb colour,
          bool bold = false) {
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
    SetRgb(cr, colour);
    cairo_move_to(cr, x, y);
    cairo_show_text(cr, text.c_str());
}

void CentredText(cairo_t* cr, double cx, double cy, const std::string& text, double size, Rgb colour) {
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t ext;
    cairo_text_extents(cr, text.c_str(), &ext);
    SetRgb(cr, colour);
    cairo_move_to(cr, cx - ext.width / 2 - ext.x_bearing, cy - ext.height / 2 - ext.y_bearing);
    cairo_show_text(cr, text.c_str());
}

void Floor(cairo_t* cr, double x, double y, Rgb colour, int strength) {
    cairo_rectangle(cr, x + 1, y + 1, kCell - 2, kCell - 2);
    SetRgb(cr, colour);
    cairo_fill(cr);
    // Strength shows as nested frames.
    for (int s = 0; s < strength; ++s) {
        const double inset = 4 + 5 * s;
        cairo_rectangle(cr, x + inset, y + inset, kCell - 2 * inset, kCell - 2 * inset);
        SetRgb(cr, {0.15, 0.2, 0.35}, 0.6);
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
    }
}

void Arrow(cairo_t* cr, double cx, double cy, double dx, double dy, Rgb colour) {
    const double len = kCell * 0.32;
    cairo_move_to(cr, cx - dx * len, cy - dy * len);
    cairo_line_to(cr, cx + dx * len, cy + dy * len);
    SetRgb(cr, colour);
    cairo_set_line_width(cr, 4);
    cairo_stroke(cr);
    const double hx = cx + dx * len;
    const double hy = cy + dy * len;
    cairo_move_to(cr, hx + dx * 6, hy + dy * 6);
    cairo_line_to(cr, hx - dx * 6 - dy * 8, hy - dy * 6 + dx * 8);
    cairo_line_to(cr, hx - dx * 6 + dy * 8, hy - dy * 6 - dx * 8);
    cairo_close_path(cr);
    cairo_fill(cr);
}

void Bomb(cairo_t* cr, double cx, double cy, double r, Rgb body) {
    cairo_arc(cr, cx, cy + 2, r, 0, 2 * kPi);
    FillStroke(cr, body);
    cairo_move_to(cr, cx + r * 0.6, cy - r * 0.6);
    cairo_line_to(cr, cx + r * 0.95, cy - r * 1.05);
    SetRgb(cr, {0.4, 0.3, 0.2});
    cairo_set_line_width(cr, 2.5);
    cairo_stroke(cr);
    Star(cr, cx + r, cy - r * 1.15, 5, 2, 5);
    SetRgb(cr, {1.0, 0.55, 0.1});
    cairo_fill(cr);
}

void Rainbow(cairo_t* cr, double cx, double cy, double r) {
    for (int i = 0; i < 6; ++i) {
        cairo_move_to(cr, cx, cy);
        cairo_arc(cr, cx, cy, r, 2 * kPi * i / 6, 2 * kPi * (i + 1) / 6);
        cairo_close_path(cr);
        SetRgb(cr, kTileColours[i]);
        cairo_fill(cr);
    }
    cairo_arc(cr, cx, cy, r, 0, 2 * kPi);
    SetRgb(cr, {0.1, 0.1, 0.1});
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
}

// One code's glyph in the cell whose top-left corner is (x, y).
void DrawGlyph(cairo_t* cr, int code, double x, double y) {
    const double cx = x + kCell / 2;
    const double cy = y + kCell / 2;
    const double r = kCell * 0.3;
    switch (code) {
    case 11:
        Floor(cr, x, y, {0.80, 0.82, 0.86}, 0);
        break;
    case 12:
    case 13:
        Floor(cr, x, y, code == 12 ? Rgb{0.62, 0.76, 0.92} : Rgb{0.42, 0.58, 0.85}, code - 11);
        break;
    case 14:
    case 15:
        Floor(cr, x, y, code == 14 ? Rgb{0.98, 0.86, 0.45} : Rgb{0.90, 0.70, 0.20}, code - 13);
        break;
    case 21: // white: circle
        cairo_arc(cr, cx, cy, r, 0, 2 * kPi);
        FillStroke(cr, kTileColours[0]);
        break;
    case 22: // red: square
        cairo_rectangle(cr, cx - r * 0.85, cy - r * 0.85, r * 1.7, r * 1.7);
        FillStroke(cr, kTileColours[1]);
        break;
    case 23: // yellow: triangle
        Polygon(cr, cx, cy + 2, r * 1.1, 3, -kPi / 2);
        FillStroke(cr, kTileColours[2]);
        break;
    case 24: // blue: diamond
        Polygon(cr, cx, cy, r * 1.05, 4, -kPi / 2);
        FillStroke(cr, kTileColours[3]);
        break;
    case 25: // green: hexagon
        Polygon(cr, cx, cy, r, 6, 0);
        FillStroke(cr, kTileColours[4]);
        break;
    case 26: // purple: star
        Star(cr, cx, cy, r * 1.1, r * 0.5, 5);
        FillStroke(cr, kTileColours[5]);
        break;
    case 27: // coin
        cairo_arc(cr, cx, cy, r * 0.9, 0, 2 * kPi);
        FillStroke(cr, {1.0, 0.80, 0.10}, {0.55, 0.40, 0.0}, 2);
        CentredText(cr, cx, cy, "$", 14, {0.55, 0.40, 0.0});
        break;
    case 28: // coin jar
        cairo_rectangle(cr, cx - r * 0.8, cy - r * 0.5, r * 1.6, r * 1.4);
        FillStroke(cr, {0.55, 0.35, 0.20});
        cairo_rectangle(cr, cx - r * 0.5, cy - r * 0.85, r, r * 0.35);
        FillStroke(cr, {0.40, 0.25, 0.15});
        cairo_arc(cr, cx, cy + r * 0.2, r * 0.35, 0, 2 * kPi);
        FillStroke(cr, {1.0, 0.80, 0.10});
        break;
    case 29: // cake: one quarter of a 2 x 2 cake
        cairo_rectangle(cr, x + 3, y + 3, kCell - 6, kCell - 6);
        FillStroke(cr, {0.98, 0.70, 0.80}, {0.6, 0.3, 0.4});
        for (int i = 0; i < 3; ++i) {
            cairo_arc(cr, x + 12 + i * 12, y + 16, 3, 0, 2 * kPi);
            SetRgb(cr, {0.85, 0.15, 0.35});
            cairo_fill(cr);
        }
        cairo_move_to(cr, x + 6, y + 30);
        cairo_line_to(cr, x + kCell - 6, y + 30);
        SetRgb(cr, {1, 1, 1});
        cairo_set_line_width(cr, 3);
        cairo_stroke(cr);
        break;
    case 30: // ladybug
        cairo_arc(cr, cx, cy + 2, r, 0, 2 * kPi);
        FillStroke(cr, {0.85, 0.10, 0.10});
        cairo_arc(cr, cx, cy - r + 1, r * 0.45, 0, 2 * kPi);
        FillStroke(cr, {0.1, 0.1, 0.1});
        cairo_move_to(cr, cx, cy - r * 0.5);
        cairo_line_to(cr, cx, cy + r + 2);
        SetRgb(cr, {0.1, 0.1, 0.1});
        cairo_set_line_width(cr, 1.5);
        cairo_stroke(cr);
        for (const double dx : {-0.5, 0.5}) {
            cairo_arc(cr, cx + dx * r, cy + 4, 3, 0, 2 * kPi);
            cairo_fill(cr);
        }
        break;
    case 31:
    case 32:
    case 33: { // block: bricks, one row per strength
        const int strength = code - 30;
        cairo_rectangle(cr, x + 3, y + 3, kCell - 6, kCell - 6);
        FillStroke(cr, {0.55, 0.52, 0.50}, {0.2, 0.2, 0.2}, 2);
        for (int s = 0; s < strength; ++s) {
            const double by = y + 10 + s * 11;
            cairo_rectangle(cr, x + 9, by, kCell - 18, 7);
            SetRgb(cr, {0.78, 0.45, 0.30});
            cairo_fill(cr);
        }
        break;
    }
    case 34:
    case 35: { // lock: padlock, one shackle per strength
        SetRgb(cr, {0.25, 0.25, 0.30});
        cairo_set_line_width(cr, 3);
        for (int s = 0; s < code - 33; ++s) {
            cairo_arc(cr, cx, cy - 4, 8 + s * 5, kPi, 2 * kPi);
            cairo_stroke(cr);
        }
        cairo_rectangle(cr, cx - 11, cy - 4, 22, 16);
        FillStroke(cr, {0.95, 0.75, 0.25}, {0.25, 0.25, 0.30}, 2);
        break;
    }
    case 36: // traffic light
        cairo_rectangle(cr, cx - 8, y + 4, 16, kCell - 8);
        FillStroke(cr, {0.15, 0.15, 0.15});
        for (int i = 0; i < 3; ++i) {
            const Rgb lamp = i == 0 ? Rgb{0.9, 0.1, 0.1} : (i == 1 ? Rgb{1, 0.8, 0.1} : Rgb{0.2, 0.8, 0.2});
            cairo_arc(cr, cx, y + 11 + i * 13, 4.5, 0, 2 * kPi);
            SetRgb(cr, lamp);
            cairo_fill(cr);
        }
        break;
    case 37: // movable block: crate
        cairo_rectangle(cr, x + 5, y + 5, kCell - 10, kCell - 10);
        FillStroke(cr, {0.70, 0.50, 0.25}, {0.35, 0.2, 0.1}, 2);
        cairo_move_to(cr, x + 5, y + 5);
        cairo_line_to(cr, x + kCell - 5, y + kCell - 5);
        cairo_move_to(cr, x + kCell - 5, y + 5);
        cairo_line_to(cr, x + 5, y + kCell - 5);
        cairo_stroke(cr);
        break;
    case 38: // ice bomb: snowflake
        cairo_arc(cr, cx, cy, r, 0, 2 * kPi);
        FillStroke(cr, {0.75, 0.92, 1.0}, {0.2, 0.4, 0.7});
        SetRgb(cr, {0.2, 0.4, 0.7});
        cairo_set_line_width(cr, 2);
        for (int i = 0; i < 3; ++i) {
            const double a = kPi * i / 3;
            cairo_move_to(cr, cx - std::cos(a) * r * 0.8, cy - std::sin(a) * r * 0.8);
            cairo_line_to(cr, cx + std::cos(a) * r * 0.8, cy + std::sin(a) * r * 0.8);
        }
        cairo_stroke(cr);
        break;
    case 39:
    case 40: // frozen: ice sheet with cracks per strength
        cairo_rectangle(cr, x + 2, y + 2, kCell - 4, kCell - 4);
        SetRgb(cr, {0.65, 0.88, 1.0}, 0.55);
        cairo_fill_preserve(cr);
        SetRgb(cr, {0.3, 0.6, 0.9});
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
        for (int s = 0; s < code - 38; ++s) {
            cairo_move_to(cr, x + 6 + s * 6, y + 6);
            cairo_line_to(cr, x + 14 + s * 6, y + 18);
            cairo_line_to(cr, x + 10 + s * 6, y + 26);
        }
        cairo_stroke(cr);
        break;
    case 41: // inactive bomb: grey, no spark
        cairo_arc(cr, cx, cy + 2, r, 0, 2 * kPi);
        FillStroke(cr, {0.45, 0.45, 0.48});
        CentredText(cr, cx, cy + 2, "z", 13, {0.9, 0.9, 0.9});
        break;
    case 42:
        Bomb(cr, cx, cy, r * 0.9, {0.15, 0.15, 0.18});
        break;
    case 43:
    case 44:
        Bomb(cr, cx, cy, r * 0.9, {0.15, 0.15, 0.18});
        if (code == 43) {
            Arrow(cr, cx, cy + 2, 1, 0, {1, 1, 1});
        } else {
            Arrow(cr, cx, cy + 2, 0, -1, {1, 1, 1});
        }
        break;
    case 45:
        Bomb(cr, cx, cy, r * 0.9, {0.15, 0.15, 0.18});
        CentredText(cr, cx, cy + 2, "?", 14, {1, 1, 1});
        break;
    case 46:
        Rainbow(cr, cx, cy, r);
        break;
    case 47: // colour destroyer: spiked ring
        Star(cr, cx, cy, r * 1.15, r * 0.75, 10);
        FillStroke(cr, {0.30, 0.30, 0.35});
        cairo_arc(cr, cx, cy, r * 0.45, 0, 2 * kPi);
        SetRgb(cr, {0.85, 0.85, 0.9});
        cairo_fill(cr);
        break;
    case 49: // web
        SetRgb(cr, {0.95, 0.95, 0.95}, 0.9);
        cairo_set_line_width(cr, 1.5);
        for (int i = 0; i < 4; ++i) {
            const double a = kPi * i / 4;
            cairo_move_to(cr, cx - std::cos(a) * kCell * 0.45, cy - std::sin(a) * kCell * 0.45);
            cairo_line_to(cr, cx + std::cos(a) * kCell * 0.45, cy + std::sin(a) * kCell * 0.45);
        }
        cairo_stroke(cr);
        for (const double rr : {6.0, 12.0, 18.0}) {
            Polygon(cr, cx, cy, rr, 8, 0);
            cairo_stroke(cr);
        }
        break;
    case 50: // key
        cairo_arc(cr, cx - 8, cy, 7, 0, 2 * kPi);
        FillStroke(cr, {1.0, 0.80, 0.1});
        cairo_rectangle(cr, cx - 2, cy - 2, 16, 4);
        FillStroke(cr, {1.0, 0.80, 0.1});
        break;
    case 51:
    case 52:
    case 53:
    case 54:
    case 55: // conveyor path: water band, start cells carry their arrow
        cairo_rectangle(cr, x + 6, y + 6, kCell - 12, kCell - 12);
        SetRgb(cr, {0.15, 0.55, 0.85}, 0.55);
        cairo_fill(cr);
        if (code == 52) {
            Arrow(cr, cx, cy, 0, -1, {0.0, 0.2, 0.5});
        } else if (code == 53) {
            Arrow(cr, cx, cy, 0, 1, {0.0, 0.2, 0.5});
        } else if (code == 54) {
            Arrow(cr, cx, cy, 1, 0, {0.0, 0.2, 0.5});
        } else if (code == 55) {
            Arrow(cr, cx, cy, -1, 0, {0.0, 0.2, 0.5});
        } else {
            cairo_arc(cr, cx, cy, 3, 0, 2 * kPi);
            SetRgb(cr, {0.0, 0.2, 0.5});
            cairo_fill(cr);
        }
        break;
    case 56: { // colour cube: three faces
        const Rgb faces[3] = {kTileColours[1], kTileColours[3], kTileColours[4]};
        for (int i = 0; i < 3; ++i) {
            cairo_move_to(cr, cx, cy);
            for (int k = 0; k < 3; ++k) {
                const double a = -kPi / 2 + 2 * kPi * (i * 2 + k) / 6;
                cairo_line_to(cr, cx + r * 1.1 * std::cos(a), cy + r * 1.1 * std::sin(a));
            }
            cairo_close_path(cr);
            FillStroke(cr, faces[i], {0.1, 0.1, 0.1}, 1);
        }
        break;
    }
    case 57: // shield
        cairo_move_to(cr, cx - r, cy - r);
        cairo_line_to(cr, cx + r, cy - r);
        cairo_line_to(cr, cx + r, cy);
        cairo_curve_to(cr, cx + r, cy + r * 0.8, cx, cy + r * 1.2, cx, cy + r * 1.2);
        cairo_curve_to(cr, cx, cy + r * 1.2, cx - r, cy + r * 0.8, cx - r, cy);
        cairo_close_path(cr);
        FillStroke(cr, {0.55, 0.60, 0.70}, {0.15, 0.2, 0.3}, 2);
        break;
    case 58: // mine
        Star(cr, cx, cy, r * 1.2, r * 0.8, 8);
        FillStroke(cr, {0.2, 0.2, 0.2});
        cairo_arc(cr, cx - 3, cy - 3, 3, 0, 2 * kPi);
        SetRgb(cr, {0.9, 0.2, 0.2});
        cairo_fill(cr);
        break;
    case 59: // locked colour bomb
        Rainbow(cr, cx, cy, r);
        cairo_rectangle(cr, cx - 9, cy - 2, 18, 12);
        FillStroke(cr, {0.95, 0.75, 0.25}, {0.25, 0.25, 0.3}, 2);
        break;
    case 60: // rune stone
        Polygon(cr, cx, cy, r * 1.1, 4, -kPi / 2);
        FillStroke(cr, {0.35, 0.15, 0.55}, {0.9, 0.8, 1.0}, 2);
        CentredText(cr, cx, cy, "R", 13, {0.95, 0.85, 1.0});
        break;
    default:
        if (code >= 61 && code <= 70) { // count-down, in the corner
            cairo_rectangle(cr, x + kCell - 20, y + kCell - 18, 18, 16);
            FillStroke(cr, {1, 1, 1}, {0.2, 0.4, 0.7}, 1.5);
            CentredText(cr, x + kCell - 11, y + kCell - 10, code == 70 ? "oo" : std::to_string(code - 60), 10,
                        {0.1, 0.2, 0.5});
        }
        break;
    }
}

std::string LegendName(int code) {
    std::string name = TiledLayoutName(code);
    return name.empty() ? "code " + std::to_string(code) : name;
}

struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};

} // namespace

std::string LevelPreview::WritePng(const LevelStrArray& levelStrArray, const std::string& title,
                                   const std::filesystem::path& file) {
    constexpr int kCols = GameConstants::kMaxCols;
    constexpr int kRows = GameConstants::kMaxRows;
    // Codes per layer in board cells, read as the decoder reads them.
    int codes[GameConstants::kMaxLevelLayer][GameLayout::kLayerCells]{};
    std::map<int, int> used;
    std::vector<std::string> headerNotes;
    for (std::size_t layer = 0; layer < levelStrArray.size() && layer < GameConstants::kMaxLevelLayer;
         ++layer) {
        const std::string& text = levelStrArray[layer];
        std::size_t start = 0;
        for (int i = 0; i < GameLayout::kLayerCells; ++i) {
            const std::size_t comma = text.find(',', start);
            codes[layer][i] = GameLayout::ParseCode(std::string_view(text).substr(
                start, comma == std::string::npos ? std::string::npos : comma - start));
            if (comma == std::string::npos) {
                break;
            }
            start = comma + 1;
        }
        for (int c = 0; c < kCols; ++c) {
            const int v = codes[layer][c];
            if (v == 1 || v == 30 || v == 37 || v == 38) {
                headerNotes.push_back(v == 1    ? "snakes"
                                      : v == 30 ? "ladybugs"
                                      : v == 37 ? "crate drops"
                                                : "ice-bomb drops");
            }
        }
        for (int i = kCols; i < GameLayout::kLayerCells; ++i) {
            if (codes[layer][i] != 0) {
                ++used[codes[layer][i]];
            }
        }
    }
    const int legendRows = static_cast<int>(used.size());
    const double boardW = kCols * kCell;
    const double boardH = kRows * kCell;
    const int width = static_cast<int>(kMargin * 3 + boardW + kLegendWidth);
    const int height = static_cast<int>(
        std::max(kMargin * 2 + kTitle + boardH, kMargin * 2 + kTitle + 24 + legendRows * kLegendRow));

    std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    std::unique_ptr<cairo_t, ContextDeleter> context(cairo_create(surface.get()));
    cairo_t* cr = context.get();
    cairo_set_source_rgb(cr, 0.16, 0.17, 0.21);
    cairo_paint(cr);

    std::string heading = title;
    if (!headerNotes.empty()) {
        heading += "  (";
        for (std::size_t i = 0; i < headerNotes.size(); ++i) {
            heading += (i ? ", " : "") + headerNotes[i];
        }
        heading += ")";
    }
    Text(cr, kMargin, kMargin + 20, heading, 17, {0.95, 0.95, 0.95}, true);

    const double ox = kMargin;
    const double oy = kMargin + kTitle;
    for (int col = 0; col < kCols; ++col) {
        for (int row = 0; row < kRows; ++row) {
            const double x = ox + col * kCell;
            const double y = oy + (kRows - 1 - row) * kCell;
            // Holes: dark, hatched.
            cairo_rectangle(cr, x, y, kCell, kCell);
            cairo_set_source_rgb(cr, 0.10, 0.10, 0.13);
            cairo_fill(cr);
            const int index = (kRows - row) * kCols + col;
            bool any = false;
            for (int layer = 0; layer < GameConstants::kMaxLevelLayer; ++layer) {
                any = any || codes[layer][index] != 0;
            }
            if (!any) {
                cairo_set_source_rgba(cr, 0.3, 0.3, 0.35, 0.6);
                cairo_set_line_width(cr, 1);
                for (double d = 8; d < kCell * 2; d += 12) {
                    cairo_move_to(cr, x + std::max(0.0, d - kCell), y + std::min(d, kCell));
                    cairo_line_to(cr, x + std::min(d, kCell), y + std::max(0.0, d - kCell));
                }
                cairo_stroke(cr);
                continue;
            }
            for (int layer = 0; layer < GameConstants::kMaxLevelLayer; ++layer) {
                DrawGlyph(cr, codes[layer][index], x, y);
            }
        }
    }
    // Grid lines.
    cairo_set_source_rgba(cr, 0, 0, 0, 0.35);
    cairo_set_line_width(cr, 1);
    for (int c = 0; c <= kCols; ++c) {
        cairo_move_to(cr, ox + c * kCell, oy);
        cairo_line_to(cr, ox + c * kCell, oy + boardH);
    }
    for (int r = 0; r <= kRows; ++r) {
        cairo_move_to(cr, ox, oy + r * kCell);
        cairo_line_to(cr, ox + boardW, oy + r * kCell);
    }
    cairo_stroke(cr);

    // Legend: the room's codes with their glyph and count.
    const double lx = ox + boardW + kMargin;
    double ly = oy;
    Text(cr, lx, ly + 14, "Legend (code, name, cells)", 13, {0.85, 0.85, 0.9}, true);
    ly += 24;
    for (const auto& [code, count] : used) {
        cairo_save(cr);
        cairo_translate(cr, lx, ly);
        cairo_scale(cr, (kLegendRow - 2) / kCell, (kLegendRow - 2) / kCell);
        cairo_rectangle(cr, 0, 0, kCell, kCell);
        cairo_set_source_rgb(cr, 0.10, 0.10, 0.13);
        cairo_fill(cr);
        if (code >= 16) {
            DrawGlyph(cr, 11, 0, 0);
        }
        DrawGlyph(cr, code, 0, 0);
        cairo_restore(cr);
        Text(cr, lx + kLegendRow + 6, ly + kLegendRow * 0.65,
             std::to_string(code) + "  " + LegendName(code) + "  x" + std::to_string(count), 12,
             {0.9, 0.9, 0.92});
        ly += kLegendRow;
    }

    cairo_surface_flush(surface.get());
    const cairo_status_t status = cairo_surface_write_to_png(surface.get(), file.c_str());
    if (status != CAIRO_STATUS_SUCCESS) {
        return file.string() + ": cannot be written (" + cairo_status_to_string(status) + ")";
    }
    return {};
}

} // namespace km
