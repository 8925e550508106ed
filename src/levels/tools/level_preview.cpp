/*
 * Turns a room's comma-separated layer texts into a picture in memory and saves it as a PNG.
 * WritePng first parses the layers into a table of codes and counts them, since the number of
 * different codes decides the image height. It then draws the board cell by cell, lower layers
 * first, and reuses DrawGlyph for the legend, so both show a code in the same way. PictureName
 * maps a code to an icon name; DrawGlyph adds what a single icon cannot show.
 */
#include "levels/tools/level_preview.h"

#include "board/board_icons.h"
#include "levels/game_layout.h"
#include "rules/game_constants.h"

#include <cairo.h>

#include <cmath>
#include <map>
#include <memory>
#include <vector>

namespace km {

namespace {

// Lengths are pixels of the finished image. A legend row of 30 holds a 28 pixel glyph and a gap of
// 2.
constexpr double kCell = 48;
constexpr double kMargin = 16;
constexpr double kTitle = 36;
constexpr double kLegendWidth = 260;
constexpr double kLegendRow = 30;
constexpr double kPi = 3.14159265358979323846;
constexpr int kCakeCode = 29;

using L = TILED_LAYOUT;

struct Rgb {
    double r, g, b;
};

void SetRgb(cairo_t* cr, Rgb c, double alpha = 1) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

// (x, y) is the left end of the text's baseline, not its top corner, so callers add roughly the
// height of the letters to y.
void Text(cairo_t* cr, double x, double y, const std::string& text, double size, Rgb colour,
          bool bold = false) {
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
    SetRgb(cr, colour);
    cairo_move_to(cr, x, y);
    cairo_show_text(cr, text.c_str());
}

// A board cell as the game shows it: deep navy under the pictures.
constexpr Rgb kBoardCell{0.13, 0.16, 0.31};

void Floor(cairo_t* cr, double x, double y, Rgb colour, int strength) {
    cairo_rectangle(cr, x + 1, y + 1, kCell - 2, kCell - 2);
    SetRgb(cr, colour);
    cairo_fill(cr);
    // Strength shows as nested frames.
    for (int s = 0; s < strength; ++s) {
        // Each frame lies 5 pixels inside the one before: strength 2 gives insets 4 and 9, which
        // are squares of 40 and 30 pixels in a 48 pixel cell.
        const double inset = 4 + 5 * s;
        cairo_rectangle(cr, x + inset, y + inset, kCell - 2 * inset, kCell - 2 * inset);
        SetRgb(cr, {0.15, 0.2, 0.35}, 0.6);
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
    }
}

// (dx, dy) must be a unit vector along one axis, with y growing downwards as in cairo, so (0, -1)
// points up. The shaft runs about 15 pixels either way from the centre.
void Arrow(cairo_t* cr, double cx, double cy, double dx, double dy, Rgb colour) {
    const double len = kCell * 0.32;
    cairo_move_to(cr, cx - dx * len, cy - dy * len);
    cairo_line_to(cr, cx + dx * len, cy + dy * len);
    SetRgb(cr, colour);
    cairo_set_line_width(cr, 4);
    cairo_stroke(cr);
    const double hx = cx + dx * len;
    const double hy = cy + dy * len;
    // The head is a triangle with its tip 6 pixels past the shaft's end and its base 6 pixels
    // before it. (-dy, dx) is the direction turned by a right angle, which puts the base corners 8
    // pixels to either side.
    cairo_move_to(cr, hx + dx * 6, hy + dy * 6);
    cairo_line_to(cr, hx - dx * 6 - dy * 8, hy - dy * 6 + dx * 8);
    cairo_line_to(cr, hx - dx * 6 + dy * 8, hy - dy * 6 - dx * 8);
    cairo_close_path(cr);
    cairo_fill(cr);
}

// Draws the game's own picture `name` over the cell whose top-left corner is (x, y), at
// `scale` of the cell and offset by (dx, dy) cells.
void Picture(cairo_t* cr, const std::string& name, double x, double y, double scale = 1.0, double dx = 0.0,
             double dy = 0.0) {
    cairo_save(cr);
    // (1 - scale) / 2 centres the shrunken picture before the offset is applied: scale 0.95 leaves
    // 2.5 percent of the cell free on each side. Save and restore keep the shift from reaching the
    // next drawing.
    cairo_translate(cr, x + kCell * (dx + (1 - scale) / 2), y + kCell * (dy + (1 - scale) / 2));
    BoardIcons::DrawByName(cr, name, kCell * scale);
    cairo_restore(cr);
}

// One code's glyph in the cell whose top-left corner is (x, y); `cakeQuarter` is the quarter
// 1..4 a cake code stands for at this cell.
void DrawGlyph(cairo_t* cr, int code, double x, double y, int cakeQuarter = 1) {
    const double cx = x + kCell / 2;
    const double cy = y + kCell / 2;
    const std::string picture = LevelPreview::PictureName(code, cakeQuarter);
    switch (code) {
    case 11:
        Floor(cr, x, y, kBoardCell, 0);
        return;
    case 12:
    case 13:
    case 14:
    case 15:
        Floor(cr, x, y, kBoardCell, 0);
        Picture(cr, picture, x, y);
        return;
    case 59: // locked colour bomb: the bomb under its two chains
        // Order matters: each picture is painted over the one before, so the chains have to follow
        // the bomb.
        Picture(cr, picture, x, y);
        Picture(cr, BoardIcons::kChain2, x, y);
        Picture(cr, BoardIcons::kChain1, x, y);
        return;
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
        return;
    default:
        break;
    }
    if (code >= 61 && code <= 70) { // count-down badge, in the corner
        // The numbers put the badge flush with the bottom right corner: centring gives 0.29, the
        // offset another 0.29, and 0.58 + 0.42 = 1.
        Picture(cr, picture, x, y, 0.42, 0.29, 0.29);
    } else if (!picture.empty()) {
        // Cake quarters fill the whole cell so that neighbouring quarters join without a seam;
        // other pictures keep a narrow border.
        Picture(cr, picture, x, y, code == 29 ? 1.0 : 0.95);
    }
}

std::string LegendName(int code) {
    std::string name = TiledLayoutName(code);
    return name.empty() ? "code " + std::to_string(code) : name;
}

// These let unique_ptr release the cairo objects with the library's own destroy calls on every way
// out of WritePng.
struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};

} // namespace

// Runs of consecutive codes are turned into the icon's own number by subtraction: 12 and 13 become
// back tiles 1 and 2, 14 and 15 the golden 1 and 2, and 31 to 33 blocks 1 to 3. A code with no
// case here gives an empty name, which DrawGlyph takes as nothing to draw.
std::string LevelPreview::PictureName(int code, int cakeQuarter) {
    switch (code) {
    case 12:
    case 13:
        return BoardIcons::BackTile(code - 11, false);
    case 14:
    case 15:
        return BoardIcons::BackTile(code - 13, true);
    case 27:
        return BoardIcons::kCoin;
    case 28:
        return BoardIcons::kCoinJar;
    case 29:
        return BoardIcons::Cake(cakeQuarter);
    case 30:
        return BoardIcons::LadyBug(0, 0);
    case 31:
    case 32:
    case 33:
        return BoardIcons::Block(code - 30);
    case 34:
    case 35:
        return BoardIcons::Lock(code - 33);
    case 36:
        return BoardIcons::TrafficLight(false);
    case 37:
        return BoardIcons::kBlockMovable;
    case 38:
        return BoardIcons::kIceBomb;
    case 39:
    case 40:
        return BoardIcons::Frozen(code - 38);
    case 41:
        return BoardIcons::kBombInactive;
    case 42:
        return BoardIcons::BombSmall(0);
    case 43:
        return BoardIcons::BombRow(0);
    case 44:
        return BoardIcons::BombColumn(0);
    case 45:
        return BoardIcons::BombRandom(0);
    case 46:
        return BoardIcons::kBombColor;
    case 47:
        return BoardIcons::ColorDestroyer(0);
    case 49:
        return BoardIcons::kWeb;
    case 50:
        return BoardIcons::kKey;
    case 56:
        // A cube starts on its red face.
        return BoardIcons::ColorCube(2);
    case 57:
        return BoardIcons::kShield;
    case 58:
        return BoardIcons::Mine(0);
    case 59:
        return BoardIcons::kBombColorLocked;
    case 60:
        return BoardIcons::kSuperRune;
    default:
        if (code >= 21 && code <= 26) {
            return BoardIcons::Gem(code - 20);
        }
        if (code >= 61 && code <= 69) {
            return BoardIcons::Count(code - 60);
        }
        if (code == 70) {
            return BoardIcons::Count(BoardIcons::kInfiniteCount);
        }
        return "";
    }
}

std::string LevelPreview::WritePng(const LevelStrArray& levelStrArray, const std::string& title,
                                   const std::filesystem::path& file) {
    constexpr int kCols = GameConstants::kMaxCols;
    constexpr int kRows = GameConstants::kMaxRows;
    // Codes per layer in board cells, read as the decoder reads them.
    int codes[GameConstants::kMaxLevelLayer][GameLayout::kLayerCells]{};
    // Ordered by key, so the legend lists the codes in ascending order.
    std::map<int, int> used;
    std::vector<std::string> headerNotes;
    for (std::size_t layer = 0; layer < levelStrArray.size() && layer < GameConstants::kMaxLevelLayer;
         ++layer) {
        const std::string& text = levelStrArray[layer];
        std::size_t start = 0;
        for (int i = 0; i < GameLayout::kLayerCells; ++i) {
            // The table starts as zeros, so a layer text with too few values leaves its remaining
            // cells empty, and values beyond kLayerCells are not read. After a trailing comma,
            // start equals the text's length, which substr still accepts.
            const std::size_t comma = text.find(',', start);
            codes[layer][i] = GameLayout::ParseCode(std::string_view(text).substr(
                start, comma == std::string::npos ? std::string::npos : comma - start));
            if (comma == std::string::npos) {
                break;
            }
            start = comma + 1;
        }
        // The first kCols values of a layer form a header row that is not part of the board. Four
        // of its codes become notes in the heading, and the count below starts after this row so
        // that they stay out of the legend.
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
                // Counted per layer, so a cell holding the same code in two layers adds 2.
                ++used[codes[layer][i]];
            }
        }
    }
    const int legendRows = static_cast<int>(used.size());
    const double boardW = kCols * kCell;
    const double boardH = kRows * kCell;
    // Three margins: left of the board, between board and legend, and right of the legend.
    const int width = static_cast<int>(kMargin * 3 + boardW + kLegendWidth);
    // The taller of board and legend decides. On the 9 x 12 board the first is 32 + 36 + 576 =
    // 644, and the legend needs 92 + 30 per code, so it takes over from 19 codes on (662).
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
            // Board rows count from the bottom, while the text lists the top row first, right
            // after the header row. With 9 columns and 12 rows, row 11 starts at index 9 and is
            // drawn at the top, and row 0 starts at index 108 and is drawn at the bottom. y is
            // flipped in the same way, so the two must change together.
            const int index = (kRows - row) * kCols + col;
            bool any = false;
            for (int layer = 0; layer < GameConstants::kMaxLevelLayer; ++layer) {
                any = any || codes[layer][index] != 0;
            }
            // A cell is a hole when it is 0 in every layer; one nonzero code in any layer is
            // enough to draw it as a normal cell.
            if (!any) {
                cairo_set_source_rgba(cr, 0.3, 0.3, 0.35, 0.6);
                cairo_set_line_width(cr, 1);
                // Diagonals clipped to the cell by min and max: d = 20 runs from (0, 20) to (20,
                // 0), and d = 56, past the cell's size, from (8, 48) to (48, 8).
                for (double d = 8; d < kCell * 2; d += 12) {
                    cairo_move_to(cr, x + std::max(0.0, d - kCell), y + std::min(d, kCell));
                    cairo_line_to(cr, x + std::min(d, kCell), y + std::max(0.0, d - kCell));
                }
                cairo_stroke(cr);
                continue;
            }
            for (int layer = 0; layer < GameConstants::kMaxLevelLayer; ++layer) {
                const int code = codes[layer][index];
                // A cake's quarter: count the cake cells before it in its row and column.
                int left = 0;
                int below = 0;
                if (code == kCakeCode) {
                    // The test on col stops the walk at the board's left edge; without it, index -
                    // 1 would run on into the end of the row above. The test on row likewise keeps
                    // the downward walk inside the table.
                    while (col - left - 1 >= 0 && codes[layer][index - left - 1] == kCakeCode) {
                        ++left;
                    }
                    while (row - below - 1 >= 0 && codes[layer][index + (below + 1) * kCols] == kCakeCode) {
                        ++below;
                    }
                }
                // Parity splits a block of cakes into 2 x 2 groups from its bottom left: quarters
                // 1 and 2 are the lower pair, 3 and 4 the upper. One cake to the left and one
                // below give 1 + 1 + 2 = 4; with two to the left and none below, a new cake starts
                // at 1.
                DrawGlyph(cr, code, x, y, 1 + left % 2 + 2 * (below % 2));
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
        // DrawGlyph works in units of a full cell, so the coordinate system is shrunk by 28 / 48
        // instead of passing a size. The restore comes before the label, which would otherwise
        // shrink too.
        cairo_scale(cr, (kLegendRow - 2) / kCell, (kLegendRow - 2) / kCell);
        cairo_rectangle(cr, 0, 0, kCell, kCell);
        cairo_set_source_rgb(cr, 0.10, 0.10, 0.13);
        cairo_fill(cr);
        // Codes from 16 up are drawn on a plain floor, as pieces on the board; lower codes are
        // shown without one beneath.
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
    // Cairo stores a failure in the surface and ignores later drawing on it, so this status also
    // reports a surface that could not be created.
    const cairo_status_t status = cairo_surface_write_to_png(surface.get(), file.c_str());
    if (status != CAIRO_STATUS_SUCCESS) {
        return file.string() + ": cannot be written (" + cairo_status_to_string(status) + ")";
    }
    return {};
}

} // namespace km
