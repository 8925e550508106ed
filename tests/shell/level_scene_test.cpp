// The maze's rules of sight and of the next room on small fixture mazes, and the level select
// and stage-completed screens driven headless through the director: what they show for a
// profile, which room a tap or Enter plays, and the figures after a stage's exit.
#include "board/game_scene.h"
#include "engine/ui/button.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_list.h"
#include "engine/ui/ui_system.h"
#include "progress/maze_route.h"
#include "progress/player.h"
#include "shell/help_scene.h"
#include "shell/level_scene.h"
#include "shell/shell_dialogs.h"
#include "shell/stage_completed_scene.h"
#include "shell/tq_dialog.h"
#include "shell/tq_dialog_manager.h"
#include "shell/view_director.h"
#include "shell_fixture.h"

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <vector>

namespace km::test {
namespace {

using Cell = MazeView::Cell;

// A maze from corridors, numbered as the game numbers a generated one.
MazeManager FixtureMaze(std::vector<MazeCorridor> corridors) {
    // The corridors must be in place before the numbering, which works from them. Each corridor is
    // two cells, x and y of one end and then of the other.
    MazeManager maze;
    maze.mazePaths = std::move(corridors);
    maze.GenerateMazeLevelNum();
    return maze;
}

// Cells are walked column by column from the left, top row first, with the highest y at the top.
// Rooms are numbered in the same order, so the expected lists of these fixtures simply rise from
// the entrance, 0.
std::vector<int> ShownRooms(const MazeView& view) {
    std::vector<int> shown;
    for (int x = 0; x < MazeManager::kMazeWidth; ++x) {
        for (int y = MazeManager::kMazeHeight - 1; y >= 0; --y) {
            if (view.CellShown({x, y})) {
                shown.push_back(view.NumberAt({x, y}));
            }
        }
    }
    return shown;
}

TEST(MazeViewTest, AStraightCorridorOpensOneRoomAtATimeUpToTheExit) {
    // entrance (0,1) - 1 (1,1) - 2 (2,1) - 3 (3,1) - exit (4,1)
    const MazeManager maze = FixtureMaze({{0, 1, 1, 1}, {1, 1, 2, 1}, {2, 1, 3, 1}, {3, 1, 4, 1}});
    // The view reads this array in place, so the changes made further down show in the same view
    // without building a new one. Room n has its score at index n - 1, and a score of 0 means not
    // played.
    MazeView::RoomScores scores{};
    const MazeView view{maze, scores};
    EXPECT_EQ(ShownRooms(view), (std::vector<int>{0, 1})) << "a new stage shows the entrance and room 1";
    EXPECT_EQ(view.OnlyUnseenNeighbour(0), 1);
    // The passage from room 1 to room 2 stays closed until room 1 has a score, even though room 1
    // itself is already on the map.
    EXPECT_FALSE(view.OpenTo({1, 1}, {2, 1}));

    scores[0] = 900; // room 1 played
    EXPECT_EQ(ShownRooms(view), (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(view.OpenTo({1, 1}, {2, 1}));
    EXPECT_EQ(view.OnlyUnseenNeighbour(1), 2);

    scores[1] = 900;
    scores[2] = 900;
    // Shown and Visible are different questions: a played neighbour is enough to show the exit,
    // while the exit itself has no score and is not visible.
    EXPECT_TRUE(view.Shown(maze.mazeExitLevelNum)) << "the exit shows once a played room joins it";
    EXPECT_FALSE(view.Visible(maze.mazeExitLevelNum));
    EXPECT_EQ(view.OnlyUnseenNeighbour(3), 0) << "the exit is never offered as the next room";
}

TEST(MazeViewTest, AForkOffersNoSingleNextRoomAndADeadEndShowsAsItIsReached) {
    // entrance (0,0) - A (1,0) - B (2,0) - exit (3,0); a branch A - C (1,1) - D (1,2).
    // Numbered by column, top row first: D 1, C 2, A 3, B 4.
    const MazeManager maze =
        FixtureMaze({{1, 0, 1, 1}, {1, 1, 1, 2}, {0, 0, 1, 0}, {1, 0, 2, 0}, {2, 0, 3, 0}});
    const MazeView::RoomScores none{};
    // The numbers are looked up by cell so that the rest of the test can speak of rooms by letter.
    // The assertion below then pins them, because the zero-based levels checked later depend on
    // them.
    const int d = MazeView{maze, none}.NumberAt({1, 2});
    const int c = MazeView{maze, none}.NumberAt({1, 1});
    const int a = MazeView{maze, none}.NumberAt({1, 0});
    const int b = MazeView{maze, none}.NumberAt({2, 0});
    ASSERT_EQ((std::vector<int>{d, c, a, b}), (std::vector<int>{1, 2, 3, 4}));

    MazeView::RoomScores scores{};
    scores[static_cast<std::size_t>(a - 1)] = 500;
    const MazeView view{maze, scores};
    // With only A played, its neighbours C and B appear, while D, two corridors away, stays
    // hidden. Both neighbours are unseen, so there is no single next room.
    EXPECT_EQ(ShownRooms(view), (std::vector<int>{0, c, a, b}));
    EXPECT_EQ(view.UnseenNeighbours(a).size(), 2u);
    EXPECT_EQ(view.OnlyUnseenNeighbour(a), 0) << "a fork leaves the choice to the player";

    scores[static_cast<std::size_t>(c - 1)] = 500;
    EXPECT_EQ(ShownRooms(view), (std::vector<int>{0, d, c, a, b})) << "the dead end's tip appears";
    EXPECT_EQ(view.OnlyUnseenNeighbour(c), d);

    // The profile's next room follows the same rule, whatever screen is loaded.
    Player player;
    // The profile gets its own copy of the scores, so it can be changed below without touching the
    // view's array.
    player.cachedStageScore = scores;
    MazeRoute::CalculateNextGameLevel(player, maze, c);
    // The next level is zero-based, so D, room 1, is stored as 0. The same 0 also stands for no
    // next room, and only the label tells them apart: "1b" here, empty in the last case.
    EXPECT_EQ(player.nextGameLevel, d - 1);
    EXPECT_EQ(player.nextGameLevelRoomNum, "1b");
    // C has been played by now, which leaves B as the only unseen neighbour of A. The fork thus no
    // longer counts as one.
    MazeRoute::CalculateNextGameLevel(player, maze, a);
    EXPECT_EQ(player.nextGameLevel, b - 1) << "with the branch explored the main path goes on";
    EXPECT_EQ(player.nextGameLevelRoomNum, "2d");
    player.cachedStageScore = {};
    // With the branch unplayed again, A has two unseen neighbours, and both the level and the
    // label must be cleared rather than keep the values from the call before.
    player.cachedStageScore[static_cast<std::size_t>(a - 1)] = 500;
    MazeRoute::CalculateNextGameLevel(player, maze, a);
    EXPECT_EQ(player.nextGameLevel, 0);
    EXPECT_EQ(player.nextGameLevelRoomNum, "");
}

TEST(MazeViewTest, DeadEndsWallOffEmptyCellsBesideVisibleRoomsAlikeForAStageAndNeverBesideTheExit) {
    // entrance (0,1) - 1 (1,1) - 2 (2,1) - 3 (3,1) - exit (4,1), every other cell empty.
    const MazeManager maze = FixtureMaze({{0, 1, 1, 1}, {1, 1, 2, 1}, {2, 1, 3, 1}, {3, 1, 4, 1}});
    MazeView::RoomScores scores{};
    scores[0] = scores[1] = scores[2] = 900;
    const MazeView view{maze, scores};
    // The order is part of the check, because a dead end's direction is used as an index into it:
    // 0 right, 1 left, 2 up, 3 down.
    const std::array<Cell, 4> steps{{{1, 0}, {-1, 0}, {0, 1}, {0, -1}}};
    auto step = [&](Cell c, int d) {
        return Cell{c.first + steps[static_cast<std::size_t>(d)].first,
                    c.second + steps[static_cast<std::size_t>(d)].second};
    };
    std::set<std::vector<Cell>> looks;
    // Counts the dead ends that point at room 3 while it is played. Without this count the last
    // loop, which expects none, could pass just because no dead end ever lands there.
    int towardsRoom3 = 0;
    for (int stage = 1; stage <= 40; ++stage) {
        const std::vector<MapDeadEnd> ends = MazeRoute::DeadEnds(view, stage);
        std::vector<Cell> cells;
        for (const MapDeadEnd& end : ends) {
            cells.push_back(end.cell);
            EXPECT_EQ(view.NumberAt(end.cell), MazeManager::kNoRoom);
            EXPECT_GE(end.cell.first, 1) << "nothing left of the entrance's column";
            EXPECT_EQ(end.room, step(end.cell, end.direction));
            EXPECT_TRUE(view.CellVisible(end.room));
            // A dead end must face the first visible neighbour in the order of steps, so all
            // earlier directions are checked. For the empty cell (2,2) right, left and up are
            // empty and down is room 2, which gives direction 3 and three checks before it.
            for (int d = 0; d < end.direction; ++d) {
                EXPECT_FALSE(view.CellVisible(step(end.cell, d))) << "the first visible neighbour";
                EXPECT_NE(view.NumberAt(step(end.cell, d)), maze.mazeExitLevelNum) << "never beside the exit";
            }
            towardsRoom3 += end.room == Cell{3, 1} ? 1 : 0;
        }
        // The dead ends are worked out a second time for the same stage and must come out in the
        // same cells and the same order.
        std::vector<Cell> again;
        for (const MapDeadEnd& end : MazeRoute::DeadEnds(view, stage)) {
            again.push_back(end.cell);
        }
        EXPECT_EQ(cells, again) << "stage " << stage << " always looks the same";
        looks.insert(cells);
    }
    EXPECT_GT(towardsRoom3, 0);
    // The 40 stages need not all differ, as a small maze has few empty cells to wall off; more
    // than ten distinct looks are enough.
    EXPECT_GT(looks.size(), 10u) << "stages look different";

    // Room 3 not played yet: nothing points at it.
    scores[2] = 0;
    // The view sees the cleared score, so room 3 is still shown as the neighbour of a played room
    // but is no longer visible, and only visible rooms may have dead ends beside them.
    for (int stage = 1; stage <= 40; ++stage) {
        for (const MapDeadEnd& end : MazeRoute::DeadEnds(view, stage)) {
            EXPECT_NE(end.room, (Cell{3, 1}));
        }
    }
}

TEST(MazeViewTest, TutorialPagesFollowTheWayInFromTheEntrance) {
    // entrance 0c - 1c - 2c - 3c - exit 4c, and a branch 1c - 1b.
    const MazeManager maze =
        FixtureMaze({{1, 1, 1, 2}, {0, 1, 1, 1}, {1, 1, 2, 1}, {2, 1, 3, 1}, {3, 1, 4, 1}});
    // The count is of corridors walked from the entrance: 1b is reached through 1c, so it is 2,
    // the same as 2c. The entrance, cells without a room and unreadable labels all give 0.
    const std::vector<std::pair<std::string, int>> steps{
        {"1c", 1}, {"2c", 2}, {"1b", 2}, {"3c", 3}, {"4c", 4}, {"0c", 0}, {"5a", 0}, {"", 0}, {"9z", 0}};
    for (const auto& [label, step] : steps) {
        EXPECT_EQ(MazeRoute::StepsFromEntrance(maze, label), step) << label;
    }
    // Pages do not run level with the steps. Page 21 is put in at step 4, which moves page 4 to
    // step 5, step 9 has none, and steps outside the way in, such as 0 and 22, give 0.
    const std::vector<std::pair<int, int>> pages{{1, 1}, {2, 2},   {3, 3},   {4, 21}, {5, 4},
                                                 {9, 0}, {20, 15}, {21, 22}, {0, 0},  {22, 0}};
    for (const auto& [step, page] : pages) {
        EXPECT_EQ(MazeRoute::TutorialPage(step), page) << step;
    }
    // The two lookups joined: 1b is two steps in, and step 2 has page 2.
    EXPECT_EQ(MazeRoute::TutorialPageOf(maze, "1b"), 2);
}

TEST(MazeViewTest, PrizeStandsFollowTheFinishedStages) {
    EXPECT_EQ(StageCompletedScene::NewestPrize(0), 0);
    EXPECT_EQ(StageCompletedScene::NewestPrize(1), 1);
    EXPECT_EQ(StageCompletedScene::NewestPrize(58), 58);
    // There are 58 prizes, so the count starts again after the last one: stage 59 brings prize 1.
    EXPECT_EQ(StageCompletedScene::NewestPrize(59), 1);
    EXPECT_FALSE(StageCompletedScene::StandShown(1, 0)) << "before any stage every stand is empty";
    EXPECT_TRUE(StageCompletedScene::StandShown(4, 4));
    EXPECT_FALSE(StageCompletedScene::StandShown(5, 4));
    // Once the prizes start again the stands stay filled: stand 58 still shows after stage 59,
    // although the newest prize is then number 1.
    EXPECT_TRUE(StageCompletedScene::StandShown(58, 59));
}

TEST(LevelSceneMapTest, CentringARoomNeverLeavesARoomCutByTheLeftEdge) {
    constexpr float cell = LevelScene::kCellSize;
    constexpr float view = 720.0f;
    struct Case {
        int column;
        float content;
        float offset;
    };
    // A map cannot scroll further than its width less the view, 1150 - 720 = 430 for the first
    // three rows, and a map narrower than the view stays at 0. Taking 57.5 from a column's centre
    // puts the edge in the gap before that column.
    const std::vector<Case> cases{
        {0, 1150.0f, 0.0f},                 // the entrance itself
        {3, 1150.0f, 0.0f},                 // centring would cut the entrance: the map's edge instead
        {6, 1150.0f, 4.0f * cell - 57.5f},  // at the map's end, cutting column 3: back to its gap
        {10, 2000.0f, 8.0f * cell - 57.5f}, // mid-map, back to the gap before column 7
        {2, 600.0f, 0.0f},                  // the whole map fits
    };
    for (const Case& c : cases) {
        // Column 0 has its centre one cell in from the map's left edge, hence the added 1.
        const float centre = (static_cast<float>(c.column) + 1.0f) * cell;
        EXPECT_FLOAT_EQ(LevelScene::MapScrollOffset(centre, view, c.content), c.offset) << c.column;
    }
    // Every room of every map: no room straddles the left edge, and the chosen room shows whole.
    for (int highest = 0; highest < MazeManager::kMazeWidth; ++highest) {
        // The map is only as wide as its highest column needs, so every width is tried with every
        // column that fits on it.
        const float content = LevelScene::MapWidth(highest);
        for (int column = 0; column <= highest; ++column) {
            const float centre = (static_cast<float>(column) + 1.0f) * cell;
            const float offset = LevelScene::MapScrollOffset(centre, view, content);
            EXPECT_GE(centre - LevelScene::kRoomReach, offset) << highest << " " << column;
            EXPECT_LE(centre + LevelScene::kRoomReach, offset + view) << highest << " " << column;
            for (int k = 0; k <= highest; ++k) {
                const float room = (static_cast<float>(k) + 1.0f) * cell;
                // A room is cut when the left edge falls strictly inside its reach. An edge that
                // just touches the room's side passes.
                EXPECT_FALSE(room - LevelScene::kRoomReach < offset && offset < room + LevelScene::kRoomReach)
                    << "column " << k << " cut when column " << column << " of " << highest << " is chosen";
            }
        }
    }
}

class LevelSceneTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        player = Player::Instance();
        SceneManager::RegisterScene(ViewDirector::kGameScene,
                                    [](Scene& scene) { GameScene::Build(scene, false); });
        director = ViewDirector::Instance();
        maze = &MazeManager::Instance();
        // The maze is a shared instance and one test moves on to stage 2, so stage 1 is loaded
        // again for each test.
        maze->LoadLevel(1);
        MazeRoute::lastCompletedStage = {};
        MazeRoute::stageCompletedUnseen = false;
    }

    void Show(const std::string& state) {
        director->ChangeState(state);
        ASSERT_TRUE(FramesUntil([&] {
            return !director->IsBusy() && director->GetCurrentStateName() == state;
        })) << state;
    }
    // Room n of stage 1 won with `score` and `stars`.
    void Won(int n, int score = 1000, int stars = 2) { player->SaveInfo(1, n - 1, score, stars); }
    // Reads the scene's current instance, so the level screen must be up before this is called.
    // The entrance counts as a tile, with level 0.
    std::vector<int> Tiles() const {
        std::vector<int> rooms;
        for (const MazeBtn& tile : LevelScene::Instance->mazeButtons) {
            rooms.push_back(tile.level);
        }
        return rooms;
    }
    // Gives null when the room has no tile on the map, so callers check the result before
    // clicking.
    Button* TileOf(int room) const {
        for (const MazeBtn& tile : LevelScene::Instance->mazeButtons) {
            if (tile.level == room) {
                return tile.button.Get();
            }
        }
        return nullptr;
    }

    // A mouse click in the middle of the button, as the player makes it.
    static void Click(Button* button) {
        // The raycast runs first, so a button covered by something else fails here instead of
        // sending the click elsewhere. The hit may also be a child of the button, such as its
        // label.
        const Vector2 at = RectTransform::Of(button->gameObject())->screenRect().center();
        const auto hit = UiSystem::Raycast(at);
        ASSERT_TRUE(hit && (hit->node->object == button->gameObject() ||
                            hit->node->object->transform()->IsChildOf(button->gameObject()->transform())))
            << button->gameObject()->name;
        // Press and release are injected at the same point with no frame between them, and the
        // frames that follow let the interface handle both.
        Input::InjectPointerDown(at.x, at.y);
        Input::InjectPointerUp(at.x, at.y);
        Frames(2);
    }

    Player* player = nullptr;
    ViewDirector* director = nullptr;
    MazeManager* maze = nullptr;
};

TEST_F(LevelSceneTest, ANewPlayerSeesTheEntranceAndTheFirstRoomAndEnterPlaysIt) {
    const MazeView::RoomScores none{};
    // The first room is taken from the maze's own rules before the screen is built, so the test
    // does not depend on how stage 1 numbers its rooms.
    const int first = MazeView{*maze, none}.OnlyUnseenNeighbour(MazeManager::kEntranceLevelNum);
    ASSERT_GT(first, 0);
    Show(ViewDirector::fsmLevelScene);
    ASSERT_NE(LevelScene::Instance, nullptr);
    EXPECT_EQ(Tiles(), (std::vector<int>{0, first}));
    EXPECT_EQ(LevelScene::Instance->selectedLevel, first);
    // The list beside the map leaves the entrance out, so only the one unplayed room is in it.
    ASSERT_EQ(LevelScene::Instance->listCells.size(), 1u);

    PressKey(Key::ENTER);
    Frames(1);
    EXPECT_EQ(player->gameLevel, first - 1);
    EXPECT_EQ(player->gameLevelRoomNum, maze->GetMazeRoomNum(first));
    const int page = MazeRoute::TutorialPageOf(*maze, player->gameLevelRoomNum);
    EXPECT_EQ(page, 1) << "a new player's first room teaches the goal";
    EXPECT_EQ(ShellScreenFlags::showPage, page);
    EXPECT_EQ(director->GetCurrentStateName(),
              page > 0 ? ViewDirector::fsmHelpScene : ViewDirector::fsmGameScene);
}

TEST_F(LevelSceneTest, TheFirstStageTeachesEveryTutorialPageOnceInOrderAlongTheWayIn) {
    std::vector<std::pair<int, int>> stepAndPage;
    for (int n = 1; n <= GameConstants::GetTotalRooms(1); ++n) {
        const std::string label = maze->GetMazeRoomNum(n);
        const int step = MazeRoute::StepsFromEntrance(*maze, label);
        EXPECT_GT(step, 0) << label << " cannot be reached";
        // The step comes first in the pair, so sorting puts the rooms in the order they lie from
        // the entrance. Rooms at the same distance are ordered by page.
        stepAndPage.emplace_back(step, MazeRoute::TutorialPageOf(*maze, label));
    }
    std::sort(stepAndPage.begin(), stepAndPage.end());
    std::vector<int> pages;
    for (const auto& [step, page] : stepAndPage) {
        if (page > 0) {
            pages.push_back(page);
        }
    }
    // Page 21 stands between 3 and 4 because it belongs to step 4, and 22 closes the way in. A
    // page given to two rooms would appear twice here and fail the comparison.
    EXPECT_EQ(pages, (std::vector<int>{1, 2, 3, 21, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 22}));
    std::vector<int> sorted = pages;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, HelpScene::TutorialPageNumbers()) << "every page has a room and exists";
    ASSERT_GE(stepAndPage.size(), 3u);
    EXPECT_EQ(stepAndPage[0], (std::pair{1, 1})) << "the first room shows the first page";
    EXPECT_EQ(stepAndPage[2], (std::pair{3, 3}));
}

TEST_F(LevelSceneTest, ATapSelectsARoomASecondTapPlaysItAndTheKeysMoveBetweenRooms) {
    for (int n = 1; n <= 4; ++n) {
        // The stars vary with the room, 2, 3, 1, 2 for rooms 1 to 4, and the scores rise.
        Won(n, 1000 * n, n % 3 + 1);
    }
    // The profile's level is zero-based, so 4 is room 5, the first one not played.
    player->gameLevel = 4;
    Show(ViewDirector::fsmLevelScene);
    LevelScene* scene = LevelScene::Instance;
    EXPECT_EQ(Tiles(), (std::vector<int>{0, 1, 2, 3, 4, 5})) << "stage 1 is one corridor";
    EXPECT_EQ(scene->selectedLevel, 5);
    std::vector<int> list;
    for (const MazeListCell& cell : scene->listCells) {
        list.push_back(cell.level);
    }
    EXPECT_EQ(list, (std::vector<int>{1, 2, 3, 4, 5})) << "played rooms first, then the unplayed one";

    // The arrows walk the map: the focused room is the selected one.
    PressKey(Key::LEFT);
    Frames(1);
    // Which room lies to the left depends on the layout, so the test only asks that the selection
    // moved and did not land on the entrance.
    const int afterLeft = scene->selectedLevel;
    EXPECT_NE(afterLeft, 5);
    EXPECT_NE(afterLeft, 0) << "the entrance is not where the room to the left is";

    Button* three = TileOf(3);
    ASSERT_NE(three, nullptr);
    Click(three);
    EXPECT_EQ(scene->selectedLevel, 3);
    EXPECT_EQ(director->GetCurrentStateName(), ViewDirector::fsmLevelScene) << "one tap only selects";
    three->onClick.Invoke();
    // No frame runs between the two calls, so the second arrives while the first is already being
    // carried out. The level stays at 2, which is room 3.
    three->onClick.Invoke(); // a double tap books nothing twice
    Frames(2);
    EXPECT_EQ(player->gameLevel, 2);
    EXPECT_EQ(player->nextGameLevelRoomNum, "") << "room 3's neighbours are played: no next room";
    EXPECT_NE(director->GetCurrentStateName(), ViewDirector::fsmLevelScene);
}

TEST_F(LevelSceneTest, TheMapScrolledToTheRoomInProgressShowsTheEntranceWhole) {
    for (int n = 1; n <= 4; ++n) {
        Won(n);
    }
    player->gameLevel = 4; // a room in the fourth column
    Show(ViewDirector::fsmLevelScene);
    LevelScene* scene = LevelScene::Instance;
    ASSERT_NE(scene->map.Get(), nullptr);
    // The tiles are compared with the map's rectangle on screen, after scrolling, and only
    // sideways. Both the entrance and room 5 must lie wholly between its left and right edges.
    const Rect view = RectTransform::Of(scene->map->gameObject())->screenRect();
    Button* entrance = TileOf(MazeManager::kEntranceLevelNum);
    Button* current = TileOf(5);
    ASSERT_NE(entrance, nullptr);
    ASSERT_NE(current, nullptr);
    for (Button* room : {entrance, current}) {
        const Rect r = RectTransform::Of(room->gameObject())->screenRect();
        EXPECT_GE(r.x, view.x) << room->gameObject()->name;
        EXPECT_LE(r.xMax(), view.xMax()) << room->gameObject()->name;
    }
}

TEST_F(LevelSceneTest, TheRoomInProgressWithASavedBoardAsksFirst) {
    Won(1);
    // Level 1 is room 2, the room in progress. A board text that is not empty makes the screen ask
    // before playing, and the same text is checked afterwards to show that asking has not cleared
    // it.
    player->gameLevel = 1;
    player->levelBoardString = "saved";
    Show(ViewDirector::fsmLevelScene);
    EXPECT_EQ(LevelScene::Instance->selectedLevel, 2);
    LevelScene::Instance->BtnGOClicked();
    ASSERT_TRUE(FramesUntil([] {
        const TQDialog* top = TQDialogManager::Instance()->TopDialog();
        return top != nullptr && top->IsOpen();
    }));
    // The dialog is recognised by the name of the scene it lives in.
    EXPECT_EQ(TQDialogManager::Instance()->TopDialog()->gameObject()->scene()->name(), "ContinueDialog");
    EXPECT_EQ(player->levelBoardString, "saved") << "nothing is dropped before the player answers";
    EXPECT_EQ(director->GetCurrentStateName(), ViewDirector::fsmLevelScene);
}

TEST_F(LevelSceneTest, TheExitCompletesTheStageAndTheStageScreenShowsItsFigures) {
    // Every room of the corridor but the exit played.
    const int rooms = GameConstants::GetTotalRooms(1);
    long long score = 0;
    int stars = 0;
    // The totals are added up in the same loop that books the rooms, so the summary can be checked
    // whatever the number of rooms. The first three rooms alone give 600 points and 2 + 3 + 1 = 6
    // stars.
    for (int n = 1; n <= rooms; ++n) {
        Won(n, 100 * n, n % 3 + 1);
        score += 100 * n;
        stars += n % 3 + 1;
    }
    Show(ViewDirector::fsmLevelScene);
    LevelScene* scene = LevelScene::Instance;
    EXPECT_EQ(scene->selectedLevel, maze->mazeExitLevelNum) << "the exit is picked once it shows";
    EXPECT_EQ(scene->listCells.back().level, maze->mazeExitLevelNum);
    scene->BtnGOClicked();
    ASSERT_TRUE(FramesUntil([&] {
        return !director->IsBusy() && director->GetCurrentStateName() == ViewDirector::fsmStageCompletedScene;
    }));
    // The profile has already moved on to stage 2, while the summary checked below still describes
    // stage 1. The finished stages are one fewer than the current one.
    EXPECT_EQ(player->currentStage, 2);

    auto* stage = FindObjectOfType<StageCompletedScene>();
    ASSERT_NE(stage, nullptr);
    EXPECT_FALSE(stage->onlyShowRoom);
    EXPECT_EQ(stage->summary.stage, 1);
    EXPECT_EQ(stage->summary.rooms, rooms);
    EXPECT_EQ(stage->summary.roomsPlayed, rooms);
    EXPECT_EQ(stage->summary.stars, stars);
    EXPECT_EQ(stage->summary.score, score);
    EXPECT_EQ(stage->finishedStages, 1);
    EXPECT_EQ(stage->newestPrize, 1);

    // Taps are held back a moment, then Next stage opens the new stage's maze with its banner.
    stage->BtnNextStageClicked();
    Frames(1);
    EXPECT_EQ(director->GetCurrentStateName(), ViewDirector::fsmStageCompletedScene);
    // The division is cut down to whole frames, so two more are run to be past the delay.
    Frames(static_cast<int>(StageCompletedScene::kInputDelaySeconds / kStep) + 2);
    stage->BtnNextStageClicked();
    ASSERT_TRUE(FramesUntil([&] {
        return !director->IsBusy() && director->GetCurrentStateName() == ViewDirector::fsmLevelScene;
    }));
    ASSERT_NE(LevelScene::Instance, nullptr);
    EXPECT_TRUE(LevelScene::Instance->newLevelUnlocked->activeSelf());
    EXPECT_EQ(Tiles().size(), 2u) << "the new stage starts unexplored: the entrance and one room";
}

TEST_F(LevelSceneTest, FromTheMenuTheStageScreenIsAShowRoomOfTheFinishedStages) {
    player->currentStage = 3;
    // The flag must be set before the state change, as the screen takes it up when it opens.
    ShellScreenFlags::onlyShowRoom = true;
    Show(ViewDirector::fsmStageCompletedScene);
    auto* stage = FindObjectOfType<StageCompletedScene>();
    ASSERT_NE(stage, nullptr);
    EXPECT_TRUE(stage->onlyShowRoom);
    EXPECT_EQ(stage->finishedStages, 2);
    EXPECT_EQ(player->currentStage, 3) << "looking at the prizes changes nothing";
}

// Going on from a won room needs no maze screen: the profile already names the next room.
TEST_F(LevelSceneTest, NextFromTheRoomCompleteCardShowsATutorialPageOrTheStageScreenFirst) {
    int tutorialRoom = 0;
    // The second half of the condition ends the search at the first room that has a page, so
    // tutorialRoom stays 0 only if none has.
    for (int n = 1; n <= GameConstants::GetTotalRooms(1) && tutorialRoom == 0; ++n) {
        if (MazeRoute::TutorialPageOf(*maze, maze->GetMazeRoomNum(n)) > 0) {
            tutorialRoom = n;
        }
    }
    ASSERT_GT(tutorialRoom, 0);
    // EnterRoom takes the zero-based level, one less than the room's number.
    MazeRoute::EnterRoom(*player, tutorialRoom - 1);
    // Goes through the game scene to a new card each time. The animation is finished first,
    // because the card lets nobody on before its buttons are in.
    auto next = [&](const std::string& state) {
        Show(ViewDirector::fsmGameScene);
        Show(ViewDirector::fsmLevelCompleteDialog);
        auto* card = FindObjectOfType<LevelCompleteDialog>();
        ASSERT_NE(card, nullptr);
        card->FinishAnimation();
        card->BtnContinueClicked();
        ASSERT_TRUE(FramesUntil([&] {
            return !director->IsBusy() && director->GetCurrentStateName() == state;
        })) << state;
    };
    next(ViewDirector::fsmHelpScene);
    EXPECT_EQ(ShellScreenFlags::showPage, MazeRoute::TutorialPageOf(*maze, player->gameLevelRoomNum));
    // The page is cleared so that the second pass does not start with the first one's page still
    // set.
    ShellScreenFlags::showPage = 0;

    // An unseen finished stage takes precedence over the tutorial page: the same Next button now
    // leads to the stage screen. The score of 90000 is found again below, which shows that the
    // screen uses this record.
    MazeRoute::stageCompletedUnseen = true;
    MazeRoute::lastCompletedStage = {1, 30, 30, 60, 90000, 30};
    next(ViewDirector::fsmStageCompletedScene);
    EXPECT_FALSE(MazeRoute::stageCompletedUnseen) << "the stage screen shows a finished stage once";
    auto* stage = FindObjectOfType<StageCompletedScene>();
    ASSERT_NE(stage, nullptr);
    EXPECT_EQ(stage->summary.score, 90000);
}

} // namespace
} // namespace km::test
