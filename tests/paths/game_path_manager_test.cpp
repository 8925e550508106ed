/*
 * Checks how tiles ride along the paths drawn on a board, both in the grid and on screen. Each
 * test draws a small room as text, lets it run until it waits for a swap, and has the path manager
 * built from it. It then notes which tile sits on each path cell, triggers a shift and compares.
 * The grid changes at once while the tiles on screen take about half a second, so grid checks can
 * follow directly, but position checks need frames to be run first.
 */
#include "board/board_test_support.h"
#include "engine/core/game_object.h"
#include "engine/render/animator.h"
#include "paths/game_path_manager.h"
#include "tiles/tile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

namespace km {
namespace {

using test::HeadlessRoom;
using test::LayerString;
using test::LayoutCodes;

// Path pictures: 'o' a path cell, '^' 'v' '>' '<' start cells pointing to the second cell.
const std::map<char, int>& PathCodes() {
    static const std::map<char, int> codes = {{'o', 51}, {'^', 52}, {'v', 53}, {'>', 54}, {'<', 55}};
    return codes;
}

// A room of normal tiles with the pictured paths, run to the wait for a swap, with its
// paths built. Cells are (x, y) with y = 0 at the bottom picture row.
class PathRoom : public ::testing::Test {
protected:
    // The board layer gets the same size as the path picture and is filled with one kind of tile,
    // so each path cell starts with a tile on it. The paths are set up only after the room has
    // settled, so no tile is still falling when a test triggers a shift.
    void Start(const std::vector<std::string>& paths) {
        const std::vector<std::string> board(paths.size(), std::string(paths.front().size(), 'b'));
        room = std::make_unique<HeadlessRoom>(
            LevelStrArray{LayerString(board, LayoutCodes()), LayerString(paths, PathCodes())}, 11);
        ASSERT_EQ(room->RunToPlay(), GameLayer::fsmWaitForTouch);
        layer = room->layer;
        manager = GamePathManager::SetupForRoom(*layer);
    }
    void TearDown() override { room.reset(); }
    Tile* At(int x, int y) const { return layer->gameWorld->TileAt(x, y); }
    // Entry i is the tile on path cell i, or null for a gap. Take this list before Execute,
    // because the grid holds the new order as soon as it returns.
    std::vector<Tile*> Riders(const GamePath& path) const {
        std::vector<Tile*> out;
        for (const Vector2& c : path.paths) {
            out.push_back(At(static_cast<int>(c.x), static_cast<int>(c.y)));
        }
        return out;
    }
    static void Run(float seconds) {
        // The added half rounds to the nearest frame count. Without it, a quotient just under a
        // whole number, say 51.99 for 0.52 seconds, would lose a frame.
        for (int i = 0; i < static_cast<int>(seconds / 0.01f + 0.5f); ++i) {
            Application::RunFrame(0.01f);
        }
    }
    static void ExpectAt(const Tile* t, Vector2 cell, float tolerance = 1e-3f) {
        // The assert leaves this helper only, which is enough to keep a null tile from being
        // dereferenced below.
        ASSERT_NE(t, nullptr);
        EXPECT_NEAR(t->transform()->localPosition().x, cell.x, tolerance);
        EXPECT_NEAR(t->transform()->localPosition().y, cell.y, tolerance);
    }
    // Every rider sits one cell further along (the last on the first), in the grid at once
    // and on screen once the shift is over.
    void ExpectShifted(const GamePath& path, const std::vector<Tile*>& before) {
        const std::size_t n = path.paths.size();
        // Pointers are compared, so a gap has to move along like a tile: with four cells,
        // before[3] must now be on cell 0 and a null before[2] on cell 3.
        const std::vector<Tile*> now = Riders(path);
        for (std::size_t i = 0; i < n; ++i) {
            EXPECT_EQ(now[(i + 1) % n], before[i]) << "rider of cell " << i;
        }
    }

    std::unique_ptr<HeadlessRoom> room;
    GameLayer* layer = nullptr;
    GamePathManager* manager = nullptr;
};

TEST_F(PathRoom, ClosedLoopCarriesEveryTileOneCellRound) {
    Start({"ooo", "o.o", ">oo"});
    ASSERT_EQ(manager->pathList.size(), 1u);
    const GamePath& loop = manager->pathList[0];
    // The ring has 8 cells around an empty centre. It starts at (0,0) heading right, so cell 7 is
    // (0,1), right above the start.
    ASSERT_EQ(loop.paths.size(), 8u);
    const std::vector<Tile*> before = Riders(loop);
    ASSERT_TRUE(std::all_of(before.begin(), before.end(), [](Tile* t) { return t != nullptr; }));
    EXPECT_TRUE(manager->Execute());
    ExpectShifted(loop, before);
    EXPECT_TRUE(before[7]->moving);
    // A quarter of a second is half the shift, so the last tile should be near (0, 0.5). The
    // remaining 0.27 seconds go slightly past the end, so the final positions can be checked
    // tightly.
    Run(0.25f);
    // Halfway: the last tile is half way from the last cell to the first (a plain step).
    ExpectAt(before[7], (loop.paths[7] + loop.paths[0]) * 0.5f, 0.03f);
    Run(0.27f);
    for (std::size_t i = 0; i < 8; ++i) {
        ExpectAt(before[i], loop.paths[(i + 1) % 8]);
        EXPECT_FALSE(before[i]->moving);
    }
}

TEST_F(PathRoom, OpenPathWrapsItsLastTileRoundBehindTheStart) {
    Start({"....", ">ooo"});
    ASSERT_EQ(manager->pathList.size(), 1u);
    const GamePath& path = manager->pathList[0];
    const std::vector<Tile*> before = Riders(path);
    Tile* last = before[3];
    ASSERT_TRUE(manager->Execute());
    ExpectShifted(path, before); // the grid shows it on the start at once
    // The two samples lie on either side of the half-way point, where the tile jumps from 3.5 to
    // -0.5. An even half-second move gives 3.48 after 0.24 seconds and -0.46 after 0.27, both
    // within the tolerance.
    Run(0.24f);
    ExpectAt(last, Vector2{3.45f, 0.0f}, 0.06f); // half a cell beyond the end
    Run(0.03f);
    ExpectAt(last, Vector2{-0.45f, 0.0f}, 0.06f); // half a cell before the start
    Run(0.25f);
    ExpectAt(last, Vector2{0.0f, 0.0f});
    ExpectAt(before[0], Vector2{1.0f, 0.0f});
    EXPECT_FALSE(last->moving);
}

TEST_F(PathRoom, BentPathFollowsItsCornerAndRiverPiecesTurnWithIt) {
    PathRoom::Start({"oo..", "o...", "^..."});
    // Up from (0,0) to (0,2), then right to (1,2).
    ASSERT_EQ(manager->pathList.size(), 1u);
    const GamePath& path = manager->pathList[0];
    ASSERT_EQ(path.paths.size(), 4u);
    EXPECT_EQ(path.paths[3], (Vector2{1.0f, 2.0f}));
    const std::vector<Tile*> before = Riders(path);
    manager->Execute();
    Run(0.52f);
    // The tile on the corner's near side steps up into the corner, the one in the corner turns
    // right, and the last one comes back to the start.
    ExpectAt(before[1], Vector2{0.0f, 2.0f});
    ExpectAt(before[2], Vector2{1.0f, 2.0f});
    ExpectAt(before[3], Vector2{0.0f, 0.0f});
    ExpectShifted(path, before);
    EXPECT_FLOAT_EQ(GamePathManager::RiverDegrees(TILED_LAYOUT::PATH_UP), 180.0f);
    EXPECT_FLOAT_EQ(GamePathManager::RiverDegrees(TILED_LAYOUT::PATH_RIGHT), 90.0f);
}

TEST_F(PathRoom, TilesWithAddOnsRideAndEmptyCellsMoveLikeTiles) {
    Start({"....", ">ooo"});
    const GamePath& path = manager->pathList[0];
    Tile* locked = At(1, 0);
    locked->AddComponent(TILE_ADDON_COMPONENT::LOCK, 1, locked->baseSubType);
    ASSERT_EQ(locked->currentType, TILE_TYPE::LOCK);
    layer->RemoveTile(At(2, 0));
    ASSERT_EQ(At(2, 0), nullptr);
    // Taken after the lock and the removal, so before[1] is the locked tile and before[2] is null.
    // The last check of the test therefore covers the gap as well.
    const std::vector<Tile*> before = Riders(path);
    ASSERT_TRUE(manager->Execute());
    EXPECT_EQ(At(2, 0), locked);
    EXPECT_EQ(At(3, 0), nullptr) << "the gap moved on with the path";
    Run(0.52f);
    ExpectAt(locked, Vector2{2.0f, 0.0f});
    EXPECT_EQ(locked->currentType, TILE_TYPE::LOCK);
    ExpectShifted(path, before);
}

TEST_F(PathRoom, PathWithABusyTileWaitsAndTheRiverStaysStill) {
    Start({">ooo", "....", ">ooo"});
    GamePathManager::RegisterTemplates();
    // A second set-up, now with the templates registered, gives the manager its river pieces: one
    // for each cell of the two four-cell paths, 8 in all. The earlier manager pointer is replaced.
    manager = GamePathManager::SetupForRoom(*layer);
    ASSERT_EQ(manager->pathList.size(), 2u);
    ASSERT_EQ(manager->riverObjList.size(), 8u);
    // An animator with an empty state name counts as not started, so one piece with a state is
    // enough for true.
    auto riverPlaying = [&] {
        bool any = false;
        for (GameObject* piece : manager->riverObjList) {
            any = any || !piece->GetComponent<Animator>()->currentState().empty();
        }
        return any;
    };
    const std::vector<Tile*> lower = Riders(manager->pathList[0]);
    const std::vector<Tile*> upper = Riders(manager->pathList[1]);
    // One busy tile holds back its whole path, but not the other one. Execute returns false as
    // soon as any path had to wait, even though the upper path did shift.
    lower[2]->moving = true; // still falling
    EXPECT_FALSE(manager->Execute());
    EXPECT_EQ(Riders(manager->pathList[0]), lower);
    ExpectShifted(manager->pathList[1], upper);
    EXPECT_FALSE(riverPlaying()) << "the river stays still unless every path moved";
    lower[2]->moving = false;
    // The upper riders must arrive first. Still moving, they would hold back their own path, and
    // the second Execute would return false again.
    Run(0.52f);
    EXPECT_TRUE(manager->Execute());
    EXPECT_TRUE(riverPlaying());
}

TEST_F(PathRoom, PathsMeetingOnACellNeverCarryATileTwice) {
    // Both arrows lead into the same row: the second path is cut where the first has cells.
    Start({"v...", "oooo", "^..."});
    // The set drops repeated cells while the total counts them, so the two are equal only if no
    // cell occurs twice, within a path or across paths.
    std::set<std::pair<int, int>> cells;
    std::size_t total = 0;
    for (const GamePath& p : manager->pathList) {
        for (const Vector2& c : p.paths) {
            cells.insert({static_cast<int>(c.x), static_cast<int>(c.y)});
            ++total;
        }
    }
    EXPECT_EQ(cells.size(), total) << "a cell belongs to one path only";
    EXPECT_EQ(manager->pathList.size(), 1u);
    // A multiset, because a tile found on two cells then counts twice, where a plain set would
    // hide it. The whole 4 by 3 grid is scanned, so tiles off the path are covered too.
    std::multiset<Tile*> before;
    for (int x = 0; x < 4; ++x) {
        for (int y = 0; y < 3; ++y) {
            if (At(x, y)) {
                before.insert(At(x, y));
            }
        }
    }
    manager->Execute();
    Run(0.52f);
    std::multiset<Tile*> after;
    for (int x = 0; x < 4; ++x) {
        for (int y = 0; y < 3; ++y) {
            if (Tile* t = At(x, y)) {
                after.insert(t);
                // The position on screen must match the grid cell as well, or a tile carried by
                // two shifts could end up drawn elsewhere.
                ExpectAt(t, Vector2{static_cast<float>(x), static_cast<float>(y)});
            }
        }
    }
    EXPECT_EQ(after, before) << "no tile lost or doubled";
}

TEST_F(PathRoom, ComputerTurnShiftsThePathsAndTheRoomWaitsForTheRiders) {
    Start({"....", "....", ">ooo"});
    ASSERT_EQ(GamePathManager::Instance(), manager) << "set-up made the room's manager";
    const GamePath& path = manager->pathList[0];
    const std::vector<Tile*> before = Riders(path);
    layer->cpuTurn.checkingCPUExecuted = false;
    // No frame runs between this call and the next check, so entering the state must itself shift
    // the grid. The state then has to stay current while the riders move, and only the later run
    // brings the room back to waiting for a swap.
    layer->fsm.ChangeState(GameLayer::fsmCPUMovement);
    ExpectShifted(path, before);
    EXPECT_FALSE(layer->IsBoardStable()) << "the turn waits for the riders";
    EXPECT_EQ(layer->fsm.GetCurrentStateName(), GameLayer::fsmCPUMovement);
    EXPECT_EQ(room->RunUntil({GameLayer::fsmWaitForTouch}), GameLayer::fsmWaitForTouch);
    EXPECT_TRUE(layer->IsBoardStable());
}

TEST_F(PathRoom, RiverIsDrawnOnEveryPathCellWhenItsTemplateIsThere) {
    Start({"....", ">ooo"});
    GamePathManager::RegisterTemplates();
    manager = GamePathManager::SetupForRoom(*layer);
    ASSERT_EQ(manager->riverObjList.size(), 4u);
    // The last cell of an open path has no next cell to point to, yet its piece is turned 90
    // degrees like a rightward one.
    EXPECT_FLOAT_EQ(manager->riverObjList[3]->transform()->localRotationDegrees(), 90.0f);
    EXPECT_TRUE(manager->Execute());
    EXPECT_EQ(manager->riverObjList[0]->GetComponent<Animator>()->currentState(),
              GamePathManager::kRiverMoveState);
}

} // namespace
} // namespace km
