#include "board/board_test_support.h"
#include "engine/core/game_object.h"
#include "engine/core/object_ref.h"
#include "paths/game_snake.h"
#include "paths/game_snake_manager.h"

#include <gtest/gtest.h>

#include <cmath>

namespace km {
namespace {

using test::HeadlessRoom;
using test::LayerString;
using test::LayoutCodes;

int I(float v) {
    return static_cast<int>(std::lround(v));
}

class SnakeRoom : public ::testing::Test {
protected:
    void Start(const std::vector<std::string>& board, std::uint64_t seed) {
        room = std::make_unique<HeadlessRoom>(LevelStrArray{LayerString(board, LayoutCodes())}, seed);
        ASSERT_EQ(room->RunToPlay(), GameLayer::fsmWaitForTouch);
        layer = room->layer;
        manager = GameSnakeManager::SetupForRoom(*layer);
        // Snakes due: a full chance, many moves since the last one.
        layer->player.levelGenerateSnakeChance = 100.0f;
        layer->player.levelMovedStep = 50;
        layer->player.levelLastSnakeAppearStep = 0;
    }
    void TearDown() override { room.reset(); }
    static int Visible(const GameSnake& s) {
        int n = 0;
        for (std::size_t i = 0; i < s.segments.size(); ++i) {
            n += s.SegmentVisible(i) ? 1 : 0;
        }
        return n;
    }
    // The computer turn's snake step, as the board runs it, plus one frame.
    void Turn() {
        layer->player.levelMovedStep += 1;
        manager->ExecuteMovement();
        Application::RunFrame(0.05f);
    }
    // The edge a snake may never use while it steers: the frame or a layout/gap boundary.
    bool ForbiddenEdge(Vector2 a, Vector2 b) const {
        const GameParams& p = GameParams::Instance();
        const int x1 = I(a.x), y1 = I(a.y), x2 = I(b.x), y2 = I(b.y);
        if ((x1 == 0 && x2 == 0) || (x1 == p.cols && x2 == p.cols) || (y1 == 0 && y2 == 0) ||
            (y1 == p.rows && y2 == p.rows)) {
            return true;
        }
        const int cx = std::min(x1, x2), cy = std::min(y1, y2);
        return y1 == y2 ? layer->CheckLayoutHasSth(cx, cy - 1) != layer->CheckLayoutHasSth(cx, cy)
                        : layer->CheckLayoutHasSth(cx - 1, cy) != layer->CheckLayoutHasSth(cx, cy);
    }

    std::unique_ptr<HeadlessRoom> room;
    GameLayer* layer = nullptr;
    GameSnakeManager* manager = nullptr;
};

const std::vector<std::string> kOpenRoom = {"bbbbbb", "bbbbbb", "bbbbbb", "bbbbbb", "bbbbbb", "bbbbbb"};
// A room with a hole cut into its side (a gap the snakes must walk around, not along).
const std::vector<std::string> kNotchedRoom = {"bbbbbb", "bbbbbb", "bb..bb", "bb..bb", "bbbbbb", "bbbbbb"};

TEST_F(SnakeRoom, AppearsFromOutsideOnceAndTheChanceDies) {
    Start(kOpenRoom, 5);
    manager->ExecuteMovement();
    ASSERT_EQ(manager->snakeList.size(), 1u);
    const GameSnake& s = *manager->snakeList[0];
    EXPECT_GE(s.segments.size(), 7u);
    EXPECT_LE(s.segments.size(), 13u);
    EXPECT_EQ(s.spaces.size(), s.segments.size() + 1);
    EXPECT_EQ(Visible(s), 0) << "it waits outside the board";
    EXPECT_FLOAT_EQ(layer->player.levelGenerateSnakeChance, 85.0f);
    EXPECT_EQ(layer->player.levelLastSnakeAppearStep, 50);
    // Its first step is straight in, onto a line between two cells of the board.
    const Vector2 entry = s.spaces[0];
    const int heading = s.dir;
    Turn();
    EXPECT_EQ(manager->snakeList.size(), 1u) << "one snake at a time";
    EXPECT_EQ(s.dir, heading);
    EXPECT_EQ(s.spaces[0], (entry + Vector2{static_cast<float>(GameSnake::kDirX[heading]),
                                            static_cast<float>(GameSnake::kDirY[heading])}));
    EXPECT_TRUE(s.SegmentVisible(0));
}

TEST_F(SnakeRoom, CrawlsOnlyBetweenCellsSteersAroundGapsAndFadesOutWhenItLeaves) {
    for (std::uint64_t seed : {1u, 2u, 3u, 4u, 7u, 9u}) {
        Start(kNotchedRoom, seed);
        manager->ExecuteMovement();
        ASSERT_EQ(manager->snakeList.size(), 1u) << "seed " << seed;
        ObjectRef<GameSnake> snake(manager->snakeList[0]);
        int lastDead = 0;
        for (int turn = 0; turn < 120 && snake; ++turn) {
            Turn();
            if (!snake) {
                break;
            }
            const GameSnake& s = *snake.Get();
            if (s.deadCounter == 0) {
                EXPECT_FALSE(ForbiddenEdge(s.spaces[0], s.spaces[1])) << "seed " << seed << " turn " << turn;
                EXPECT_TRUE(s.SegmentVisible(0));
            } else {
                // Dying: one more segment gone from the head back each turn, for good (the
                // tail may still be crawling in behind).
                if (lastDead > 0) {
                    EXPECT_EQ(s.deadCounter, lastDead + 1);
                }
                for (int i = 0; i < s.deadCounter && i < static_cast<int>(s.segments.size()); ++i) {
                    EXPECT_FALSE(s.SegmentVisible(static_cast<std::size_t>(i)))
                        << "seed " << seed << " turn " << turn << " segment " << i;
                }
            }
            lastDead = s.deadCounter;
        }
        EXPECT_FALSE(snake) << "seed " << seed << ": the snake is removed once no segment shows";
        EXPECT_TRUE(manager->snakeList.empty() || manager->snakeList[0] != snake.Get());
        room.reset();
    }
}

TEST_F(SnakeRoom, VisibleSegmentBlocksTheSwapAcrossItUntilTheSnakeMovesOn) {
    Start(kOpenRoom, 3);
    manager->ExecuteMovement();
    ASSERT_EQ(manager->snakeList.size(), 1u);
    GameSnake& s = *manager->snakeList[0];
    Turn();
    Turn();
    ASSERT_TRUE(s.SegmentVisible(0));
    // The two cells either side of the head segment.
    const Vector2 a = s.spaces[0], b = s.spaces[1];
    int x1, y1, x2, y2;
    if (I(a.y) == I(b.y)) { // horizontal edge: the cells below and above
        x1 = x2 = std::min(I(a.x), I(b.x));
        y1 = I(a.y) - 1;
        y2 = I(a.y);
    } else { // vertical edge: the cells left and right
        y1 = y2 = std::min(I(a.y), I(b.y));
        x1 = I(a.x) - 1;
        x2 = I(a.x);
    }
    EXPECT_TRUE(manager->AnySnakeBlocked(x1, y1, x2, y2));
    EXPECT_TRUE(manager->AnySnakeBlocked(x2, y2, x1, y1));
    // The board refuses that swap (and the move search offers no move across it).
    const Vector2 cellA{static_cast<float>(x1), static_cast<float>(y1)};
    const Vector2 cellB{static_cast<float>(x2), static_cast<float>(y2)};
    auto swap = [&] {
        return layer->AllowSwap(
            SwapTiles(layer->gameWorld->TileAt(x1, y1), cellA, layer->gameWorld->TileAt(x2, y2), cellB));
    };
    EXPECT_TRUE(layer->HasSnakeBlocked(x1, y1, x2, y2));
    EXPECT_FALSE(swap());
    layer->DetectPossibleSwap();
    for (const HintTiles& hint : layer->possibleSwapList) {
        const bool across =
            (hint.fromIdx == cellA && hint.toIdx == cellB) || (hint.fromIdx == cellB && hint.toIdx == cellA);
        EXPECT_FALSE(across) << "a move across the snake";
    }
    // Gone from that edge once the whole snake has passed.
    ObjectRef<GameSnake> ref(&s);
    for (int turn = 0; turn < 60 && ref; ++turn) {
        Turn();
    }
    EXPECT_FALSE(manager->AnySnakeBlocked(x1, y1, x2, y2));
    Application::RunFrame(0.5f); // tiles left busy by nothing: the same swap goes through now
    EXPECT_TRUE(swap());
}

TEST_F(SnakeRoom, WalledInSnakeStaysAndFadesOutInsteadOfCrawlingOntoABlockedLine) {
    // Two holes touching at a corner: the lattice point between them has a gap on each side.
    Start({"bbbbb", "bbbbb", "bb.bb", "b.bbb", "bbbbb"}, 8);
    layer->player.levelGenerateSnakeChance = 0.0f; // no new snakes
    GameSnake* s = manager->GenerateSingleSnake();
    ASSERT_NE(s, nullptr);
    // The head on that point, heading up, its body below and to the right.
    s->spaces = {{2, 2}, {2, 1}, {3, 1}, {3, 2}, {3, 3}, {3, 4}, {4, 4}, {4, 3}};
    s->dir = 2;
    s->movedStep = 5;
    s->deadCounter = 0;
    while (s->segments.size() > s->spaces.size() - 1) {
        GameObject::Destroy(s->segments.back());
        s->segments.pop_back();
    }
    s->Refresh();
    ASSERT_EQ(Visible(*s), 7);
    for (auto [x, y] : {std::pair{3, 2}, {1, 2}, {2, 3}, {2, 1}}) {
        EXPECT_TRUE(s->HitBorder(2, 2, x, y)) << x << "," << y;
    }
    ObjectRef<GameSnake> ref(s);
    const std::vector<Vector2> before = s->spaces;
    Turn();
    ASSERT_TRUE(ref);
    EXPECT_TRUE(s->stuck());
    EXPECT_EQ(s->spaces, before) << "it does not crawl onto a blocked line";
    EXPECT_EQ(Visible(*s), 6);
    for (int turn = 0; turn < 10 && ref; ++turn) {
        Turn();
    }
    EXPECT_FALSE(ref);
    EXPECT_TRUE(manager->snakeList.empty());
}

TEST_F(SnakeRoom, NoSnakeComesWhenNoEdgeHasTwoCellsToEnterBetween) {
    Start({"..b..", ".bbb.", "bbbbb", ".bbb.", "..b.."}, 4);
    manager->ExecuteMovement();
    EXPECT_TRUE(manager->snakeList.empty());
    EXPECT_FLOAT_EQ(layer->player.levelGenerateSnakeChance, 100.0f) << "the chance only dies with a snake";
}

} // namespace
} // namespace km

namespace km {
namespace {

TEST(SnakeRoomPlay, LevelFileSwitchesSnakesOnAndTheBotPlaysOnWithThem) {
    const std::vector<std::string> board(7, "bbbbbbb");
    test::HeadlessRoom room(LevelStrArray{test::LayerString(board, test::LayoutCodes(), {1})}, 21);
    ASSERT_EQ(room.RunToPlay(), GameLayer::fsmWaitForTouch);
    GameLayer* layer = room.layer;
    EXPECT_FLOAT_EQ(layer->player.levelGenerateSnakeChance, GameConstants::kGenerateSnakeChance);
    layer->bot.autoPlay = true;
    layer->bot.autoPlayMoveLimit = 0;
    bool sawSnake = false;
    bool sawBlockedPair = false;
    for (int frame = 0; frame < 40000 && layer->player.levelMovedStep < 120 && !layer->bot.autoPlayRoomEnded;
         ++frame) {
        Application::RunFrame(test::HeadlessRoom::kStep);
        const GameSnakeManager* snakes = GameSnakeManager::Instance();
        ASSERT_NE(snakes, nullptr);
        if (!snakes->snakeList.empty()) {
            sawSnake = true;
            for (int x = 0; x + 1 < 7 && !sawBlockedPair; ++x) {
                for (int y = 0; y < 7; ++y) {
                    sawBlockedPair = sawBlockedPair || layer->HasSnakeBlocked(x, y, x + 1, y);
                }
            }
        }
    }
    // The values as they stood when the room ended (the bot may have won it).
    const PlayerRoomLink& played = layer->bot.autoPlayRoomEnded ? layer->bot.endedRoom : layer->player;
    EXPECT_GE(played.levelMovedStep, 20) << "the bot kept playing";
    EXPECT_TRUE(sawSnake);
    EXPECT_TRUE(sawBlockedPair);
    EXPECT_GT(played.levelLastSnakeAppearStep, 0);
    EXPECT_LT(played.levelGenerateSnakeChance, GameConstants::kGenerateSnakeChance);
}

} // namespace
} // namespace km
