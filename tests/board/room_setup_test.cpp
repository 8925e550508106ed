/*
 * Builds small rooms from text layouts, runs the GameLayer state machine on them without a display
 * and checks the board that set-up leaves behind. Most tests construct a HeadlessRoom from layout
 * strings and a seed, advance it with RunToPlay or RunUntil, then read the layer, its GameWorld
 * and its player link. Reaching fsmWaitForTouch means the room became playable, while
 * fsmGameContinue is where rooms that cannot be filled end up. A few tests create the GameLayer by
 * hand instead, and these reset the shared Application state before and after themselves.
 */
#include "board/back_tile.h"
#include "board/board_test_support.h"
#include "board/floor.h"
#include "engine/core/log.h"
#include "engine/core/scene_manager.h"
#include "tiles/tile_block_cake.h"
#include "tiles/tile_bomb_ice.h"

#include <gtest/gtest.h>

#include <set>

namespace km {
namespace {

using test::HeadlessRoom;
using test::LayerString;
using test::LayoutCodes;

// The order of the entries matters: back tiles first, then tiles, then addons. The first two are
// present even when the tile list is empty, whereas an empty addon list adds no third entry, so a
// room without addons is described by two strings.
LevelStrArray Room(const std::vector<std::string>& backs, const std::vector<std::string>& tiles,
                   const std::vector<std::string>& addons = {}) {
    LevelStrArray strings{LayerString(backs, LayoutCodes()), LayerString(tiles, LayoutCodes())};
    if (!addons.empty()) {
        strings.push_back(LayerString(addons, LayoutCodes()));
    }
    return strings;
}

// A full board of random gems on strength-2 back tiles.
LevelStrArray FullRoom() {
    // Twelve rows of nine give 108 cells. The empty tile layer pins none of them, so the fill has
    // to choose each gem and the seed decides the outcome.
    return Room(std::vector<std::string>(12, "bbbbbbbbb"), {});
}

// A board with a hole in the middle, a gap column segment and a few fixed kinds.
LevelStrArray ShapedRoom() {
    // The first string is the top row, so string index i is board row 11 - i. The golden pair at
    // index 9 lands on row 2, and the lock at index 7 on row 4. Later tests check these cells by
    // coordinate and count the 11 gaps, so changing a character here means changing their numbers
    // too.
    return Room(
        {
            "bbbbbbbbb",
            "bbbbbbbbb",
            "bbbbbbbbb",
            "bbb...bbb",
            "bbb...bbb",
            "bbb.b.bbb",
            "bbb...bbb",
            "bbbbbbbbb",
            "bbbbbbbbb",
            "GGbbbbbbb",
            "bbbbbbbbb",
            "bbbbbbbbb",
        },
        {
            ".........",
            ".........",
            ".........",
            ".........",
            ".........",
            ".........",
            ".........",
            ".........",
            ".........",
            ".........",
            "c...1....",
            ".........",
        },
        {
            ".........",
            ".........",
            ".........",
            ".........",
            ".........",
            ".........",
            ".........",
            "L.......F",
            ".........",
            ".........",
            ".........",
            "........W",
        });
}

bool HasMatch(GameLayer& layer) {
    return layer.gameWorld->HasAnyMatch();
}

TEST(RoomSetup, ReachesTheWaitForASwapHeadless) {
    HeadlessRoom room(FullRoom(), 1);
    // Stopping at the state just before play lets the next line check that input is still off
    // there. RunToPlay then carries on from this point rather than starting again.
    EXPECT_EQ(room.RunUntil({GameLayer::fsmReadyToStartGame}), GameLayer::fsmReadyToStartGame);
    EXPECT_FALSE(room.layer->userInteractionEnabled);
    EXPECT_EQ(room.RunToPlay(), GameLayer::fsmWaitForTouch);
    EXPECT_TRUE(room.layer->fsm.IsStateActive(GameLayer::fsmGameInProgress));
    EXPECT_TRUE(room.layer->IsGameInProgress());
    EXPECT_TRUE(room.layer->IsTouchAllowed());
    EXPECT_TRUE(room.layer->userInteractionEnabled);
    EXPECT_FALSE(room.layer->gameLoaded);
    // The wait's first look at the settled board ran the move search and picked a hint.
    room.RunUntil({"never"}, 3);
    EXPECT_TRUE(room.layer->swapInput.checkedNoMove);
    EXPECT_TRUE(room.layer->swapInput.aHint.has_value());
    EXPECT_EQ(room.layer->fsm.GetCurrentStateName(), GameLayer::fsmWaitForTouch);
}

// Odd seeds take the full room and even seeds the shaped one, so each layout is tried with 20
// different fills. The seed is added to the messages because a failure may show up for one fill
// only.
TEST(RoomSetup, FillLeavesNoMatchAndAtLeastThreeMovesForManySeeds) {
    for (std::uint64_t seed = 1; seed <= 40; ++seed) {
        HeadlessRoom room(seed % 2 ? FullRoom() : ShapedRoom(), seed);
        ASSERT_EQ(room.RunToPlay(), GameLayer::fsmWaitForTouch) << "seed " << seed;
        GameLayer& layer = *room.layer;
        EXPECT_FALSE(HasMatch(layer)) << "seed " << seed;
        // Rebuilds possibleSwapList for the board as it stands now, so the size check below does
        // not depend on when the list was last filled.
        layer.DetectPossibleSwap();
        EXPECT_GE(layer.possibleSwapList.size(), 3u) << "seed " << seed;
        EXPECT_TRUE(layer.IsBoardStable());
        // The gaps do not count as tiles: the full room holds 108, the shaped one 108 - 11 = 97.
        EXPECT_EQ(layer.totalTiles, seed % 2 ? 108 : 108 - 11);
    }
}

TEST(RoomSetup, SameSeedSameBoard) {
    // The room is local to the lambda, so each call builds a fresh one and destroys it before the
    // next begins. Calling it twice with the same seed therefore compares two independent set-ups,
    // not one board with itself.
    auto colours = [](std::uint64_t seed) {
        HeadlessRoom room(ShapedRoom(), seed);
        room.RunToPlay();
        std::vector<int> out;
        for (int x = 0; x < 9; ++x) {
            for (int y = 0; y < 12; ++y) {
                const Tile* t = room.layer->gameWorld->TileAt(x, y);
                // Packs colour and kind into one number, so a difference in either shows up:
                // subtype 3 with kind 0 gives 300. A cell without a tile gives -1, which keeps the
                // holes in the comparison and avoids reading through a null pointer.
                out.push_back(t ? t->currentSubType * 100 + static_cast<int>(t->currentType) : -1);
            }
        }
        return out;
    };
    EXPECT_EQ(colours(5), colours(5));
    EXPECT_NE(colours(5), colours(6));
}

TEST(RoomSetup, LaysAddonsBackTilesAndCoinsWhereTheLayoutSays) {
    HeadlessRoom room(ShapedRoom(), 3);
    ASSERT_EQ(room.RunToPlay(), GameLayer::fsmWaitForTouch);
    GameLayer& layer = *room.layer;
    GameWorld& w = *layer.gameWorld;
    const int backTag = static_cast<int>(WORLD_OBJECT::BACKTILE);
    // The hole (columns 3..5, rows 5..8, except cell (4, 6)) has no tile and no back tile.
    EXPECT_EQ(w.TileAt(3, 5), nullptr);
    EXPECT_EQ(w.GetBackTile(3, 5, backTag), nullptr);
    // The single cell inside the hole shows that gaps are taken cell by cell and not as a
    // rectangle. The assertion also guards the calls below, which would otherwise go through a
    // null pointer if the cell had been left empty.
    ASSERT_NE(w.TileAt(4, 6), nullptr);
    EXPECT_EQ(w.GetBackTile(4, 6, backTag)->level(), 2);
    // Golden back tiles at (0, 2) and (1, 2), strength 1.
    ASSERT_NE(w.GetBackTile(0, 2, backTag), nullptr);
    EXPECT_TRUE(w.GetBackTile(0, 2, backTag)->golden());
    EXPECT_EQ(w.GetBackTile(0, 2, backTag)->level(), 1);
    EXPECT_FALSE(w.GetBackTile(2, 2, backTag)->golden());
    // Golden back tiles are part of this count: 108 cells less 11 gaps is 97, with the two golden
    // ones among them.
    EXPECT_EQ(layer.player.levelBackTilesOrgCount, 108 - 11);
    // A coin at (0, 1), a fixed white gem at (4, 1).
    EXPECT_EQ(w.TileAt(0, 1)->currentType, TILE_TYPE::COIN);
    EXPECT_EQ(w.TileAt(0, 1)->currentSubType, GameConstants::kCoinSubType);
    EXPECT_EQ(w.TileAt(4, 1)->currentSubType, 1);
    // Coins: one coin, two golden back tiles.
    EXPECT_EQ(layer.player.levelMaxCoin, 3);
    // Lock at (0, 4), ice at (8, 4), web at (8, 0).
    EXPECT_EQ(w.TileAt(0, 4)->currentType, TILE_TYPE::LOCK);
    EXPECT_EQ(w.TileAt(0, 4)->GetAddonComponentLevel(TILE_ADDON_COMPONENT::LOCK), 1);
    EXPECT_FALSE(w.TileAt(0, 4)->movable);
    EXPECT_EQ(w.TileAt(8, 4)->currentType, TILE_TYPE::FROZEN);
    // Being movable and being touchable are separate properties. The lock clears movable, while
    // ice leaves it set and refuses touch instead, so code that handles one of these addons cannot
    // stand in for the other.
    EXPECT_TRUE(w.TileAt(8, 4)->movable);
    EXPECT_FALSE(w.TileAt(8, 4)->touchable());
    EXPECT_EQ(w.TileAt(8, 0)->currentType, TILE_TYPE::BLOCKWEB);
    // The hole: 11 gaps enclosed by layout cells.
    EXPECT_EQ(layer.trappedHolesList.size(), 11u);
}

TEST(RoomSetup, SpawnPointsAndTeleportsOnTheRightCells) {
    // Column 1 is cut by a gap at rows 3..4: the segment below it is fed by a teleport.
    // Column 4 has a colour destroyer on top of row 2, so row 1 is a column top as well.
    HeadlessRoom room(Room(
                          {
                              "bbbbbbbbb",
                              "bbbbbbbbb",
                              "bbbbbbbbb",
                              "bbbbbbbbb",
                              "bbbbbbbbb",
                              "bbbbbbbbb",
                              "bbbbbbbbb",
                              "b.bbbbbbb",
                              "b.bbbbbbb",
                              "bbbbbbbbb",
                              "bbbbbbbbb",
                              "bbbbbbbbb",
                          },
                          {}),
                      4);
    ASSERT_EQ(room.RunToPlay(), GameLayer::fsmWaitForTouch);
    const GameLayer& layer = *room.layer;
    // Row 2 of column 1 is fed diagonally from columns 0 and 2, so no teleport there.
    EXPECT_TRUE(layer.teleportList.empty());
    // One spawn point per column, although column 1 has gaps at rows 3 and 4. The loop also fixes
    // the order of the list, since entry x must belong to column x, and the height: row 12 is one
    // above the top row, 11.
    ASSERT_EQ(layer.spawnPointList.size(), 9u);
    for (int x = 0; x < 9; ++x) {
        EXPECT_EQ(layer.spawnPointList[static_cast<std::size_t>(x)], (SpawnPointData{x, 12, 0}));
    }
}

TEST(RoomSetup, TeleportJoinsTheSegmentsOfAnIsolatedColumn) {
    // A gap row: the lower part can only be fed by jumping the gap, column by column.
    HeadlessRoom room(Room({"bbbb", "bbbb", "bbbb", "bbbb", "....", "bbbb", "bbbb", "bbbb"}, {}), 4);
    ASSERT_EQ(room.RunToPlay(), GameLayer::fsmWaitForTouch);
    const GameLayer& layer = *room.layer;
    ASSERT_EQ(layer.teleportList.size(), 4u);
    ASSERT_EQ(layer.spawnPointList.size(), 4u);
    for (int x = 0; x < 4; ++x) {
        // The teleport pairs the gap cell (x, 3) with (x, 2), the top cell of the lower segment.
        // The spawn point stays above the whole column at row 8, so the lower segment gets no
        // spawn point of its own.
        EXPECT_EQ(layer.teleportList[static_cast<std::size_t>(x)], (TeleportData{x, 3, x, 2}));
        EXPECT_EQ(layer.spawnPointList[static_cast<std::size_t>(x)], (SpawnPointData{x, 8, 0}));
    }
}

TEST(RoomSetup, ColourDestroyersAboveMakeAColumnTop) {
    // Nothing falls through a colour destroyer: the row under a row of them is fed by its own
    // spawn points, and so is the destroyer row itself.
    HeadlessRoom room(
        Room({"bbbb", "bbbb", "bbbb", "bbbb", "bbbb"}, {"DDDD", "....", "....", "....", "...."}), 2);
    ASSERT_EQ(room.RunToPlay(), GameLayer::fsmWaitForTouch);
    // A set makes the comparison independent of the order in which spawn points are found.
    std::set<std::pair<int, int>> spawns;
    for (const SpawnPointData& s : room.layer->spawnPointList) {
        spawns.insert({s.x, s.y});
    }
    // The destroyers fill row 4, the top one. Each column then needs a spawn point at row 5 for
    // the destroyer itself and one at row 4, in the destroyer's own cell, for the tiles from row 3
    // down.
    const std::set<std::pair<int, int>> expected{{0, 4}, {0, 5}, {1, 4}, {1, 5},
                                                 {2, 4}, {2, 5}, {3, 4}, {3, 5}};
    EXPECT_EQ(spawns, expected);
    EXPECT_TRUE(room.layer->teleportList.empty());
    EXPECT_FALSE(room.layer->CanDestroyTile(0, 4));
    EXPECT_TRUE(room.layer->CanDestroyTile(0, 3));
}

TEST(RoomSetup, AnUnfillableRoomTakesTheResetPathAndStops) {
    // Three layout coins in a row always match: the fill must give up, not hang.
    HeadlessRoom room(Room({"bbb", "bbb", "bbb"}, {"...", "...", "ccc"}), 9);
    bool asked = false;
    // Installed before the room runs, so the request cannot be missed. Whether it was made is
    // checked only after the further run below, because it may follow some time after
    // fsmGameContinue is reached.
    room.layer->player.requestNewGame = [&asked] { asked = true; };
    EXPECT_EQ(room.RunToPlay(), GameLayer::fsmGameContinue);
    EXPECT_NE(room.layer->unplayableReason.find("fixed tiles form a match"), std::string::npos)
        << room.layer->unplayableReason;
    EXPECT_FALSE(room.layer->userInteractionEnabled);
    // Nothing after the failed fill was laid.
    EXPECT_EQ(room.layer->gameWorld->CountObjectWithTag(static_cast<int>(WORLD_OBJECT::BACKTILE)), 0);
    // No state shown here has the name "never", so this run serves to let the game go on up to its
    // limit instead of stopping at a state.
    room.RunUntil({"never"}, 60);
    EXPECT_TRUE(asked);
}

TEST(RoomSetup, TinyRoomWithTooFewMovesResets) {
    // A 2 x 2 room can never show three moves.
    HeadlessRoom room(Room({"bb", "bb"}, {}), 2);
    EXPECT_EQ(room.RunToPlay(), GameLayer::fsmGameContinue);
    EXPECT_NE(room.layer->unplayableReason.find("no swap of two tiles can ever make a match"),
              std::string::npos)
        << room.layer->unplayableReason;
}

TEST(RoomSetup, AdjacentShieldsLeaveOnlyTheLaterOne) {
    // A tile layer with a single string describes the bottom row, as the checks on row 0 show. Of
    // the two neighbours, the one at the lower column turns into a normal gem and the one at
    // column 1 stays a shield.
    HeadlessRoom room(Room(std::vector<std::string>(12, "bbbbbbbbb"), {"SS......."}), 5);
    ASSERT_EQ(room.RunToPlay(), GameLayer::fsmWaitForTouch);
    EXPECT_EQ(room.layer->gameWorld->TileAt(0, 0)->currentType, TILE_TYPE::NORMAL);
    EXPECT_EQ(room.layer->gameWorld->TileAt(1, 0)->currentType, TILE_TYPE::SHIELD);
}

TEST(RoomSetup, CakesAreGroupedAndIceBombsCountDown) {
    // The two strings are rows 1 and 0, so the four k cells form one square from (0, 0) to (1, 1).
    // The 9 in the addon layer sits on the same cell as the ice bomb, (8, 0), and supplies its
    // count-down.
    HeadlessRoom room(Room(std::vector<std::string>(12, "bbbbbbbbb"), {"kk.......", "kk......i"},
                           {".........", "........9"}),
                      6);
    ASSERT_EQ(room.RunToPlay(), GameLayer::fsmWaitForTouch);
    GameWorld& w = *room.layer->gameWorld;
    auto* bl = dynamic_cast<TileBlockCake*>(w.TileAt(0, 0));
    auto* tr = dynamic_cast<TileBlockCake*>(w.TileAt(1, 1));
    // dynamic_cast gives null for a missing tile as well as for one of another type, so both
    // pointers are checked before they are used.
    ASSERT_TRUE(bl && tr);
    EXPECT_EQ(bl->position, CAKE_POSITION::BOTTOM_LEFT);
    EXPECT_EQ(tr->position, CAKE_POSITION::TOP_RIGHT);
    // The four parts act as one cake: the bottom-left part is the controller, and the other parts
    // are expected to point to it, as the top-right one does here.
    EXPECT_EQ(tr->controllerBlockCake, bl);
    EXPECT_EQ(tr->level, 3);
    auto* ice = dynamic_cast<TileBombIce*>(w.TileAt(8, 0));
    ASSERT_NE(ice, nullptr);
    // A count-down of 9 arms it on the ninth move, as a new ice bomb: nothing counted yet.
    EXPECT_EQ(ice->targetStep, 0);
}

TEST(RoomSetup, BorderPiecesFollowTheOutline) {
    HeadlessRoom room(Room({"bb", "bb"}, {}), 1);
    // A board this small never gets as far as play, so RunToPlay is no use here. The run stops at
    // whichever of the three states comes first, by which time the border pieces must exist.
    room.RunUntil({GameLayer::fsmCheckGameContinue, GameLayer::fsmFillTiles, GameLayer::fsmGameContinue});
    std::vector<int> shapes;
    for (Floor* f : room.layer->gameObject()->GetComponentsInChildren<Floor>()) {
        shapes.push_back(f->shape);
    }
    // A 2 x 2 board: 9 corner points, the centre one is inside (15) and gets no piece.
    EXPECT_EQ(shapes.size(), 8u);
}

TEST(RoomSetup, RoomMissingFromTheLevelFileStopsWithAReason) {
    Application::ResetForTests();
    TilePrefabs::RegisterAll();
    GameObject::Create("TilePool")->AddComponent<TilePool>();
    GameLayer* layer = GameObject::Create("GameLayer")->AddComponent<GameLayer>();
    layer->player.currentStage = 1;
    // The level is counted from zero while the message counts rooms from one, so 5000 here is
    // reported as room 5001.
    layer->player.gameLevel = 5000;
    for (int i = 0; i < 10; ++i) {
        Application::RunFrame(0.05f);
    }
    // After ten frames the machine is still in the set-up state: a missing room stops it there
    // with setupError filled in, and it does not move on to an empty board.
    EXPECT_EQ(layer->fsm.GetCurrentStateName(), GameLayer::fsmSetupGameBoard);
    EXPECT_NE(layer->setupError.find("room 5001"), std::string::npos);
    Application::ResetForTests();
}

TEST(RoomSetup, SubstituteStageIsKeptWhileASavedBoardExists) {
    Application::ResetForTests();
    GameLayer* layer = GameObject::Create("GameLayer")->AddComponent<GameLayer>();
    // A fixed seed makes the substitute numbers the same in every run, so the check for more than
    // one distinct number below cannot fail by chance.
    Random::InitState(11);
    layer->player.currentStage = 1500;
    const int first = layer->StageFileForRoom();
    EXPECT_GE(first, 100);
    EXPECT_LE(first, 999);
    // As long as this string is not empty, repeated calls must return the number drawn first.
    // Otherwise a saved board could be combined with the layout of a different stage.
    layer->player.levelBoardString = "saved";
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(layer->StageFileForRoom(), first);
    }
    // With the saved board gone, each call is free to draw again, so 20 calls must produce at
    // least two different numbers. Stage 7, by contrast, is returned unchanged at the end.
    layer->player.levelBoardString.clear();
    std::set<int> drawn;
    for (int i = 0; i < 20; ++i) {
        drawn.insert(layer->StageFileForRoom());
    }
    EXPECT_GT(drawn.size(), 1u);
    layer->player.currentStage = 7;
    EXPECT_EQ(layer->StageFileForRoom(), 7);
    Application::ResetForTests();
}

TEST(RoomSetup, PauseFocusAndQuitSaveTheRoom) {
    HeadlessRoom room(FullRoom(), 1);
    ASSERT_EQ(room.RunToPlay(), GameLayer::fsmWaitForTouch);
    int boardSaves = 0;
    int playerSaves = 0;
    // The counters are attached only once play has been reached, so saves made during set-up are
    // not counted. Four events follow, yet each counter must end at 2: coming back to the game
    // does not save as often as leaving it.
    room.layer->player.saveGameState = [&] { ++boardSaves; };
    room.layer->player.savePlayer = [&](PlayerRoomLink&) { ++playerSaves; };
    std::vector<std::string> lines;
    const int id = TQDebug::AddListener([&](LogLevel, std::string_view line) { lines.emplace_back(line); });
    TQDebug::SetEnabled(true);
    Application::SetPaused(true);
    Application::SetPaused(false);
    Application::SetFocus(false);
    Application::SetFocus(true);
    TQDebug::SetEnabled(false);
    // The listener holds a reference to the local vector, so it has to be removed before the test
    // returns. Otherwise a later log line would be written to a vector that no longer exists.
    TQDebug::RemoveListener(id);
    EXPECT_EQ(boardSaves, 2);
    EXPECT_EQ(playerSaves, 2);
    const std::vector<std::string> expected{
        "GameLayer: OnApplicationPause - paused", "GameLayer: OnApplicationPause - resumed",
        "GameLayer: OnApplicationFocus - lost focus", "GameLayer: OnApplicationFocus - get focus"};
    for (const std::string& e : expected) {
        EXPECT_NE(std::find(lines.begin(), lines.end(), e), lines.end()) << e;
    }
}

TEST(RoomSetup, PausedMachineHoldsItsState) {
    HeadlessRoom room(FullRoom(), 1);
    room.RunUntil({GameLayer::fsmReadyToStartGame});
    // From this state the room would normally go on to play by itself. Staying put through a long
    // run shows that the pause stops the machine, and the final RunToPlay shows that it resumes
    // from the same state.
    room.layer->Paused(true);
    room.RunUntil({"never"}, 100);
    EXPECT_EQ(room.layer->fsm.GetCurrentStateName(), GameLayer::fsmReadyToStartGame);
    room.layer->Paused(false);
    EXPECT_EQ(room.RunToPlay(), GameLayer::fsmWaitForTouch);
}

TEST(RoomSetup, DelayedDropChangeAfterTheRoomEndedDoesNothing) {
    HeadlessRoom room(FullRoom(), 1);
    ASSERT_EQ(room.RunToPlay(), GameLayer::fsmWaitForTouch);
    // Once the room is won, late requests for the drop or destroy state must be ignored. If either
    // took effect, a finished room would start moving again and lose its result state.
    room.layer->ChangeFSMState(GameLayer::fsmGameWin);
    room.layer->ChangeFSMWaitForDropState();
    room.layer->ChangeFSMDestroyState();
    EXPECT_EQ(room.layer->fsm.GetCurrentStateName(), GameLayer::fsmGameWin);
    EXPECT_FALSE(room.layer->userInteractionEnabled);
}

} // namespace
} // namespace km

namespace km {
namespace {

TEST(RoomSetup, APlayableBoardIsKeptAndNeverResets) {
    test::HeadlessRoom room(
        LevelStrArray{test::LayerString(std::vector<std::string>(12, "bbbbbbbbb"), test::LayoutCodes())}, 8);
    ASSERT_EQ(room.RunToPlay(), GameLayer::fsmWaitForTouch);
    std::vector<int> before;
    for (int x = 0; x < 9; ++x) {
        for (int y = 0; y < 12; ++y) {
            // No null check is needed, because the layout has no gaps and the room has reached
            // play, so all 108 cells hold a tile.
            before.push_back(room.layer->gameWorld->TileAt(x, y)->currentSubType);
        }
    }
    // Running the check on a board that is already playable must return true and change nothing:
    // no reset requested, no change of state and the same colour in each cell as before.
    EXPECT_TRUE(room.layer->CheckAndGenerateValidBoard(false, false));
    EXPECT_FALSE(room.layer->roomResetRequested);
    EXPECT_EQ(room.layer->fsm.GetCurrentStateName(), GameLayer::fsmWaitForTouch);
    std::vector<int> after;
    for (int x = 0; x < 9; ++x) {
        for (int y = 0; y < 12; ++y) {
            after.push_back(room.layer->gameWorld->TileAt(x, y)->currentSubType);
        }
    }
    EXPECT_EQ(before, after);
}

TEST(RoomSetup, ASavedBoardStillGivesAPlayableRoom) {
    test::HeadlessRoom room(
        LevelStrArray{test::LayerString(std::vector<std::string>(12, "bbbbbbbbb"), test::LayoutCodes())}, 8);
    // Set after the room is built but before its first run, so that set-up already finds a saved
    // board.
    room.layer->player.levelBoardString = "1~2~3";
    // The run would stop at fsmFillTiles if the machine entered it. Getting fsmReadyToStartGame
    // back therefore shows that a room with a saved board bypasses that state.
    EXPECT_EQ(room.RunUntil({GameLayer::fsmFillTiles, GameLayer::fsmReadyToStartGame}),
              GameLayer::fsmReadyToStartGame);
    EXPECT_EQ(room.RunToPlay(), GameLayer::fsmWaitForTouch);
    EXPECT_EQ(room.layer->player.levelBoardString, "1~2~3");
}

} // namespace
} // namespace km

namespace km {
namespace {

TEST(RoomSetup, CoinJarsCountTheCoinsTheyWillRelease) {
    test::HeadlessRoom room(
        LevelStrArray{test::LayerString(std::vector<std::string>(12, "bbbbbbbbb"), test::LayoutCodes()),
                      test::LayerString({"....j...."}, test::LayoutCodes())},
        4);
    ASSERT_EQ(room.RunToPlay(), GameLayer::fsmWaitForTouch);
    // The layout has one jar, no loose coins and no golden back tiles, so all three coins come
    // from the jar. CountTileTotal must agree, counting the jar as 3 and not as a single tile.
    EXPECT_EQ(room.layer->player.levelMaxCoin, 3);
    EXPECT_EQ(room.layer->gameWorld->CountTileTotal(static_cast<int>(TILE_TYPE::GENCOINJAR), -1), 3);
}

} // namespace
TEST(RoomSetup, APhaseRunBeforeTheRoomHasItsWorldIsReportedNotSkippedSilently) {
    Application::ResetForTests();
    GameLayer* layer = GameObject::Create("GameLayer")->AddComponent<GameLayer>();
    // No frame has been run since the layer was created, so set-up has not made the world yet. The
    // calls below depend on that.
    ASSERT_EQ(layer->gameWorld, nullptr) << "set-up has not run yet";
    std::vector<std::string> lines;
    const int id = TQDebug::AddListener([&](LogLevel, std::string_view line) { lines.emplace_back(line); });
    TQDebug::SetEnabled(true);
    // Each phase, run too early, gives the harmless answer and says which phase it was.
    layer->DetectPossibleSwap();
    EXPECT_TRUE(layer->IsBoardStable());
    EXPECT_FALSE(layer->RequestSwap(0, 0, 0));
    EXPECT_FALSE(layer->LoadGameState());
    // This call returns nothing that is checked here, so its log line is the only evidence that it
    // noticed the missing world. The same goes for DetectPossibleSwap and DestroyBackTile.
    layer->PerformDropTiles();
    EXPECT_FALSE(layer->PerformCPUMovement());
    EXPECT_FALSE(layer->AnySpecialTileNeedDestroy());
    EXPECT_TRUE(layer->CanDestroyTile(0, 0));
    layer->DestroyBackTile(0.0f, 0.0f, 0.0f, false);
    TQDebug::SetEnabled(false);
    TQDebug::RemoveListener(id);
    // The reset can come before the log is examined because the listener stored each line as its
    // own string. From here on the test uses only those lines and no longer touches the layer.
    Application::ResetForTests();
    // Looks for the phase name together with the fixed text around it, so a line about one phase
    // cannot pass for another, and extra text before or after the message does no harm.
    const auto said = [&](const std::string& phase) {
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.find("GameLayer: " + phase + " ran before the room had its world") != std::string::npos;
        });
    };
    for (const char* phase :
         {"DetectPossibleSwap", "IsBoardStable", "RequestSwap", "LoadGameState", "PerformDropTiles",
          "PerformCPUMovement", "AnySpecialTileNeedDestroy", "CanDestroyTile", "DestroyBackTile"}) {
        EXPECT_TRUE(said(phase)) << phase;
    }
}

} // namespace km
