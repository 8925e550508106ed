/*
 * Checks how GameLayout turns layer strings of cell codes into a board. LayoutBuilder fills one
 * zeroed grid per layer, and Decode joins the grids into text and parses that, so the cases take
 * the text route too. Decoding combines the layers cell by cell, trims the board to its used area
 * and moves that to the origin, so expected coordinates differ from those given to Set unless the
 * used area already starts at column 0 and row 0. Paths, header switches and category counts are
 * then read from the decoded layout.
 */
#include "levels/game_layout.h"

#include "levels/layout_builder.h"

#include <gtest/gtest.h>

namespace km {
namespace {

using test::LayoutBuilder;
using L = TILED_LAYOUT;

TEST(GameLayoutTest, TrimsToTheUsedAreaAndMovesItToTheOrigin) {
    LayoutBuilder b;
    b.Fill(0, 2, 1, 6, 9, L::BACKTILE1);
    b.Set(1, 2, 1, L::NORMALTILE_RED);
    // Overwriting the code leaves a plain 0 in the string, so this far cell must not stretch the
    // used area.
    b.Set(0, 8, 11, L::NORMAL).Set(0, 8, 11, L::EMPTY); // left empty again
    const GameLayout layout = b.Decode();
    // Columns 2 to 6 and rows 1 to 9 make 5 by 9, and old cell (2, 1) becomes (0, 0).
    EXPECT_EQ(layout.layoutCols, 5);
    EXPECT_EQ(layout.layoutRows, 9);
    EXPECT_EQ(layout.Cell(0, 0).type, 1);
    EXPECT_EQ(layout.Cell(0, 0).subType, 2);
    EXPECT_EQ(layout.Cell(0, 0).backTileLevel, 1);
    // The vacated cells are holes and keep nothing.
    EXPECT_EQ(layout.Cell(6, 9), CombinedLayoutTile{});
    EXPECT_EQ(layout.Cell(5, 9).type, 0);
    EXPECT_FALSE(layout.IsEmpty());
}

TEST(GameLayoutTest, PathCellsMoveWithTheTrim) {
    LayoutBuilder b;
    // The used area starts at (3, 2), so everything moves by that much: the arrow at (4, 5) lands
    // on (1, 3).
    b.Fill(0, 3, 2, 8, 10, L::NORMAL);
    b.Set(1, 4, 5, L::PATH_RIGHT).Set(1, 5, 5, L::PATH).Set(1, 6, 5, L::PATH).Set(1, 6, 6, L::PATH);
    const GameLayout layout = b.Decode();
    EXPECT_EQ(layout.pathData.RawData(1, 3), static_cast<int>(L::PATH_RIGHT));
    // The arrow's old position must not keep a copy of it, or a second path would start there.
    EXPECT_EQ(layout.pathData.RawData(4, 5), 0);
    const auto paths = layout.pathData.BuildPaths();
    ASSERT_EQ(paths.size(), 1u);
    const std::vector<Vector2> expected{{1, 3}, {2, 3}, {3, 3}, {3, 4}};
    EXPECT_EQ(paths[0].paths, expected);
}

TEST(GameLayoutTest, PathsAreFollowedFromTheirArrows) {
    LayoutBuilder b;
    // Filling all 9 by 12 cells means the trim moves nothing, so the path coordinates below are
    // those given to Set.
    b.Fill(0, 0, 0, 8, 11, L::NORMAL);
    // A closed 3 x 3 ring entered at its lower-left corner going up, and a straight path going left.
    b.Fill(1, 1, 1, 3, 3, L::PATH).Set(1, 2, 2, L::EMPTY).Set(1, 1, 1, L::PATH_UP);
    b.Set(1, 8, 8, L::PATH_LEFT).Set(1, 7, 8, L::PATH).Set(1, 6, 8, L::PATH);
    const auto paths = b.Decode().pathData.BuildPaths();
    ASSERT_EQ(paths.size(), 2u);
    // The arrow only sets the first step; after that the walk follows neighbouring path cells.
    // Going up from (1, 1) it runs clockwise through eight cells and stops at (2, 1), without
    // repeating the start.
    const std::vector<Vector2> ring{{1, 1}, {1, 2}, {1, 3}, {2, 3}, {3, 3}, {3, 2}, {3, 1}, {2, 1}};
    EXPECT_EQ(paths[0].paths, ring);
    EXPECT_LE(Vector2::Distance(ring.back(), ring.front()), 1.1f); // closed loop
    const std::vector<Vector2> straight{{8, 8}, {7, 8}, {6, 8}};
    EXPECT_EQ(paths[1].paths, straight);
    // The direction is that of the step from the first cell to the second, and y grows upwards, so
    // (1, 1) to (1, 2) is up.
    EXPECT_EQ(GamePathBuilder::GetPathDirection({8, 8}, {7, 8}), L::PATH_LEFT);
    EXPECT_EQ(GamePathBuilder::GetPathDirection({1, 1}, {1, 2}), L::PATH_UP);
    EXPECT_EQ(GamePathBuilder::GetPathDirection({1, 2}, {1, 1}), L::PATH_DOWN);
}

TEST(GameLayoutTest, EmptyLayoutIsAZeroBoardAndMissingLayersReadEmpty) {
    const GameLayout empty = LayoutBuilder{}.Decode();
    EXPECT_EQ(empty.layoutCols, 0);
    EXPECT_EQ(empty.layoutRows, 0);
    EXPECT_TRUE(empty.IsEmpty());

    // The first nine values are the header row and hold no board cells. The two 11s are then
    // columns 0 and 1 of the top row, while x and 99999 read as empty, which leaves 2 columns and
    // 1 row. The empty second string and the layers not given add nothing.
    const LevelStrArray shortLayers{"0, 0, 0, 0, 0, 0, 0, 0, 0, 11, 11, x, 99999", ""};
    const GameLayout partial(shortLayers);
    EXPECT_EQ(partial.layoutCols, 2);
    EXPECT_EQ(partial.layoutRows, 1);

    // A null pointer selects the built-in full board, unlike strings without any codes, which give
    // a board of size zero.
    const GameLayout fallback(nullptr);
    EXPECT_EQ(fallback.layoutCols, 9);
    EXPECT_EQ(fallback.layoutRows, 12);
    EXPECT_EQ(fallback.Cell(4, 4).backTileLevel, 2);
}

TEST(GameLayoutTest, CodesCombineAcrossLayers) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, L>> codes; // layer, code at cell (1, 1)
        CombinedLayoutTile expected;
    };
    // Layers apply from 0 upwards, so order decides the result: a back tile code below a tile sets
    // its level, the same code above a tile does not. Later codes can also wipe earlier ones: a
    // lock in layer 2 is gone once layer 3 places a cake. The expected values list type, sub type,
    // back tile level, golden flag, lock, block, web, frozen level and count-down; those left out
    // are 0 or false.
    const std::vector<Case> cases = {
        {"back tile under a tile", {{0, L::BACKTILE2}, {1, L::NORMALTILE_RED}}, {1, 2, 2}},
        {"back tile after the tile is lost", {{0, L::NORMALTILE_RED}, {1, L::BACKTILE2}}, {1, 2, 0}},
        {"golden back tile", {{0, L::BACKTILE1_GOLDEN}}, {1, 0, 1, true}},
        {"lock turns a shield into a normal tile", {{1, L::SHIELD}, {2, L::LOCK1}}, {1, 0, 0, false, 1}},
        {"web keeps a movable block", {{1, L::BLOCKMOVABLE}, {4, L::BLOCKWEB}}, {17, -1, 0, false, 0, 0, 1}},
        {"block alone makes a normal tile", {{3, L::BLOCK2}}, {1, 0, 0, false, 0, 2}},
        {"ice bomb count-down", {{1, L::ICEBOMB}, {2, L::NUMBER_INF}}, {21, -1, 0, false, 0, 0, 0, 0, 9999}},
        {"cake drops its add-ons", {{2, L::LOCK2}, {3, L::CAKE}}, {20, -1}},
        {"colour destroyer removes the back tile", {{0, L::BACKTILE2}, {1, L::COLORDESTROYER}}, {24, 0}},
        {"coin", {{0, L::NORMAL}, {1, L::COIN}}, {12, 10}},
        {"frozen over a mine resets it", {{1, L::MINE}, {2, L::FROZEN2}}, {1, 0, 0, false, 0, 0, 0, 2}},
        {"key code is left to the room rules", {{1, L::KEY}}, {}},
    };
    for (const Case& c : cases) {
        LayoutBuilder b;
        b.Set(0, 0, 0, L::NORMAL).Set(0, 2, 2, L::NORMAL); // keep (1, 1) in place
        for (const auto& [layer, code] : c.codes) {
            b.Set(layer, 1, 1, code);
        }
        EXPECT_EQ(b.Decode().Cell(1, 1), c.expected) << c.what;
    }
}

TEST(GameLayoutTest, CellTextsOutsideTheTableReadEmpty) {
    const std::vector<std::pair<const char*, int>> cases = {
        {" 70", 70}, {"71", 0},    {"12345", 0}, {"abc", 0},  {"", 0},
        {"-1", 0},   {" 11 ", 11}, {"1.5", 0},   {"+12", 12},
    };
    // Spaces around a number and a leading plus are accepted; a sign below zero, a fraction,
    // letters or a number past 70 give 0. Since 0 is also the empty cell, a damaged text becomes a
    // hole instead of stopping the load.
    for (const auto& [text, value] : cases) {
        EXPECT_EQ(GameLayout::ParseCode(text), value) << '"' << text << '"';
    }
}

TEST(GameLayoutTest, HeaderSwitchesAreKeptOnTheLayout) {
    LayoutBuilder b;
    b.Fill(0, 0, 0, 2, 2, L::NORMAL);
    // Header codes go into the first row of a layer's string, above the top board row, so the Fill
    // before cannot overwrite them.
    b.Header(0, 0, 1).Header(0, 1, 37).Header(3, 5, 30).Header(2, 2, 2);
    const GameLayout layout = b.Decode();
    EXPECT_TRUE(layout.header.useSnake);
    EXPECT_TRUE(layout.header.dropBlockMovable);
    EXPECT_TRUE(layout.header.dropLadyBug);
    // A switch whose code is absent stays off, so the codes above must not turn on more than their
    // own.
    EXPECT_FALSE(layout.header.dropIceBomb);
}

TEST(GameLayoutTest, CategoriesAndCounts) {
    const GameLayout full(nullptr);
    EXPECT_EQ(full.categoryDict.at("CatA"), 4);
    EXPECT_EQ(full.categoryDict.at("CatX"), 0);
    EXPECT_GT(full.categoryDict.at("CatB"), 0);

    LayoutBuilder single;
    single.Set(0, 4, 4, L::NORMAL);
    EXPECT_EQ(single.Decode().categoryDict.at("CatG"), 1);

    LayoutBuilder b;
    b.Fill(0, 0, 0, 4, 4, L::NORMAL);
    b.Set(1, 2, 2, L::COIN).Set(1, 0, 0, L::SHIELD).Set(2, 1, 1, L::LOCK2).Set(3, 3, 3, L::BLOCK3);
    // The other cells of column 4 and row 4 keep the area at 5 by 5, so this hole stays inside the
    // board and is counted as CatX instead of being trimmed away.
    b.Set(0, 4, 4, L::EMPTY);
    const GameLayout layout = b.Decode();
    EXPECT_EQ(layout.categoryDict.at("Coin"), 1);
    EXPECT_EQ(layout.categoryDict.at("Shield"), 1);
    EXPECT_EQ(layout.categoryDict.at("Lock2"), 1);
    EXPECT_EQ(layout.categoryDict.at("Block3"), 1);
    EXPECT_EQ(layout.categoryDict.at("CatX"), 1);
    EXPECT_EQ(layout.categoryDict.at("CatY"), 3);
    EXPECT_EQ(layout.CountLayoutType(TILE_TYPE::COIN, GameConstants::kCoinSubType), 1);
    // A name that is not on the board counts 0 and is no error.
    EXPECT_EQ(layout.CountLayoutType("Smoke"), 0);
    // Covered tiles still carry lines: the 4 x 4 block of full rows and columns, less its three Y cells.
    EXPECT_EQ(layout.categoryDict.at("CatB"), 13);
}

} // namespace
} // namespace km
