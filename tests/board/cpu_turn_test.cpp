// The computer's turn: ladybugs walking, webbing, turning, leaving and crawling in, their
// appearance chance and its counters, and the turn running once per player move.
#include "board/obstacle_board.h"
#include "tiles/tile_bomb_ice.h"
#include "tiles/tile_lady_bug.h"

namespace km {
namespace {

using test::ObstacleBoard;

// Rows are listed top first, so the last string is row 0. Each row alternates two colours and
// vertical neighbours differ, so the picture holds no line or square until a test edits it.
const std::vector<std::string> kPlain = {
    "565656565", "343434343", "121212121", "565656565", "343434343", "121212121",
};

// The picture is taken by value, so kPlain stays as it is and nested calls stack their edits. y
// counts from the bottom: with six rows, y = 2 edits picture[6 - 1 - 2], the string at index 3.
std::vector<std::string> With(std::vector<std::string> picture, int x, int y, char ch) {
    picture[picture.size() - 1 - static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = ch;
    return picture;
}

// Fixes the heading so that the walk is predictable: in these tests 0 leads right, 1 left, 2 up
// and 3 down. A missing ladybug fails the test without ending it, so the result can still be null.
TileLadyBug* BugAt(ObstacleBoard& board, int x, int y, int facing) {
    auto* bug = board.At<TileLadyBug>(x, y);
    EXPECT_NE(bug, nullptr);
    if (bug) {
        bug->SetFacingDirection(facing);
    }
    return bug;
}

bool Webbed(const Tile* t) {
    return t && t->GetAddonComponentLevel(TILE_ADDON_COMPONENT::BLOCKWEB) == 1;
}

// A step is an exchange of cells: the ladybug takes (3, 2), and the tile that stood there drops
// back to (2, 2) and gets the web. Pointers are compared, so the tiles must move and not be
// created anew.
TEST(LadyBug, WalksAheadAndWebsTheTileItPasses) {
    ObstacleBoard board(With(kPlain, 2, 2, 'y'));
    board.Hold();
    TileLadyBug* bug = BugAt(board, 2, 2, 0);
    Tile* ahead = board.At(3, 2);
    board.layer->PerformLadyBugMove();
    EXPECT_TRUE(board.layer->hasLadyBug);
    board.Run(0.2f);
    EXPECT_EQ(board.At(3, 2), bug);
    EXPECT_EQ(board.At(2, 2), ahead);
    EXPECT_TRUE(Webbed(ahead));
    EXPECT_FALSE(Webbed(bug));
    EXPECT_EQ(bug->facingDirection(), 0);
    EXPECT_FALSE(bug->moving || ahead->moving);
    // A webbed tile is walked over again (and not webbed twice).
    bug->SetFacingDirection(1);
    // Heading 1 sends it back from (3, 2) to (2, 2). The tile webbed before returns to (3, 2), and
    // its web level must still be exactly 1.
    board.layer->PerformLadyBugMove();
    board.Run(0.2f);
    EXPECT_EQ(board.At(2, 2), bug);
    EXPECT_TRUE(Webbed(board.At(3, 2)));
}

TEST(LadyBug, ALadyBugUnderAnAddOnWalksAndCarriesIt) {
    const struct {
        TILE_ADDON_COMPONENT addon;
        TILE_TYPE covered;
    } cases[] = {{TILE_ADDON_COMPONENT::FROZEN, TILE_TYPE::FROZEN},
                 {TILE_ADDON_COMPONENT::BLOCKWEB, TILE_TYPE::BLOCKWEB},
                 {TILE_ADDON_COMPONENT::LOCK, TILE_TYPE::LOCK}};
    for (const auto& c : cases) {
        ObstacleBoard board(With(kPlain, 2, 2, 'y'));
        board.Hold();
        TileLadyBug* bug = BugAt(board, 2, 2, 0);
        bug->AddComponent(c.addon, 1, 0);
        // The add-on changes currentType, so a walk that looked for LADYBUG there would pass this
        // tile by.
        ASSERT_EQ(bug->currentType, c.covered);
        board.layer->PerformLadyBugMove();
        board.Run(0.2f);
        EXPECT_EQ(board.At(3, 2), bug) << static_cast<int>(c.addon);
        EXPECT_EQ(bug->GetAddonComponentLevel(c.addon), 1);
        EXPECT_TRUE(Webbed(board.At(2, 2)));
    }
}

TEST(LadyBug, TurnsAsideFromAnImmovableTileAndStaysWhenBoxedIn) {
    ObstacleBoard board(With(kPlain, 2, 2, 'y'));
    board.Hold();
    TileLadyBug* bug = BugAt(board, 2, 2, 0);
    // The lock makes the tile ahead immovable. Nothing here settles which side the ladybug then
    // picks, so both y = 1 and y = 3 are accepted, and the new heading must agree with the side
    // taken.
    board.At(3, 2)->AddComponent(TILE_ADDON_COMPONENT::LOCK, 1, 0);
    board.layer->PerformLadyBugMove();
    board.Run(0.2f);
    const Vector2 at = bug->CellIndex();
    EXPECT_EQ(at.x, 2.0f);
    EXPECT_TRUE(at.y == 1.0f || at.y == 3.0f);
    EXPECT_EQ(bug->facingDirection(), at.y == 3.0f ? 2 : 3);

    // Right and up are blocked by shields, down by the frozen tile set below. The plain gem behind
    // it at (1, 2) stays free, so the ladybug must also not turn back.
    ObstacleBoard boxed(With(With(With(kPlain, 2, 2, 'y'), 3, 2, 'S'), 2, 3, 'S'));
    boxed.Hold();
    TileLadyBug* stuck = BugAt(boxed, 2, 2, 0);
    boxed.At(2, 1)->AddComponent(TILE_ADDON_COMPONENT::FROZEN, 1, 0);
    boxed.layer->PerformLadyBugMove();
    boxed.Run(0.2f);
    EXPECT_EQ(boxed.At(2, 2), stuck);
    EXPECT_EQ(stuck->facingDirection(), 0);
}

TEST(LadyBug, LeavesThroughTheEdgeButNotIntoAnEnclosedHole) {
    // x = 8 is the last of nine columns, so heading 0 points off the board. The room is held, so
    // no refill covers the emptied cell before it is checked.
    ObstacleBoard board(With(kPlain, 8, 2, 'y'));
    board.Hold();
    BugAt(board, 8, 2, 0);
    board.layer->PerformLadyBugMove();
    board.Run(0.2f);
    EXPECT_EQ(board.Count(TILE_TYPE::LADYBUG), 0);
    EXPECT_EQ(board.At(8, 2), nullptr);

    std::vector<std::string> holed = With(kPlain, 3, 2, 'y');
    // String 3 of six is row 2, so the gap lies at (4, 2), straight ahead of the ladybug at (3,
    // 2). The list of trapped holes must have one entry, or the test would not be about an
    // enclosed hole.
    holed[3][4] = '.';
    ObstacleBoard hole(holed);
    hole.Hold();
    ASSERT_EQ(hole.layer->trappedHolesList.size(), 1u);
    TileLadyBug* bug = BugAt(hole, 3, 2, 0);
    hole.layer->PerformLadyBugMove();
    hole.Run(0.2f);
    EXPECT_EQ(hole.Count(TILE_TYPE::LADYBUG), 1);
    EXPECT_EQ(bug->CellIndex().x, 3.0f) << "it turned up or down instead";
    EXPECT_NE(bug->CellIndex().y, 2.0f);
}

TEST(LadyBug, AMatchedLadyBugFallsOffAndCounts) {
    ObstacleBoard board(With(kPlain, 4, 2, 'y'));
    board.Hold();
    board.Match(4, 2);
    board.Run(0.5f);
    EXPECT_TRUE(board.layer->anySpiderHit);
    // The hit is flagged first, while the ladybug still stands in the grid at 0.5 s; it is gone by
    // 1.1 s in total.
    EXPECT_EQ(board.Count(TILE_TYPE::LADYBUG), 1);
    board.Run(0.6f);
    EXPECT_EQ(board.Count(TILE_TYPE::LADYBUG), 0);
}

TEST(LadyBug, EntersOnlyOverAnIdleMovableGemOrBomb) {
    // Column 0 gets one obstacle per cell: (0, 5) is emptied, (0, 4) is a shield, (0, 3) a
    // ladybug, (0, 2) locked and (0, 1) moving. Only (0, 0) is left as a plain gem, for the entry
    // that must succeed.
    ObstacleBoard board(With(With(kPlain, 0, 4, 'S'), 0, 3, 'y'));
    board.Hold();
    board.At(0, 2)->AddComponent(TILE_ADDON_COMPONENT::LOCK, 1, 0);
    board.At(0, 1)->moving = true;
    GameLayer& layer = *board.layer;
    board.layer->RemoveTile(board.At(0, 5));
    EXPECT_FALSE(layer.GenerateNewLadyBugOnPos(0, 5, 0)) << "empty cell";
    EXPECT_FALSE(layer.GenerateNewLadyBugOnPos(0, 4, 0)) << "shield";
    EXPECT_FALSE(layer.GenerateNewLadyBugOnPos(0, 3, 0)) << "a ladybug";
    EXPECT_FALSE(layer.GenerateNewLadyBugOnPos(0, 2, 0)) << "locked";
    EXPECT_FALSE(layer.GenerateNewLadyBugOnPos(0, 1, 0)) << "busy";
    board.At(0, 1)->moving = false;
    Tile* gem = board.At(0, 0);
    // Read before the call, since the gem is replaced by it. The picture puts colour 1 here while
    // ladybugs laid by 'y' have colour 2, so a fixed colour would be noticed.
    const int colour = gem->baseSubType;
    ASSERT_TRUE(layer.GenerateNewLadyBugOnPos(0, 0, 0));
    board.Run(0.2f);
    auto* bug = board.At<TileLadyBug>(0, 0);
    ASSERT_NE(bug, nullptr);
    EXPECT_EQ(bug->baseSubType, colour) << "it takes the colour of the tile it replaced";
    EXPECT_EQ(bug->facingDirection(), 0);
    EXPECT_FALSE(bug->moving);
    EXPECT_TRUE(layer.hasLadyBug);

    // Rows and columns of four layout cells take no ladybug.
    ObstacleBoard small({"1212", "3434", "5656", "1212"});
    small.Hold();
    // Repeated so that a single refusal by chance is not enough to pass.
    for (int i = 0; i < 20; ++i) {
        EXPECT_FALSE(small.layer->GenerateNewLadyBug());
    }
}

TEST(LadyBug, NewLadyBugsUpToThreeWithTheirChanceAndCounters) {
    // Two ladybugs stand on the board, which leaves room for exactly one more before the limit of
    // three.
    ObstacleBoard board(With(With(kPlain, 4, 4, 'y'), 4, 1, 'y'));
    board.Hold();
    GameLayer& layer = *board.layer;
    layer.player.levelDropLadyBugChance = 100.0f;
    layer.player.levelMovedStep = 40;
    layer.player.levelLastLadyBugAppearStep = 0;
    // The turn is called directly on a held room, so both of its flags are cleared by hand first.
    layer.cpuTurn.checkingCPUExecuted = false;
    layer.cpuTurn.checkingLadyBugGen = false;
    EXPECT_TRUE(layer.PerformCPUMovement()) << "a new ladybug delays the end of the turn";
    board.Run(0.2f);
    EXPECT_EQ(board.Count(TILE_TYPE::LADYBUG), 3);
    EXPECT_EQ(layer.player.levelLastLadyBugAppearStep, 40);
    // An appearance stores the current step, 40, and multiplies the chance by kDropChanceDying, so
    // the next one is less likely.
    EXPECT_FLOAT_EQ(layer.player.levelDropLadyBugChance, 100.0f * GameConstants::kDropChanceDying);
    // With three on the board none comes, however long since the last.
    layer.player.levelMovedStep = 400;
    layer.cpuTurn.checkingLadyBugGen = false;
    layer.PerformCPUMovement();
    board.Run(0.2f);
    EXPECT_EQ(board.Count(TILE_TYPE::LADYBUG), 3);
    EXPECT_EQ(layer.player.levelLastLadyBugAppearStep, 40);
}

TEST(CPUTurn, RunsOncePerPlayerMove) {
    // Row 0 gets three 1s when (2, 0) and (2, 1) are swapped.
    std::vector<std::string> picture = {
        "565656565", "343434343", "121212121", "565656565", "341434343", "113212121",
    };
    picture = With(picture, 8, 5, 'i');
    ObstacleBoard board(picture);
    GameLayer& layer = *board.layer;
    layer.player.levelDropLadyBugChance = 100.0f;
    // The last appearance is put far in the past: after the first move the distance is 1 - (-1000)
    // = 1001 steps. The room is not held here, because the turn has to follow from the normal play
    // states.
    layer.player.levelLastLadyBugAppearStep = -1000;
    auto* ice = board.At<TileBombIce>(8, 5);
    ASSERT_NE(ice, nullptr);
    // Direction 2 is up: the 1 at (2, 1) comes down and the 3 goes up, which turns the start of
    // row 0 from 113 into 111.
    ASSERT_TRUE(layer.RequestSwap(2, 0, 2));
    board.Run(0.3f);
    EXPECT_EQ(layer.player.levelMovedStep, 1);
    EXPECT_EQ(board.room.RunToPlay(), GameLayer::fsmWaitForTouch);
    // Another second passes in the waiting state, in which a turn that ran again would raise the
    // ice bomb's count or bring in a second ladybug.
    board.Run(1.0f);
    EXPECT_EQ(ice->targetStep, 1) << "one move counted";
    EXPECT_EQ(board.Count(TILE_TYPE::LADYBUG), 1) << "one new ladybug for one move";
    EXPECT_EQ(layer.player.levelLastLadyBugAppearStep, 1);
}

} // namespace
} // namespace km
