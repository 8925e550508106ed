// The designer's preview draws each layout code with the game's own picture of its kind, so
// the two never disagree.
#include "board/board_art.h"
#include "board/board_icons.h"
#include "board/game_constants.h"
#include "levels/tools/level_preview.h"

#include <cairo.h>
#include <gtest/gtest.h>

namespace km {
namespace {

TEST(LevelPreviewTest, LayoutCodesUseTheGamesPictures) {
    struct Case {
        int code;
        TILE_TYPE kind;
        int colour;
    };
    // Tile codes of the layout and the kind (and colour) the game sets up from them.
    for (const Case c : {Case{21, TILE_TYPE::NORMAL, 1},          Case{23, TILE_TYPE::NORMAL, 3},
                         Case{26, TILE_TYPE::NORMAL, 6},          Case{27, TILE_TYPE::COIN, 0},
                         Case{28, TILE_TYPE::GENCOINJAR, 0},      Case{36, TILE_TYPE::TRAFFICLIGHT, 0},
                         Case{37, TILE_TYPE::BLOCKMOVABLE, 0},    Case{38, TILE_TYPE::ICEBOMB, 0},
                         Case{41, TILE_TYPE::BOMBINACTIVE, 0},    Case{42, TILE_TYPE::BOMBSMALL, 0},
                         Case{43, TILE_TYPE::BOMBHORIZONTAL, 0},  Case{44, TILE_TYPE::BOMBVERTICAL, 0},
                         Case{45, TILE_TYPE::BOMBRANDOM, 0},      Case{46, TILE_TYPE::BOMBCOLOR, 0},
                         Case{47, TILE_TYPE::COLORDESTROYER, 0},  Case{50, TILE_TYPE::KEY, 0},
                         Case{57, TILE_TYPE::SHIELD, 0},          Case{58, TILE_TYPE::MINE, 0},
                         Case{59, TILE_TYPE::BOMBCOLORLOCKED, 0}, Case{60, TILE_TYPE::SUPERRUNE, 0}}) {
        EXPECT_EQ(LevelPreview::PictureName(c.code), BoardArt::TileSprite(static_cast<int>(c.kind), c.colour))
            << "code " << c.code;
    }
    // Add-ons and back tiles by level.
    EXPECT_EQ(LevelPreview::PictureName(34), BoardArt::kLock1);
    EXPECT_EQ(LevelPreview::PictureName(35), BoardArt::kLock2);
    EXPECT_EQ(LevelPreview::PictureName(33), BoardArt::BlockSprite(3));
    EXPECT_EQ(LevelPreview::PictureName(40), BoardArt::kFrozen2);
    EXPECT_EQ(LevelPreview::PictureName(49), BoardArt::kWeb);
    EXPECT_EQ(LevelPreview::PictureName(13), BoardArt::kBackTile2);
    EXPECT_EQ(LevelPreview::PictureName(14), BoardArt::kBackTileGolden1);
    // Every code with a picture names one that is drawn.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 16, 16);
    cairo_t* cr = cairo_create(surface);
    int pictures = 0;
    for (int code = 0; code <= 70; ++code) {
        const std::string name = LevelPreview::PictureName(code);
        if (!name.empty()) {
            ++pictures;
            EXPECT_TRUE(BoardIcons::DrawByName(cr, name, 16)) << "code " << code << ": " << name;
        }
    }
    EXPECT_GE(pictures, 40);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

} // namespace
} // namespace km
