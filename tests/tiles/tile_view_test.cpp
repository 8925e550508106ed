// What a shown tile looks like: TileView picks the picture of its kind, colour and state just
// before drawing, and adds the marks a picture alone cannot carry.
#include "board/board_art.h"
#include "board/board_test_support.h"
#include "engine/render/render_list.h"
#include "engine/render/sprite_renderer.h"
#include "tiles/tile_bomb_ice.h"
#include "tiles/tile_mine.h"
#include "tiles/tile_prefabs.h"
#include "tiles/tile_traffic_light.h"
#include "tiles/tile_view.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace km {
namespace {

using test::HeadlessRoom;
using test::LayerString;
using test::LayoutCodes;

// Builds the same kind of room as the tile tests, then compares sprite names from the atlas
// instead of pixels. Shown gives the tile's own picture and Marks the sprites drawn around it.
class ShownTile : public ::testing::Test {
protected:
    void SetUp() override {
        room = std::make_unique<HeadlessRoom>(
            LevelStrArray{LayerString(std::vector<std::string>(5, "bbbbb"), LayoutCodes())}, 3);
        ASSERT_EQ(room->RunToPlay(), GameLayer::fsmWaitForTouch);
        // The sprites and tile prefabs are set up before any test calls Put, which checks that the
        // new tile really carries a view.
        BoardArt::EnsureSprites();
        TilePrefabs::RegisterAll(true);
    }
    void TearDown() override { room.reset(); }

    Tile* Put(int x, int y, TILE_TYPE type, int subType) {
        GameLayer* layer = room->layer;
        if (Tile* old = layer->gameWorld->TileAt(x, y)) {
            layer->RemoveTile(old);
        }
        Tile* tile = TileOf(layer->AddTile(x, y, type, subType));
        EXPECT_NE(tile->GetComponent<TileView>(), nullptr);
        return tile;
    }
    static std::string Shown(Tile* tile) {
        // Refreshes the view by hand, so a state changed a moment ago is visible without drawing a
        // frame.
        tile->GetComponent<TileView>()->Refresh();
        return SpriteAtlas::Instance().Info(tile->gp_tile->sprite).name;
    }
    // The sprites the view adds around its tile this frame.
    static std::vector<std::string> Marks(Tile* tile) {
        // A fresh list holds only what this one view submits, in order, so comparing the whole
        // result also catches an extra mark. An item that is not a sprite would make std::get
        // throw.
        RenderList list;
        tile->GetComponent<TileView>()->Submit(list, Camera::Main());
        std::vector<std::string> names;
        for (const DrawItem& item : list.Items()) {
            names.push_back(SpriteAtlas::Instance().Info(std::get<SpriteDraw>(item.shape).sprite).name);
        }
        return names;
    }

    std::unique_ptr<HeadlessRoom> room;
};

TEST_F(ShownTile, ThePictureFollowsTheKindsState) {
    auto* mine = dynamic_cast<TileMine*>(Put(1, 1, TILE_TYPE::MINE, 0));
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(Shown(mine), BoardIcons::Mine(0));
    // The same tile is changed in place, so the view must read the level again rather than keep
    // the picture chosen at first.
    mine->SetLevel(2);
    EXPECT_EQ(Shown(mine), BoardIcons::Mine(2));

    auto* light = dynamic_cast<TileTrafficLight*>(Put(2, 1, TILE_TYPE::TRAFFICLIGHT, 0));
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(Shown(light), BoardIcons::TrafficLight(false));
    light->SetLightOn(true);
    EXPECT_EQ(Shown(light), BoardIcons::TrafficLight(true));
    // The picture carries its own colours: the kind's old tint is gone.
    EXPECT_EQ(light->gp_tile->color.g, 1.0f);

    Tile* bomb = Put(3, 1, TILE_TYPE::BOMBSMALL, 4);
    EXPECT_EQ(Shown(bomb), BoardIcons::BombSmall(4));
    EXPECT_EQ(Marks(bomb), std::vector<std::string>{BoardIcons::kBombGlow});
}

// The count starts at 9 and each of the two steps takes one off, leaving 7. The infinite value
// gets a sign of its own instead of a number.
TEST_F(ShownTile, TheIceBombShowsTheMovesItHasLeft) {
    auto* ice = dynamic_cast<TileBombIce*>(Put(2, 2, TILE_TYPE::ICEBOMB, 0));
    ASSERT_NE(ice, nullptr);
    EXPECT_EQ(Marks(ice), std::vector<std::string>{BoardIcons::Count(9)});
    ice->ExecuteStep(1);
    ice->ExecuteStep(2);
    EXPECT_EQ(Marks(ice), std::vector<std::string>{BoardIcons::Count(7)});
    ice->UpdateCountDown(TileBombIce::kInfiniteCountDown, 0);
    EXPECT_EQ(Marks(ice), std::vector<std::string>{BoardIcons::Count(BoardIcons::kInfiniteCount)});
}

} // namespace
} // namespace km
