/*
 * Checks the order in which RenderList hands out its draws, how it stores each kind of item, and
 * the layer names behind the first sort key. An added item gets a sequence number, which settles
 * ties between equal layers and orders. Layers are registered through static calls, not on a list,
 * so the lists share one set of ids.
 */
#include "engine/render/render_list.h"

#include <gtest/gtest.h>

#include <vector>

namespace km {
namespace {

TEST(RenderList, SortsByLayerThenOrderThenSubmission) {
    const int background = SortingLayers::Id(SortingLayers::kBackground);
    const int tiles = SortingLayers::Id(SortingLayers::kTiles);
    const int ui = SortingLayers::Id(SortingLayers::kUI);
    struct Case {
        int layer;
        int order;
    };
    // Submission index is the position in this table.
    const Case cases[] = {
        {ui, 0},          // 0
        {tiles, 5},       // 1
        {background, 9},  // 2
        {tiles, -3},      // 3
        {tiles, 5},       // 4: same key as 1, later
        {background, -9}, // 5
        {ui, 0},          // 6: same key as 0, later
        {tiles, 5},       // 7
    };
    RenderList list;
    for (const Case& c : cases) {
        list.AddSprite({}, DrawOrder{CoordinateSpace::WORLD, c.layer, c.order, {}});
    }
    std::vector<std::uint32_t> drawn;
    // Background gives 5 then 2 (orders -9 and 9), tiles give 3 (order -3) and then the tied 1, 4,
    // 7 as submitted, and the UI comes last with 0 and 6.
    for (const DrawItem* item : list.Sorted()) {
        drawn.push_back(item->sequence);
    }
    EXPECT_EQ(drawn, (std::vector<std::uint32_t>{5, 2, 3, 1, 4, 7, 0, 6}));

    list.Clear();
    EXPECT_TRUE(list.Empty());
    EXPECT_TRUE(list.Sorted().empty());
}

TEST(RenderList, KeepsEveryKindOfItemAndItsSpace) {
    RenderList list;
    list.AddRect({}, DrawOrder{CoordinateSpace::SCREEN, SortingLayers::DefaultId(), 0, Rect{1, 2, 3, 4}});
    list.AddLine({});
    list.AddText(TextDraw{.text = "hi"});
    list.AddSprite(SpriteDraw{.sprite = 3});
    ASSERT_EQ(list.Size(), 4u);
    const auto& items = list.Items();
    EXPECT_TRUE(std::holds_alternative<RectDraw>(items[0].shape));
    EXPECT_EQ(items[0].order.space, CoordinateSpace::SCREEN);
    EXPECT_EQ(items[0].order.clip, (Rect{1, 2, 3, 4}));
    EXPECT_TRUE(std::holds_alternative<LineDraw>(items[1].shape));
    EXPECT_EQ(std::get<TextDraw>(items[2].shape).text, "hi");
    EXPECT_EQ(std::get<SpriteDraw>(items[3].shape).sprite, 3);
    // This sprite was added without a DrawOrder, so WORLD is the default space.
    EXPECT_EQ(items[3].order.space, CoordinateSpace::WORLD);
}

TEST(SortingLayers, BuiltInOrderRegisteredOnTopUnknownIsDefault) {
    // The position in this list is the expected id, from 0 for the background to 4 for the UI, so
    // a new or moved built-in layer has to be changed here too.
    const std::vector<std::string_view> builtIn{SortingLayers::kBackground, SortingLayers::kDefault,
                                                SortingLayers::kTiles, SortingLayers::kEffects,
                                                SortingLayers::kUI};
    for (std::size_t i = 0; i < builtIn.size(); ++i) {
        EXPECT_EQ(SortingLayers::Id(builtIn[i]), static_cast<int>(i)) << builtIn[i];
    }
    EXPECT_EQ(SortingLayers::DefaultId(), SortingLayers::Id(SortingLayers::kDefault));

    const int overlay = SortingLayers::Register("TestOverlay");
    EXPECT_GT(overlay, SortingLayers::Id(SortingLayers::kUI));
    // Registering a known name again returns its existing id and adds no second layer.
    EXPECT_EQ(SortingLayers::Register("TestOverlay"), overlay);
    EXPECT_EQ(SortingLayers::Name(overlay), "TestOverlay");

    EXPECT_FALSE(SortingLayers::Contains("NoSuchLayer"));
    // An unknown name yields the same id as the default layer, so only Contains can tell the two
    // apart.
    EXPECT_EQ(SortingLayers::Id("NoSuchLayer"), SortingLayers::DefaultId());
}

} // namespace
} // namespace km
