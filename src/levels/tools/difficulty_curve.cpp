/*
 * Draws the curve with cairo into an in-memory image and writes that out as a PNG. The lambdas X
 * and Y turn a stage and a level into pixels and place the grid, the ticks, the chapter marks and
 * both curves. Later drawing covers earlier drawing, so the order is the layering: grid and
 * chapters first, then the dots, then the lines, with simulated over fuzzy. The points must come
 * sorted by stage, since the first and last of them set the horizontal range.
 */
#include "levels/tools/difficulty_curve.h"

#include <cairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>

namespace km {

namespace {

// Margins in pixels: of the 1400 x 560 image they leave 1300 x 396 for the plot.
constexpr double kLeft = 70;
constexpr double kRight = 30;
constexpr double kTop = 104;
// Rows of chapter names above the plot, so that short chapters side by side stay readable.
constexpr int kChapterRows = 3;
constexpr double kChapterRowHeight = 13;
constexpr double kBottom = 60;
constexpr double kDot = 2.2;

struct Rgb {
    double r, g, b;
};
constexpr Rgb kBackground{0.06, 0.09, 0.18};
constexpr Rgb kGrid{0.25, 0.30, 0.42};
constexpr Rgb kText{0.93, 0.94, 0.97};
// Simulated in warm orange (drawn solid), fuzzy in cyan (drawn dashed): told apart without colour too.
constexpr Rgb kSimulated{0.98, 0.62, 0.22};
constexpr Rgb kFuzzy{0.35, 0.82, 0.95};
constexpr Rgb kChapter{0.70, 0.62, 0.85};

void Set(cairo_t* cr, Rgb c, double alpha = 1.0) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

// `y` is the baseline. `alignX` is the share of the text's advance that lies left of `x`: 0 starts
// the text there, 0.5 centres it, 1 ends it there. Font and size stay set on `cr` afterwards.
void Text(cairo_t* cr, double x, double y, const std::string& text, double size, bool bold = false,
          double alignX = 0.0) {
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t e;
    cairo_text_extents(cr, text.c_str(), &e);
    cairo_move_to(cr, x - alignX * e.x_advance, y);
    cairo_show_text(cr, text.c_str());
}

// Mean of the values within half a window of each point; nothing where no value is.
std::vector<std::optional<double>> Smoothed(const std::vector<std::optional<double>>& values, int window) {
    std::vector<std::optional<double>> out(values.size());
    // Rounded down: a window of 9 takes 4 points on each side plus the point itself, and so does a
    // window of 8.
    const int half = window / 2;
    for (int i = 0; i < static_cast<int>(values.size()); ++i) {
        double sum = 0.0;
        int n = 0;
        // The window counts list entries, not stage numbers, and is cut at the ends of the list:
        // with half = 4, point 0 averages points 0 to 4. Dividing by the values found keeps gaps
        // and ends from pulling the mean down.
        for (int k = std::max(0, i - half); k <= std::min(static_cast<int>(values.size()) - 1, i + half);
             ++k) {
            if (values[static_cast<std::size_t>(k)]) {
                sum += *values[static_cast<std::size_t>(k)];
                n += 1;
            }
        }
        // A point without a value of its own stays empty even when its neighbours have some, so
        // smoothing never invents a rating for an unrated stage.
        if (n > 0 && values[static_cast<std::size_t>(i)]) {
            out[static_cast<std::size_t>(i)] = sum / n;
        }
    }
    return out;
}

} // namespace

std::string DifficultyCurve::WritePng(const DifficultyCurveData& data, const std::filesystem::path& file) {
    // front() and back() below need at least one point.
    if (data.points.empty()) {
        return "no stages to draw";
    }
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight), cairo_surface_destroy);
    std::unique_ptr<cairo_t, decltype(&cairo_destroy)> context(cairo_create(surface.get()), cairo_destroy);
    cairo_t* cr = context.get();
    Set(cr, kBackground);
    cairo_paint(cr);

    const int first = data.points.front().stage;
    const int last = data.points.back().stage;
    const double plotW = kWidth - kLeft - kRight;
    const double plotH = kHeight - kTop - kBottom;
    // A single stage leaves no range to divide by and is put in the middle. Otherwise the range
    // fills the plot: of stages 1 to 101, stage 51 is at 70 + 50 / 100 * 1300 = 720.
    auto X = [&](double stage) {
        return last == first ? kLeft + plotW / 2 : kLeft + (stage - first) / (last - first) * plotW;
    };
    // Pixels grow downwards, so level 5 is the top edge and level 1 the bottom one; level 3 is at
    // 104 + 2 / 4 * 396 = 302.
    auto Y = [&](double level) { return kTop + (5.0 - level) / 4.0 * plotH; };

    // Title and legend.
    Set(cr, kText);
    Text(cr, kLeft, 30, "Difficulty by stage " + std::to_string(first) + "-" + std::to_string(last), 20,
         true);
    const double legendX = kLeft + 430;
    Set(cr, kSimulated);
    cairo_set_line_width(cr, 3);
    cairo_move_to(cr, legendX, 24);
    cairo_line_to(cr, legendX + 40, 24);
    cairo_stroke(cr);
    Set(cr, kText);
    Text(cr, legendX + 48, 30, "simulated rating (mean of the stage's rated rooms)", 14);
    Set(cr, kFuzzy);
    // The fuzzy line below uses the same array, so legend and curve show the same pattern.
    const double dash[] = {8, 5};
    cairo_set_dash(cr, dash, 2, 0);
    cairo_move_to(cr, legendX + 470, 24);
    cairo_line_to(cr, legendX + 510, 24);
    cairo_stroke(cr);
    // The dash pattern stays on the context until it is reset; without this the grid lines would
    // be dashed too.
    cairo_set_dash(cr, nullptr, 0, 0);
    Set(cr, kText);
    Text(cr, legendX + 518, 30, "fuzzy score x 6 (mean of the stage's rooms)", 14);
    Text(cr, kLeft, 52, "dots: one stage; lines: smoothed over " + std::to_string(kSmoothStages) + " stages",
         12);

    // Levels 1..5.
    static const char* kLevelNames[5] = {"1 very easy", "2 easy", "3 neutral", "4 hard", "5 very hard"};
    cairo_set_line_width(cr, 1);
    for (int level = 1; level <= 5; ++level) {
        Set(cr, kGrid);
        cairo_move_to(cr, kLeft, Y(level));
        cairo_line_to(cr, kLeft + plotW, Y(level));
        cairo_stroke(cr);
        Set(cr, kText);
        Text(cr, kLeft - 8, Y(level) + 4, std::to_string(level), 13, true, 1.0);
        Text(cr, kLeft + plotW - 4, Y(level) - 4, kLevelNames[level - 1], 12, false, 1.0);
    }
    // Stage ticks: about ten.
    const int span = std::max(1, last - first);
    int step = 1;
    // Takes the first step that gives at most 12 whole intervals. For stages 1 to 300 the span is
    // 299: a step of 20 gives 14, 25 gives 11, so 25 is used. For a span too long for every entry,
    // the last one, 500, stays.
    for (const int s : {1, 2, 5, 10, 20, 25, 50, 100, 200, 250, 500}) {
        step = s;
        if (span / s <= 12) {
            break;
        }
    }
    // Rounds up to a multiple of the step, so ticks fall on round numbers inside the range: with
    // step 25, first = 1 starts at 25 and first = 50 starts at 50.
    for (int s = (first + step - 1) / step * step; s <= last; s += step) {
        Set(cr, kText);
        Text(cr, X(s), kHeight - kBottom + 20, std::to_string(s), 12, false, 0.5);
    }
    Text(cr, kLeft + plotW / 2, kHeight - 14, "stage", 13, true, 0.5);

    // Chapters: a dotted line at each start, the name beside it in the first row where it fits.
    std::array<double, kChapterRows> rowEnd{};
    // Left of the plot, so every row starts out free.
    rowEnd.fill(-1.0);
    // Has to match the font and size that Text uses for the names below, or the widths measured
    // here would not be those drawn.
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 11);
    for (const DifficultyCurveChapter& c : data.chapters) {
        const double x = X(c.firstStage);
        cairo_text_extents_t e;
        cairo_text_extents(cr, c.name.c_str(), &e);
        int row = 0;
        // A row is free when its last name ends at or before `x`. Only that end is kept, which
        // relies on the chapters coming from left to right.
        while (row < kChapterRows && rowEnd[static_cast<std::size_t>(row)] > x) {
            ++row;
        }
        if (row == kChapterRows) {
            row = 0; // nowhere free: the name is drawn over the first row's
        }
        // 3 is the name's offset from its dotted line, 6 the gap kept before the next name.
        rowEnd[static_cast<std::size_t>(row)] = x + 3 + e.x_advance + 6;
        // Row 0 is the highest: the three baselines are 70, 83 and 96, all above the plot's top at
        // 104.
        const double y = kTop - 8 - (kChapterRows - 1 - row) * kChapterRowHeight;
        Set(cr, kChapter, 0.8);
        const double dots[] = {2, 4};
        cairo_set_dash(cr, dots, 2, 0);
        cairo_move_to(cr, x, y - 10);
        cairo_line_to(cr, x, kTop + plotH);
        cairo_stroke(cr);
        cairo_set_dash(cr, nullptr, 0, 0);
        Set(cr, kChapter);
        Text(cr, x + 3, y, c.name, 11);
    }

    std::vector<std::optional<double>> simulated;
    std::vector<std::optional<double>> fuzzy;
    for (const DifficultyCurvePoint& p : data.points) {
        simulated.push_back(p.simulated);
        // Brings scores of 1/6..5/6 to the 1..5 of the ratings. Both lists get one entry per
        // point, empty where a stage is unrated, so an index into them is also an index into
        // data.points.
        fuzzy.push_back(p.fuzzy * 6.0);
    }
    auto dots = [&](const std::vector<std::optional<double>>& values, Rgb colour) {
        Set(cr, colour, 0.45);
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (values[i]) {
                // Values outside 1..5 are drawn on the plot's edge rather than over the title or
                // the ticks.
                cairo_arc(cr, X(data.points[i].stage), Y(std::clamp(*values[i], 1.0, 5.0)), kDot, 0,
                          2 * M_PI);
                cairo_fill(cr);
            }
        }
    };
    auto line = [&](const std::vector<std::optional<double>>& values, Rgb colour, bool dashed) {
        // Smoothing works on the unclamped values; only the resulting mean is clamped for drawing.
        const std::vector<std::optional<double>> smooth = Smoothed(values, kSmoothStages);
        Set(cr, colour);
        cairo_set_line_width(cr, 2.5);
        if (dashed) {
            cairo_set_dash(cr, dash, 2, 0);
        }
        bool open = false;
        for (std::size_t i = 0; i < smooth.size(); ++i) {
            // Skipping does not end the path, so the line runs straight across stages without a
            // value.
            if (!smooth[i]) {
                continue;
            }
            const double x = X(data.points[i].stage);
            const double y = Y(std::clamp(*smooth[i], 1.0, 5.0));
            if (open) {
                cairo_line_to(cr, x, y);
            } else {
                cairo_move_to(cr, x, y);
                open = true;
            }
        }
        cairo_stroke(cr);
        cairo_set_dash(cr, nullptr, 0, 0);
    };
    dots(fuzzy, kFuzzy);
    dots(simulated, kSimulated);
    line(fuzzy, kFuzzy, true);
    line(simulated, kSimulated, false);

    cairo_surface_flush(surface.get());
    const cairo_status_t status = cairo_surface_write_to_png(surface.get(), file.c_str());
    if (status != CAIRO_STATUS_SUCCESS) {
        return file.string() + ": " + cairo_status_to_string(status);
    }
    return "";
}

} // namespace km
