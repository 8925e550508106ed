// The saved-board string: its stored form, a save and restore round trip over every tile kind,
// the rules of when a room is saved, and strings that must make the room start fresh.
#include "board/board_state_string.h"
#include "board/obstacle_board.h"
#include "engine/core/log.h"
#include "tiles/tile_block_cake.h"
#include "tiles/tile_block_movable.h"
#include "tiles/tile_bomb_color_locked.h"
#include "tiles/tile_bomb_ice.h"
#include "tiles/tile_color_cube.h"
#include "tiles/tile_gen_coin_jar.h"
#include "tiles/tile_lady_bug.h"
#include "tiles/tile_mine.h"
#include "tiles/tile_traffic_light.h"

#include <algorithm>
#include <functional>

namespace km {
namespace {

using test::ObstacleBoard;

// Every kind that stands in a cell, with a 2 x 2 cake; rows top to bottom.
const std::vector<std::string> kEveryKind = {
    "56565656Q", "3KK434343", "1KK2S21mt", "5u565M5R5", "34D4i4y4h", "1212c1k1j",
};

// A record ends at its '~', so empty records are kept and text after the last '~' is dropped:
// "a~~b" gives "a" and "".
std::vector<std::string> Split(const std::string& s) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : s) {
        if (c == '~') {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    return out;
}

// Undoes Split for text that ends in '~', since the last record gets its '~' as well. Text
// appended to the result is therefore an unfinished record.
std::string Join(const std::vector<std::string>& records) {
    std::string s;
    for (const std::string& r : records) {
        s += r + "~";
    }
    return s;
}

// Position of a cell's tile record: column after column, each from the bottom up over 12 rows, so
// column 1 starts at 12. The cell's back tile record stands 108 further on.
int Cell(int x, int y) {
    return BoardState::IndexOf(x, y);
}

// Lines logged while it lives.
struct Logged {
    // The listener holds this object's address, so the destructor must remove it, and a Logged
    // must not be copied or moved while it listens.
    Logged() {
        TQDebug::SetEnabled(true);
        id = TQDebug::AddListener([this](LogLevel, std::string_view line) { lines.emplace_back(line); });
    }
    ~Logged() {
        TQDebug::RemoveListener(id);
        TQDebug::SetEnabled(false);
    }
    // Counts lines, not occurrences: a line that has the text twice counts once.
    int Containing(std::string_view part) const {
        return static_cast<int>(std::count_if(lines.begin(), lines.end(), [part](const std::string& l) {
            return l.find(part) != std::string::npos;
        }));
    }
    int id = 0;
    std::vector<std::string> lines;
};

// A board of every kind with add-ons, back tiles and kind values off their defaults.
std::string EveryKindSaved() {
    ObstacleBoard board(kEveryKind);
    board.Hold();
    GameLayer& layer = *board.layer;
    layer.RebuildCakePosition(-1);
    board.At<TileBlockCake>(1, 3)->level = 1;
    board.At<TileBlockCake>(2, 4)->level = 0;
    board.At<TileMine>(7, 3)->SetLevel(2);
    board.At<TileTrafficLight>(8, 3)->SetLightOn(true);
    board.At<TileBlockMovable>(5, 2)->SetLevel(1);
    // Bits 2 and 4 make the mask 4 + 16 = 20, and the face is 4; the saved record holds them as
    // its third and fourth fields, "18,3,20,4,".
    board.At<TileColorCube>(1, 2)->SetState((1 << 2) | (1 << 4), 4);
    board.At<TileBombIce>(4, 1)->targetStep = 5;
    board.At<TileLadyBug>(6, 1)->SetFacingDirection(3);
    board.At<TileGenCoinJar>(8, 0)->generatedCount = 2;
    board.At<TileBombColorLocked>(8, 5)->SetLevel(1);
    // Two add-ons on one tile, so the restore has to bring back both and still choose the right
    // current type.
    board.At(0, 0)->AddComponent(TILE_ADDON_COMPONENT::LOCK, 2, 0);
    board.At(0, 0)->AddComponent(TILE_ADDON_COMPONENT::FROZEN, 1, 0);
    board.At(1, 0)->AddComponent(TILE_ADDON_COMPONENT::BLOCK, 3, -1);
    board.At(2, 0)->AddComponent(TILE_ADDON_COMPONENT::BLOCKWEB, 1, 0);
    // The mine is at stage 2 and its lock at level 1, so a mix-up of the two values would show.
    board.At(7, 3)->AddComponent(TILE_ADDON_COMPONENT::LOCK, 1, 0);
    layer.player.levelMovedStep = 30;
    // Saved as "2,0,": the level, then the flag as a number.
    layer.AddBackTile(0, 0, 2, false);
    layer.AddBackTile(3, 5, 1, true);
    return layer.SerializeGameState();
}

TEST(BoardStateString, TheStoredFormOfATileAndItsBackTile) {
    ObstacleBoard board({"2_1", "3_4", "_56"});
    board.Hold();
    // The layout leaves the bottom left cell without a tile, so this red completes column 0 as
    // colours 2, 3, 2 from the bottom up.
    Tile* red = board.Put(0, 0, '2');
    red->AddComponent(TILE_ADDON_COMPONENT::LOCK, 1, 0);
    board.layer->AddBackTile(0, 0, 2, false);
    const std::string s = board.layer->SerializeGameState();
    // The size is fixed whatever the room: 9 x 12 = 108 tile records and as many for back tiles,
    // even for this 3 x 3 layout.
    EXPECT_EQ(std::count(s.begin(), s.end(), '~'), 216);
    // Column 0 bottom up: the locked red, a yellow, a red, then nothing up to row 11.
    EXPECT_EQ(s.rfind("1,2,0,0,0,1,0,0,0,~1,3,0,0,0,0,0,0,0,~1,2,0,0,0,0,0,0,0,~~", 0), 0u)
        << s.substr(0, 80);
    const std::vector<std::string> records = Split(s);
    ASSERT_EQ(records.size(), 216u);
    EXPECT_EQ(records[108], "2,0,");
    // The next cell up, (0, 1), has no back tile, and its record is empty but still there to keep
    // the positions.
    EXPECT_EQ(records[109], "");
}

TEST(BoardStateString, EveryKindSurvivesASaveAndARestore) {
    const std::string saved = EveryKindSaved();
    const std::vector<std::string> records = Split(saved);
    EXPECT_EQ(records[static_cast<std::size_t>(Cell(4, 1))], "21,-1,5,0,0,0,0,0,0,")
        << "ice bomb's count kept";
    EXPECT_EQ(records[static_cast<std::size_t>(Cell(1, 2))], "18,3,20,4,0,0,0,0,0,")
        << "cube mask and face (yellow shows)";
    ObstacleBoard restored(kEveryKind, 9, saved);
    EXPECT_TRUE(restored.layer->gameLoaded);
    EXPECT_EQ(restored.restoredTo, GameLayer::fsmReadyToStartGame);
    // Saving again must give the same text, so a field lost or altered by the restore fails here.
    // The checks below look at state beyond the text: room flags, the tile count and the links
    // between cake quarters.
    EXPECT_EQ(restored.layer->SerializeGameState(), saved);
    EXPECT_TRUE(restored.layer->hasLadyBug);
    EXPECT_TRUE(restored.layer->player.levelKeyDropped);
    // 9 columns x 6 rows, all filled; the cake counts once for each of its four cells.
    EXPECT_EQ(restored.layer->totalTiles, 54);
    auto* bl = restored.At<TileBlockCake>(1, 3);
    ASSERT_NE(bl, nullptr);
    EXPECT_EQ(bl->position, CAKE_POSITION::BOTTOM_LEFT);
    // The quarter diagonally opposite must point to the bottom left one, which speaks for the
    // whole cake.
    EXPECT_EQ(restored.At<TileBlockCake>(2, 4)->controllerBlockCake, bl);
    EXPECT_EQ(restored.At(0, 0)->currentType, TILE_TYPE::FROZEN) << "ice over a lock, both kept";
    EXPECT_EQ(restored.At<TileMine>(7, 3)->level(), 2) << "a locked mine keeps its stage";
}

TEST(BoardStateString, ARestoredRoomPlaysOnFromWhereItWas) {
    // Three reds in a row go at once, before any move; the ice bomb counts on from 5.
    std::vector<std::string> records(216);
    for (int x = 0; x < 9; ++x) {
        for (int y = 0; y < 6; ++y) {
            // Neighbours in a row differ by 1 and in a column by 2 (modulo 6), so no match stands
            // by chance: (0, 0) is 1, (1, 0) is 2 and (0, 1) is 3.
            const int colour = ((x + 2 * y) % 6) + 1;
            records[static_cast<std::size_t>(Cell(x, y))] = "1," + std::to_string(colour) + ",0,0,0,0,0,0,0,";
        }
    }
    // Makes the only match, in the top row: the pattern gives 2, 3, 4 there, and all three become
    // 2.
    for (int x = 3; x <= 5; ++x) {
        records[static_cast<std::size_t>(Cell(x, 5))] = "1,2,0,0,0,0,0,0,0,";
    }
    records[static_cast<std::size_t>(Cell(0, 0))] = "21,-1,5,0,0,0,0,0,0,";
    const std::vector<std::string> plain(6, "nnnnnnnnn");
    ObstacleBoard board(plain, 4, Join(records));
    ASSERT_TRUE(board.layer->gameLoaded);
    // Starts from a number other than 0, so a reset would show as well as a step wrongly counted
    // for the match.
    board.layer->player.levelMovedStep = 12;
    EXPECT_EQ(board.room.RunToPlay(), GameLayer::fsmWaitForTouch);
    EXPECT_GT(board.layer->player.levelScore, 0);
    EXPECT_EQ(board.layer->player.levelMovedStep, 12);
    auto* ice = board.At<TileBombIce>(0, 0);
    ASSERT_NE(ice, nullptr);
    // Clearing the reds scored points but was no move, so the bomb has not counted down.
    EXPECT_EQ(ice->targetStep, 5);
}

TEST(BoardStateString, RecordsOutOfRangeAreLeftForTheDrop) {
    const std::string saved = EveryKindSaved();
    // Each record breaks one rule for a tile of its cell. Colours run from 1 to 6, so 7 and 0 are
    // refused, and the sixth field, the lock, goes up to 2, so 3 is refused. For the cube at (1,
    // 2), mask 126 has all of bits 1 to 6 set and mask 1 has bit 0 set; neither is accepted.
    struct Case {
        int x, y;
        std::string record;
    } cases[] = {
        {0, 5, "0,1,0,0,0,0,0,0,0,"},   {0, 5, "9,1,0,0,0,0,0,0,0,"},    {0, 5, "26,1,0,0,0,0,0,0,0,"},
        {0, 5, "1,7,0,0,0,0,0,0,0,"},   {0, 5, "1,0,0,0,0,0,0,0,0,"},    {0, 5, "1,1,0,0,0,3,0,0,0,"},
        {0, 5, "1,1,0,0,0,0,4,0,0,"},   {0, 5, "1,1,0,0,0,0,0,2,0,"},    {0, 5, "1,1,0,0,0,0,0,0,3,"},
        {0, 5, "12,1,0,0,0,0,0,0,0,"},  {1, 2, "18,2,126,0,0,0,0,0,0,"}, {1, 2, "18,2,0,6,0,0,0,0,0,"},
        {1, 2, "18,2,1,0,0,0,0,0,0,"},  {6, 1, "22,2,4,0,0,0,0,0,0,"},   {8, 0, "13,-1,0,4,0,0,0,0,0,"},
        {4, 1, "21,-1,9,0,0,0,0,0,0,"}, {7, 3, "14,-1,3,0,0,0,0,0,0,"},  {5, 2, "17,-1,0,0,0,0,0,0,0,"},
        {8, 3, "16,-1,2,0,0,0,0,0,0,"}, {8, 5, "7,-1,2,0,0,0,0,0,0,"},
    };
    for (const Case& c : cases) {
        // Split anew in each pass, so one case's bad record does not carry over to the next.
        std::vector<std::string> records = Split(saved);
        records[static_cast<std::size_t>(Cell(c.x, c.y))] = c.record;
        ObstacleBoard board(kEveryKind, 5, Join(records));
        EXPECT_TRUE(board.layer->gameLoaded) << c.record;
        // Looked at before the room runs, while a refused cell is still empty; later the drop
        // would fill it. The good record at (0, 4) shows that the rest of the string was still
        // used.
        EXPECT_EQ(board.At(c.x, c.y), nullptr) << c.record;
        EXPECT_NE(board.At(0, 4), nullptr) << c.record;
    }
    // A cake missing a quarter: the other three are left out too.
    std::vector<std::string> records = Split(saved);
    records[static_cast<std::size_t>(Cell(2, 4))] = "";
    ObstacleBoard board(kEveryKind, 5, Join(records));
    EXPECT_TRUE(board.layer->gameLoaded);
    EXPECT_EQ(board.Count(TILE_TYPE::BLOCKCAKE), 0);
}

bool HasBackTile(const ObstacleBoard& board, int x, int y) {
    return board.layer->gameWorld->GetBackTile(x, y, static_cast<int>(WORLD_OBJECT::BACKTILE)) != nullptr;
}

TEST(BoardStateString, WhatFitsThisRoomIsRestoredAndTheDropFillsTheRest) {
    const std::string saved = EveryKindSaved();
    const std::vector<std::string> records = Split(saved);
    // Changes a copy, so each case differs from the saved room in one record only.
    auto replaced = [&records](int x, int y, const std::string& record) {
        std::vector<std::string> changed = records;
        changed[static_cast<std::size_t>(Cell(x, y))] = record;
        return Join(changed);
    };
    std::vector<std::string> back = records;
    // Takes the place of "2,0,", the back tile of cell (0, 0).
    back[108 + static_cast<std::size_t>(Cell(0, 0))] = "2,x,";
    // The same room without its top row: the records of row 5 fall on gaps.
    const std::vector<std::string> lower(kEveryKind.begin() + 1, kEveryKind.end());
    using Check = std::function<void(const ObstacleBoard&)>;
    // The coordinates are captured by value because the check runs in the loop below, long after
    // this call has returned.
    auto empty = [](int x, int y) {
        return Check([x, y](const ObstacleBoard& b) { EXPECT_EQ(b.At(x, y), nullptr); });
    };
    auto kind = [](int x, int y, TILE_TYPE type) {
        return Check([x, y, type](const ObstacleBoard& b) {
            ASSERT_NE(b.At(x, y), nullptr);
            EXPECT_EQ(b.At(x, y)->baseType, type);
        });
    };
    // Each case pairs a room layout with a saved text. Two of them set the text against the
    // layout: a shield record where the layout has no shield leaves the cell empty, while a plain
    // tile recorded over the layout's colour destroyer leaves the destroyer standing. The nine
    // fields count, not the comma after the last.
    const struct Case {
        const char* what;
        std::vector<std::string> layout;
        std::string text;
        Check check;
    } cases[] = {
        {"the back tile half missing", kEveryKind, saved.substr(0, saved.find("~2,0,~")) + "~",
         [](const ObstacleBoard& b) {
             // The text ends just before the first back tile record, leaving 108 tile records. A
             // tile record has nine fields, so the search for "~2,0,~" cannot stop early in the
             // tile half.
             EXPECT_FALSE(HasBackTile(b, 0, 0));
             EXPECT_EQ(b.At<TileMine>(7, 3)->level(), 2);
         }},
        {"cut inside the third column", kEveryKind,
         Join(std::vector<std::string>(records.begin(), records.begin() + Cell(2, 0))) + "1,2,",
         [](const ObstacleBoard& b) {
             // Cell(2, 0) is 24, so columns 0 and 1 are whole and "1,2," is a record without its
             // end.
             EXPECT_EQ(b.At(2, 0), nullptr);
             EXPECT_EQ(b.At(8, 0), nullptr);
             ASSERT_NE(b.At(1, 2), nullptr);
             EXPECT_EQ(b.At(1, 2)->baseType, TILE_TYPE::COLORCUBE) << "the columns before the cut";
             EXPECT_EQ(b.Count(TILE_TYPE::BLOCKCAKE), 0) << "half a cake is left out";
         }},
        {"too few fields", kEveryKind, replaced(0, 5, "1,2,"), empty(0, 5)},
        {"a field that is not a number", kEveryKind, replaced(0, 5, "1,2,x,0,0,0,0,0,0,"), empty(0, 5)},
        {"spaces", kEveryKind, replaced(0, 5, " 1,2,0,0,0,0,0,0,0,"), empty(0, 5)},
        {"no final comma", kEveryKind, replaced(0, 5, "1,2,0,0,0,0,0,0,0"), kind(0, 5, TILE_TYPE::NORMAL)},
        {"a tile above the room", kEveryKind, replaced(0, 6, "1,2,0,0,0,0,0,0,0,"), empty(0, 6)},
        {"a shield where the layout has none", kEveryKind, replaced(0, 5, "15,-1,0,0,0,0,0,0,0,"),
         empty(0, 5)},
        {"the colour destroyer gone", kEveryKind, replaced(2, 1, "1,2,0,0,0,0,0,0,0,"),
         kind(2, 1, TILE_TYPE::COLORDESTROYER)},
        {"a back tile that does not parse", kEveryKind, Join(back),
         [](const ObstacleBoard& b) {
             EXPECT_FALSE(HasBackTile(b, 0, 0));
             EXPECT_TRUE(HasBackTile(b, 3, 5));
         }},
        {"made for a taller room", lower, saved,
         [](const ObstacleBoard& b) {
             // Rows count from the bottom, so without the top row all other tiles keep their
             // coordinates. Only row 5 is lost, and the cake in rows 3 and 4 still has its four
             // quarters.
             EXPECT_EQ(b.At(8, 5), nullptr);
             EXPECT_FALSE(HasBackTile(b, 3, 5));
             EXPECT_EQ(b.At<TileLadyBug>(6, 1)->facingDirection(), 3);
             EXPECT_EQ(b.Count(TILE_TYPE::BLOCKCAKE), 4);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Must exist before the board, because the restore happens while the board is constructed.
        Logged log;
        ObstacleBoard board(c.layout, 5, c.text);
        EXPECT_TRUE(board.layer->gameLoaded);
        EXPECT_EQ(log.Containing("starting it fresh"), 0);
        EXPECT_NE(board.At(0, 4), nullptr);
        c.check(board);
    }
}

TEST(BoardStateString, AStringOfWhichNothingFitsStartsTheRoomFresh) {
    const std::string saved = EveryKindSaved();
    // The right number of records and one well-formed tile, but row 7 lies above a room whose rows
    // are 0 to 5.
    std::vector<std::string> above(216);
    above[static_cast<std::size_t>(Cell(0, 7))] = "1,2,0,0,0,0,0,0,0,";
    // One record too many refuses the whole text, though all its tiles are good, while the shorter
    // texts of the test before were still used as far as they went.
    const std::string cases[] = {
        saved + "~",           // 217 records
        std::string(215, '~'), // nothing in it
        "1~2~3",               // no record reads
        "garbage",             //
        Join(above),           // its only tile above this room
    };
    for (const std::string& s : cases) {
        Logged log;
        ObstacleBoard board(kEveryKind, 5, s);
        EXPECT_FALSE(board.layer->gameLoaded) << s.substr(0, 40);
        // Exactly one line: the room says once that it gave the text up.
        EXPECT_EQ(log.Containing("starting it fresh"), 1) << s.substr(0, 40);
        EXPECT_EQ(board.room.RunToPlay(), GameLayer::fsmWaitForTouch);
        EXPECT_EQ(board.Count(TILE_TYPE::SHIELD), 1) << "the layout's own board";
    }
}

TEST(BoardStateString, ARoomIsSavedOnlyInPlayAndOnlyWhenChanged) {
    ObstacleBoard board(kEveryKind);
    GameLayer& layer = *board.layer;
    int hooks = 0;
    layer.player.saveGameState = [&hooks] { ++hooks; };
    layer.player.levelBoardString = "kept";
    // With nothing changed the save must leave the old text, and the made-up "kept" would show any
    // rewrite.
    layer.player.dirtyFlag = false;
    layer.SaveGameState();
    EXPECT_EQ(layer.player.levelBoardString, "kept");
    {
        Logged log;
        layer.player.dirtyFlag = true;
        // Losing and regaining the focus writes the board once in all, not once for each change.
        Application::SetFocus(false);
        Application::SetFocus(true);
        EXPECT_EQ(log.Containing("<color=green>Gameboard Serialized</color>"), 1);
    }
    EXPECT_EQ(layer.player.levelBoardString, layer.SerializeGameState());
    // Counted from the start of the test, the unchanged save included, so the hook's calls do not
    // match the single serialization one for one.
    EXPECT_EQ(hooks, 2);
    layer.fsm.ChangeState(GameLayer::fsmReadyToStartGame);
    // Set again so that the empty text below comes from the room's state and not from a clean
    // flag.
    layer.player.dirtyFlag = true;
    layer.SaveGameState();
    EXPECT_EQ(layer.player.levelBoardString, "") << "a room not in play is filled anew";
}

} // namespace
} // namespace km
