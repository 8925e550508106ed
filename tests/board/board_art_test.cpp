// The board's pictures as a player sees them: every kind of the legend (and each add-on level,
// back tile and state the board shows) has a picture of its own, told apart from every other
// even in grey (colour is never the only cue), and a coloured kind's six colours differ in
// grey too (each carries its gem's shape).
#include "board/board_art.h"
#include "board/board_icons.h"
#include "board/game_constants.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace km {
namespace {

constexpr int kPixels = 48;
// Two pictures are told apart when at least this share of their pixels differ visibly: by
// kVisibleGrey in grey level or kVisibleCoverage in coverage (a small gem-shaped mark on a
// bomb is about 5 % of its picture).
constexpr double kMinDifference = 0.03;
constexpr double kVisibleGrey = 0.12;
constexpr double kVisibleCoverage = 0.3;

// Grey level and coverage of each pixel of a picture drawn on nothing.
std::vector<double> Render(const std::string& name) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kPixels, kPixels);
    cairo_t* cr = cairo_create(surface);
    const bool drawn = BoardIcons::DrawByName(cr, name, kPixels);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    EXPECT_TRUE(drawn) << "no picture named " << name;
    std::vector<double> out;
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < kPixels; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
        for (int x = 0; x < kPixels; ++x) {
            const std::uint32_t p = row[x];
            const double a = ((p >> 24) & 0xff) / 255.0;
            // Premultiplied channels: grey over black.
            const double grey =
                (0.299 * ((p >> 16) & 0xff) + 0.587 * ((p >> 8) & 0xff) + 0.114 * (p & 0xff)) / 255.0;
            out.push_back(grey);
            out.push_back(a);
        }
    }
    cairo_surface_destroy(surface);
    return out;
}

// Share of pixels that differ visibly.
double Difference(const std::vector<double>& a, const std::vector<double>& b) {
    int differing = 0;
    for (std::size_t i = 0; i + 1 < a.size(); i += 2) {
        if (std::abs(a[i] - b[i]) > kVisibleGrey || std::abs(a[i + 1] - b[i + 1]) > kVisibleCoverage) {
            ++differing;
        }
    }
    return differing / static_cast<double>(a.size() / 2);
}

void ExpectAllDiffer(const std::vector<std::pair<std::string, std::string>>& pictures) {
    ASSERT_GE(pictures.size(), 2u);
    std::vector<std::vector<double>> rendered;
    for (const auto& [label, name] : pictures) {
        ASSERT_FALSE(name.empty()) << label << " has no picture";
        rendered.push_back(Render(name));
    }
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        for (std::size_t j = i + 1; j < pictures.size(); ++j) {
            EXPECT_GT(Difference(rendered[i], rendered[j]), kMinDifference)
                << pictures[i].first << " (" << pictures[i].second << ") looks like " << pictures[j].first
                << " (" << pictures[j].second << ")";
        }
    }
}

std::string Kind(TILE_TYPE type, int colour = 2) {
    return BoardArt::TileSprite(static_cast<int>(type), colour);
}

TEST(BoardArtTest, EveryKindOfTheLegendHasAPictureOfItsOwn) {
    // One letter of `keymaze board --help` each (coloured kinds all in red), then the states
    // and add-ons the board shows.
    ExpectAllDiffer({
        {"N gem", Kind(TILE_TYPE::NORMAL)},
        {"x crackable", BoardArt::NormalTileSprite(GameConstants::kBlockCrackableSubType)},
        {"s small bomb", Kind(TILE_TYPE::BOMBSMALL)},
        {"h row bomb", Kind(TILE_TYPE::BOMBHORIZONTAL)},
        {"v column bomb", Kind(TILE_TYPE::BOMBVERTICAL)},
        {"r random bomb", Kind(TILE_TYPE::BOMBRANDOM)},
        {"C colour bomb", Kind(TILE_TYPE::BOMBCOLOR)},
        {"Q locked colour bomb", Kind(TILE_TYPE::BOMBCOLORLOCKED)},
        {"c coin", Kind(TILE_TYPE::COIN)},
        {"j coin jar", Kind(TILE_TYPE::GENCOINJAR)},
        {"m mine", Kind(TILE_TYPE::MINE)},
        {"m mine stage 2", BoardIcons::Mine(1)},
        {"m mine stage 3", BoardIcons::Mine(2)},
        {"S shield", Kind(TILE_TYPE::SHIELD)},
        {"t traffic light", Kind(TILE_TYPE::TRAFFICLIGHT)},
        {"t+ lit light", BoardIcons::TrafficLight(true)},
        {"M movable block", Kind(TILE_TYPE::BLOCKMOVABLE)},
        {"u colour cube", Kind(TILE_TYPE::COLORCUBE)},
        {"u cleared face", BoardIcons::ColorCube(0)},
        {"R rune stone", Kind(TILE_TYPE::SUPERRUNE)},
        {"K cake", Kind(TILE_TYPE::BLOCKCAKE)},
        {"i ice bomb", Kind(TILE_TYPE::ICEBOMB)},
        {"y ladybug", Kind(TILE_TYPE::LADYBUG)},
        {"z inactive bomb", Kind(TILE_TYPE::BOMBINACTIVE)},
        {"D colour destroyer", Kind(TILE_TYPE::COLORDESTROYER)},
        {"k key", Kind(TILE_TYPE::KEY)},
        {"L1 lock", BoardArt::kLock1},
        {"L2 lock", BoardArt::kLock2},
        {"B1 block", BoardArt::BlockSprite(1)},
        {"B2 block", BoardArt::BlockSprite(2)},
        {"B3 block", BoardArt::BlockSprite(3)},
        {"W web", BoardArt::kWeb},
        {"F1 ice", BoardArt::kFrozen1},
        {"F2 ice", BoardArt::kFrozen2},
        {"b1 back tile", BoardArt::kBackTile1},
        {"b2 back tile", BoardArt::kBackTile2},
        {"g1 golden back tile", BoardArt::kBackTileGolden1},
        {"g2 golden back tile", BoardArt::kBackTileGolden2},
    });
}

TEST(BoardArtTest, ColouredKindsDifferByShapeNotOnlyByColour) {
    const std::vector<std::pair<std::string, TILE_TYPE>> kinds = {
        {"gem", TILE_TYPE::NORMAL},
        {"small bomb", TILE_TYPE::BOMBSMALL},
        {"row bomb", TILE_TYPE::BOMBHORIZONTAL},
        {"column bomb", TILE_TYPE::BOMBVERTICAL},
        {"random bomb", TILE_TYPE::BOMBRANDOM},
        {"ladybug", TILE_TYPE::LADYBUG},
        {"colour destroyer", TILE_TYPE::COLORDESTROYER},
        {"colour cube", TILE_TYPE::COLORCUBE},
    };
    for (const auto& [label, type] : kinds) {
        SCOPED_TRACE(label);
        std::vector<std::pair<std::string, std::string>> colours;
        for (int c = 1; c <= GameConstants::kMaxTileSubType; ++c) {
            colours.push_back({label + " colour " + std::to_string(c), Kind(type, c)});
        }
        ExpectAllDiffer(colours);
    }
}

TEST(BoardArtTest, EverySheetPictureAndAtlasNameExists) {
    const std::vector<BoardArt::SheetEntry> entries = BoardArt::SheetEntries();
    ASSERT_FALSE(entries.empty());
    for (const BoardArt::SheetEntry& entry : entries) {
        ASSERT_FALSE(entry.layers.empty()) << entry.label;
        for (const BoardArt::SheetLayer& layer : entry.layers) {
            // The key's rays are an effect picture; everything else is the board's.
            if (layer.sprite.rfind("fx_", 0) == 0) {
                continue;
            }
            cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
            cairo_t* cr = cairo_create(surface);
            EXPECT_TRUE(BoardIcons::DrawByName(cr, layer.sprite, 8)) << entry.label << ": " << layer.sprite;
            cairo_destroy(cr);
            cairo_surface_destroy(surface);
        }
    }
}

} // namespace
} // namespace km
