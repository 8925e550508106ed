// Playing a room headless: swaps kept, undone and refused, bombs formed by each shape, blasts,
// cascades, drops through gaps and around locks, coins, the key, the bonus phase, stars, the
// early completion report, and the bot playing shipped rooms from a fixed seed.
#include "board/auto_play_room.h"
#include "board/board_test_support.h"
#include "board/tq_touch_event.h"
#include "engine/core/application.h"
#include "tiles/tile.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <thread>

namespace km {
namespace {

using test::HeadlessRoom;
using test::LayerString;
using test::LayoutCodes;

constexpr int kShape = 6; // colour of the shapes the tables build
constexpr int kOther = 5; // colour of bombs and of a cascade's tiles
constexpr int kRight = 0, kLeft = 1, kUp = 2, kDown = 3;

// A 6 x 6 board on strength-2 back tiles (so the key stays away), its tiles painted by the test.
class PlayRoom : public HeadlessRoom {
public:
    explicit PlayRoom(const std::vector<std::string>& layout = std::vector<std::string>(6, "bbbbbb"),
                      std::uint64_t seed = 7)
        : HeadlessRoom({LayerString(layout, LayoutCodes())}, seed) {
        ready = RunToPlay() == GameLayer::fsmWaitForTouch;
        RunUntil({"never"}, 2);
    }

    // Every layout cell gets a background colour that makes no line or square, then the
    // picture (top row first, the last string is row 0; '.' keeps the background): '1'..'6'
    // gems, 'H' 'V' 'S' row, column and small bombs of colour 5, 'c' coin, 'z' inactive bomb,
    // 'x' crackable gem, 'n' colourless gem, 'D' shield, '_' no tile.
    void Paint(const std::vector<std::string>& rowsTopDown = {}) {
        GameLayer& l = *layer;
        const GameParams& p = GameParams::Instance();
        for (int x = 0; x < p.cols; ++x) {
            for (int y = 0; y < p.rows; ++y) {
                if (l.CheckLayoutHasSth(x, y)) {
                    Put(x, y, TILE_TYPE::NORMAL, 1 + (x + 2 * y) % 4);
                }
            }
        }
        // One move in the top right corner keeps the board from being shuffled.
        if (l.CheckLayoutHasSth(4, 5) && l.CheckLayoutHasSth(5, 4)) {
            Put(4, 5, TILE_TYPE::NORMAL, 2);
            Put(5, 4, TILE_TYPE::NORMAL, 2);
        }
        const int rows = static_cast<int>(rowsTopDown.size());
        for (int r = 0; r < rows; ++r) {
            const int y = rows - 1 - r;
            const std::string& line = rowsTopDown[static_cast<std::size_t>(r)];
            for (int x = 0; x < static_cast<int>(line.size()); ++x) {
                const char ch = line[static_cast<std::size_t>(x)];
                if (ch >= '1' && ch <= '6') {
                    Put(x, y, TILE_TYPE::NORMAL, ch - '0');
                } else if (ch == 'H' || ch == 'V' || ch == 'S') {
                    Put(x, y,
                        ch == 'H'   ? TILE_TYPE::BOMBHORIZONTAL
                        : ch == 'V' ? TILE_TYPE::BOMBVERTICAL
                                    : TILE_TYPE::BOMBSMALL,
                        kOther);
                } else if (ch == 'c') {
                    Put(x, y, TILE_TYPE::COIN, GameConstants::kCoinSubType);
                } else if (ch == 'z') {
                    Put(x, y, TILE_TYPE::BOMBINACTIVE, -1);
                } else if (ch == 'x') {
                    Put(x, y, TILE_TYPE::NORMAL, GameConstants::kBlockCrackableSubType);
                } else if (ch == 'n') {
                    Put(x, y, TILE_TYPE::NORMAL, -1);
                } else if (ch == 'D') {
                    Put(x, y, TILE_TYPE::SHIELD, -1);
                } else if (ch == '_') {
                    Put(x, y, TILE_TYPE::UNDEFINED, 0);
                }
            }
        }
        // The wait looks at the new board again.
        l.swapInput.checkedNoMove = false;
    }
    void Put(int x, int y, TILE_TYPE type, int subType) {
        if (Tile* old = layer->gameWorld->TileAt(x, y)) {
            layer->RemoveTile(old);
        }
        if (type != TILE_TYPE::UNDEFINED) {
            layer->AddTile(x, y, type, subType);
        }
    }
    Tile* At(int x, int y) const { return layer->gameWorld->TileAt(x, y); }
    // Frames until the swap asked for has ended (kept: the destroy pass has run).
    void RunSwap(int x, int y, int direction) {
        layer->swapRules.lastSwapResult = SWAP_RESULT::NONE;
        layer->RequestSwap(x, y, direction);
        for (int i = 0; i < 20 && layer->swapRules.lastSwapResult == SWAP_RESULT::PENDING; ++i) {
            Application::RunFrame(kStep);
        }
    }
    // Frames until the board waits for a swap again, still.
    bool Settle(int maxFrames = 600) {
        for (int i = 0; i < maxFrames; ++i) {
            Application::RunFrame(kStep);
            if (layer->fsm.GetCurrentStateName() == GameLayer::fsmWaitForTouch &&
                layer->swapInput.checkedNoMove && layer->IsBoardStable()) {
                return true;
            }
        }
        return false;
    }
    void RunSeconds(float seconds) {
        for (float t = 0.0f; t < seconds - 1e-4f; t += kStep) {
            Application::RunFrame(kStep);
        }
    }

    bool ready = false;
};

// ---- bombs by shape ---------------------------------------------------------------------

struct BombCase {
    const char* name;
    std::vector<std::string> picture;
    int x, y, direction; // the swap
    int bx, by;          // where the bomb must stand
    TILE_TYPE bomb;
    int colour;
};

class BombFormation : public ::testing::TestWithParam<BombCase> {};

TEST_P(BombFormation, FormsTheRightBombOnTheSwappedCell) {
    const BombCase& c = GetParam();
    PlayRoom room;
    ASSERT_TRUE(room.ready);
    room.Paint(c.picture);
    room.RunUntil({"never"}, 2);
    const int movesBefore = room.layer->player.levelMovedStep;
    room.RunSwap(c.x, c.y, c.direction);
    ASSERT_EQ(room.layer->swapRules.lastSwapResult, SWAP_RESULT::KEPT);
    EXPECT_EQ(room.layer->player.levelMovedStep, movesBefore + 1);
    const Tile* bomb = room.At(c.bx, c.by);
    ASSERT_NE(bomb, nullptr);
    EXPECT_EQ(bomb->baseType, c.bomb);
    EXPECT_EQ(bomb->baseSubType, c.colour);
    // The swap cells are used once.
    EXPECT_LT(room.layer->destroyPass.targetFormBombCenter1.x, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, BombFormation,
    ::testing::Values(
        BombCase{"four_in_a_row", {"..6...", "66.6.."}, 2, 1, kDown, 2, 0, TILE_TYPE::BOMBHORIZONTAL, kShape},
        BombCase{"four_in_a_column",
                 {"6.....", ".6....", "6.....", "6....."},
                 1,
                 2,
                 kLeft,
                 0,
                 2,
                 TILE_TYPE::BOMBVERTICAL,
                 kShape},
        BombCase{"square", {"6.6...", "66...."}, 2, 1, kLeft, 1, 1, TILE_TYPE::BOMBSMALL, kShape},
        BombCase{"five_in_a_row", {"..6...", "66.66."}, 2, 1, kDown, 2, 0, TILE_TYPE::BOMBCOLOR, -1},
        BombCase{"corner_of_three_and_three",
                 {"6.....", "6.....", ".66...", "6....."},
                 0,
                 0,
                 kUp,
                 0,
                 1,
                 TILE_TYPE::BOMBRANDOM,
                 kShape},
        BombCase{"tee_of_three_and_three",
                 {".6....", ".6....", "6.6...", ".6...."},
                 1,
                 0,
                 kUp,
                 1,
                 1,
                 TILE_TYPE::BOMBRANDOM,
                 kShape},
        BombCase{"tee_with_a_line_of_five",
                 {"..6...", "..6...", "66.66.", "..6..."},
                 2,
                 0,
                 kUp,
                 2,
                 1,
                 TILE_TYPE::BOMBCOLOR,
                 -1}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- swaps that are refused or undone ---------------------------------------------------

TEST(RoomPlay, RefusedAndUndoneSwapsChangeNothingAndCountNoMove) {
    PlayRoom room({"bbbbbb", "bbbbbb", "bbb.bb", "bbbbbb", "bbbbbb", "bbbbbb"});
    ASSERT_TRUE(room.ready);
    room.Paint();
    room.RunUntil({"never"}, 2);
    GameLayer& l = *room.layer;
    auto snapshot = [&] {
        std::vector<const Tile*> tiles;
        for (int x = 0; x < 6; ++x) {
            for (int y = 0; y < 6; ++y) {
                tiles.push_back(room.At(x, y));
            }
        }
        return tiles;
    };
    const auto before = snapshot();
    struct Refusal {
        const char* what;
        int x, y, direction;
    } refusals[] = {{"off the board", 0, 0, kLeft},
                    {"onto a gap", 3, 2, kUp},
                    {"from a gap", 3, 3, kUp},
                    {"cell off the board", 9, 9, kUp}};
    for (const Refusal& r : refusals) {
        l.swapRules.lastSwapResult = SWAP_RESULT::NONE;
        EXPECT_FALSE(l.RequestSwap(r.x, r.y, r.direction)) << r.what;
        EXPECT_EQ(l.swapRules.lastSwapResult, SWAP_RESULT::REFUSED) << r.what;
    }
    // A locked tile cannot be moved, nor can a tile be moved onto it.
    room.At(1, 1)->AddComponent(TILE_ADDON_COMPONENT::LOCK, 1, 0);
    room.RunSwap(1, 1, kRight);
    EXPECT_EQ(l.swapRules.lastSwapResult, SWAP_RESULT::REFUSED);
    room.RunSwap(0, 1, kRight);
    EXPECT_EQ(l.swapRules.lastSwapResult, SWAP_RESULT::REFUSED);
    EXPECT_EQ(snapshot(), before);
    // A swap that matches nothing goes there and back and is not a move.
    room.RunSwap(4, 4, kUp);
    EXPECT_EQ(l.swapRules.lastSwapResult, SWAP_RESULT::UNDONE);
    room.RunUntil({"never"}, 6);
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(l.player.levelMovedStep, 0);
    EXPECT_TRUE(l.IsBoardStable());
}

TEST(RoomPlay, ADragPicksTheNeighbourOnlyPastTheThreshold) {
    PlayRoom room;
    ASSERT_TRUE(room.ready);
    room.Paint({"..6...", "66.6.."});
    room.RunUntil({"never"}, 2);
    GameLayer& l = *room.layer;
    TQTouchEvent* touch = TQTouchEvent::Instance();
    ASSERT_NE(touch, nullptr);
    auto at = [&](float x, float y) {
        touch->touchPosition = l.transform()->TransformPoint(Vector3{x, y, 0.0f});
    };
    // Touching an empty cell or a locked tile starts no drag (and does not fail on no tile).
    room.Put(5, 5, TILE_TYPE::UNDEFINED, 0);
    at(5.0f, 5.0f);
    l.TouchBegan();
    EXPECT_EQ(l.swapInput.touchingTile, nullptr);
    room.At(4, 5)->AddComponent(TILE_ADDON_COMPONENT::LOCK, 1, 0);
    at(4.0f, 5.0f);
    l.TouchBegan();
    EXPECT_EQ(l.swapInput.touchingTile, nullptr);
    // Less than 0.12 cell: nothing; lifting the finger ends the touch.
    at(2.0f, 1.0f);
    l.TouchBegan();
    EXPECT_EQ(l.swapInput.touchingTile, room.At(2, 1));
    at(2.05f, 0.93f);
    l.TouchMoved();
    EXPECT_EQ(l.swapRules.lastSwapResult, SWAP_RESULT::NONE);
    l.TouchEnded();
    EXPECT_EQ(l.swapInput.touchingTile, nullptr);
    // A diagonal drag with equal parts swaps sideways; a mostly downward one swaps down.
    at(2.0f, 1.0f);
    l.TouchBegan();
    at(2.3f, 0.7f);
    l.TouchMoved();
    EXPECT_EQ(l.swapRules.lastSwapResult, SWAP_RESULT::PENDING);
    room.RunUntil({"never"}, 6);
    EXPECT_EQ(l.swapRules.lastSwapResult, SWAP_RESULT::UNDONE);
    room.Settle();
    at(2.0f, 1.0f);
    l.TouchBegan();
    at(2.1f, 0.6f);
    l.TouchMoved();
    room.RunUntil({"never"}, 4);
    EXPECT_EQ(l.swapRules.lastSwapResult, SWAP_RESULT::KEPT);
}

// ---- blasts -----------------------------------------------------------------------------

TEST(RoomPlay, LineBombsHitTheirLineCellByCellInTime) {
    PlayRoom room;
    ASSERT_TRUE(room.ready);
    room.Paint({"......", "......", "V.....", "......", "......", "H....."});
    room.RunUntil({"never"}, 2);
    Tile* h = room.At(0, 0);
    Tile* far = room.At(5, 0);
    Tile* near = room.At(1, 0);
    h->DestoryTileWithEffect(TILE_DELETE_EFFECT::MATCH, 0.0f);
    // Column 1 bursts at 0.8 s and leaves the grid 0.15 s later; column 5 at 1.2 s.
    EXPECT_TRUE(far->moving);
    room.RunSeconds(0.85f);
    EXPECT_EQ(room.At(1, 0), near);
    room.RunSeconds(0.2f);
    EXPECT_NE(room.At(1, 0), near);
    room.RunSeconds(0.25f);
    EXPECT_EQ(room.At(5, 0), far);
    room.RunSeconds(0.2f);
    EXPECT_NE(room.At(5, 0), far);
    // The row bomb holds its cell until 0.8 s after its last hit (2.0 s).
    room.RunSeconds(0.4f);
    EXPECT_EQ(room.At(0, 0), h);
    room.RunSeconds(0.25f);
    EXPECT_NE(room.At(0, 0), h);

    // The column bomb (in row 3, out of the row bomb's way) leaves its cell at 0.4 s.
    room.Settle();
    Tile* v = nullptr;
    for (int y = 0; y < 6 && !v; ++y) {
        for (int x = 0; x < 6 && !v; ++x) {
            if (room.At(x, y) && room.At(x, y)->baseType == TILE_TYPE::BOMBVERTICAL) {
                v = room.At(x, y);
            }
        }
    }
    ASSERT_NE(v, nullptr);
    const Vector2 vi = v->CellIndex();
    Tile* top = room.At(static_cast<int>(vi.x), 5);
    v->DestoryTileWithEffect(TILE_DELETE_EFFECT::MATCH, 0.0f);
    room.RunSeconds(0.45f);
    EXPECT_NE(room.At(static_cast<int>(vi.x), static_cast<int>(vi.y)), v);
    EXPECT_TRUE(top == nullptr || top->moving);
}

TEST(RoomPlay, SmallBombInACornerHitsItsThreeNeighboursOnly) {
    PlayRoom room;
    ASSERT_TRUE(room.ready);
    room.Paint({"......", "......", "......", "......", "......", "S....."});
    room.RunUntil({"never"}, 2);
    room.At(0, 0)->DestoryTileWithEffect(TILE_DELETE_EFFECT::MATCH, 0.0f);
    for (auto [x, y] : {std::pair{1, 0}, {0, 1}, {1, 1}}) {
        EXPECT_TRUE(room.At(x, y)->moving) << x << "," << y;
    }
    for (auto [x, y] : {std::pair{2, 0}, {0, 2}, {2, 2}, {2, 1}, {1, 2}}) {
        EXPECT_FALSE(room.At(x, y)->moving) << x << "," << y;
    }
}

TEST(RoomPlay, AnInactiveBombBesideAMatchWakesUpAsASmallBomb) {
    PlayRoom room;
    ASSERT_TRUE(room.ready);
    room.Paint({"z.6...", "66.1.."});
    room.RunUntil({"never"}, 2);
    GameWorld& w = *room.layer->gameWorld;
    room.RunSwap(2, 1, kDown);
    ASSERT_EQ(room.layer->swapRules.lastSwapResult, SWAP_RESULT::KEPT);
    room.RunSeconds(0.3f);
    // It woke up and did not go off: no small bomb blasts by itself.
    EXPECT_EQ(w.CountTileTotal(static_cast<int>(TILE_TYPE::BOMBINACTIVE), -1), 0);
    EXPECT_EQ(w.CountTileTotal(static_cast<int>(TILE_TYPE::BOMBSMALL), -1), 1);
    room.RunSeconds(1.0f);
    EXPECT_EQ(w.CountTileTotal(static_cast<int>(TILE_TYPE::BOMBSMALL), -1), 1);
}

// ---- refill -----------------------------------------------------------------------------

TEST(RoomPlay, LandingTilesStartACascade) {
    PlayRoom room;
    ASSERT_TRUE(room.ready);
    // The column of 6s clears; the 5 above it lands between two 5s of row 0.
    room.Paint({"......", "......", "..5...", "...6..", "..6...", "556..."});
    room.RunUntil({"never"}, 2);
    int longestChain = 0;
    room.RunSwap(3, 2, kLeft);
    ASSERT_EQ(room.layer->swapRules.lastSwapResult, SWAP_RESULT::KEPT);
    for (int i = 0; i < 200; ++i) {
        Application::RunFrame(HeadlessRoom::kStep);
        longestChain = std::max(longestChain, room.layer->chainCount);
    }
    EXPECT_GE(longestChain, 2);
}

TEST(RoomPlay, ARefillPlansEveryFallAtOnceAndWalksThemAsOneStep) {
    PlayRoom room;
    ASSERT_TRUE(room.ready);
    room.Paint();
    room.RunUntil({"never"}, 2);
    GameLayer& l = *room.layer;
    std::vector<Tile*> above = {room.At(2, 3), room.At(2, 4), room.At(2, 5)};
    for (int y = 0; y < 3; ++y) {
        room.Put(2, y, TILE_TYPE::UNDEFINED, 0);
    }
    l.PerformDropTiles();
    // The grid is final at once: each tile three cells lower, new tiles above them.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(room.At(2, i), above[static_cast<std::size_t>(i)]);
        EXPECT_TRUE(above[static_cast<std::size_t>(i)]->moving);
        // Three straight steps merged into one, already being walked.
        EXPECT_EQ(above[static_cast<std::size_t>(i)]->GetWalkingPathCount(), 0);
    }
    for (int y = 3; y < 6; ++y) {
        ASSERT_NE(room.At(2, y), nullptr);
    }
    // The lowest tile lands first; each one above starts when the one below has left its cell.
    std::map<Tile*, int> landed;
    for (int f = 0; f < 60 && landed.size() < 3; ++f) {
        Application::RunFrame(0.01f);
        for (Tile* t : above) {
            if (!t->moving && !landed.count(t)) {
                landed[t] = f;
            }
        }
    }
    ASSERT_EQ(landed.size(), 3u);
    EXPECT_LT(landed[above[0]], landed[above[1]]);
    EXPECT_LT(landed[above[1]], landed[above[2]]);
    EXPECT_FLOAT_EQ(above[0]->transform()->localPosition().y, 0.0f);
}

TEST(RoomPlay, ALockedTileIsPassedByADiagonalSlide) {
    PlayRoom room;
    ASSERT_TRUE(room.ready);
    room.Paint();
    room.RunUntil({"never"}, 2);
    Tile* locked = room.At(2, 3);
    locked->AddComponent(TILE_ADDON_COMPONENT::LOCK, 1, 0);
    room.Put(2, 2, TILE_TYPE::UNDEFINED, 0);
    room.layer->PerformDropTiles();
    EXPECT_EQ(room.At(2, 3), locked);
    ASSERT_NE(room.At(2, 2), nullptr);
    EXPECT_TRUE(room.At(2, 2)->moving);
    const float fromX = room.At(2, 2)->transform()->localPosition().x;
    EXPECT_TRUE(fromX == 1.0f || fromX == 3.0f) << fromX;
}

TEST(RoomPlay, ARefillFillsEveryHoleWhateverItsShape) {
    // '_' cells are emptied at once ('D' a shield that stays); one refill plans every fall,
    // slide and spawn, and every cell of the board then holds its own tile.
    const std::vector<std::vector<std::string>> pictures = {
        {"______", "......", "......", "......", "......", "......"},
        {"_..._.", "._..._", "..__..", "_....._", ".__...", "_.._._"},
        {"......", "......", "......", "......", "______", "______"},
        {"......", "..D...", "..__..", "..__..", "......", "......"},
        {"..D...", ".D_D..", "._._..", "______", "......", "D....D"},
        {"______", "______", "______", "______", "______", "______"},
    };
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        SCOPED_TRACE("picture " + std::to_string(i));
        PlayRoom room;
        ASSERT_TRUE(room.ready);
        room.Paint(pictures[i]);
        std::map<std::pair<int, int>, Tile*> shields;
        for (int x = 0; x < 6; ++x) {
            for (int y = 0; y < 6; ++y) {
                if (Tile* t = room.At(x, y); t && t->currentType == TILE_TYPE::SHIELD) {
                    shields[{x, y}] = t;
                }
            }
        }
        room.layer->PerformDropTiles();
        std::set<Tile*> seen;
        for (int x = 0; x < 6; ++x) {
            for (int y = 0; y < 6; ++y) {
                Tile* t = room.At(x, y);
                ASSERT_NE(t, nullptr) << "hole at " << x << "," << y;
                EXPECT_TRUE(seen.insert(t).second) << "a tile in two cells at " << x << "," << y;
            }
        }
        for (const auto& [cell, shield] : shields) {
            EXPECT_EQ(room.At(cell.first, cell.second), shield);
        }
        EXPECT_TRUE(room.Settle());
    }
}

TEST(RoomPlay, TilesCrossAGapThroughTheTeleport) {
    // Column 2 has no layout cell above its lower part, even diagonally: a teleport joins it.
    PlayRoom room({"bbbbbb", "bbbbbb", "b...bb", "bbbbbb", "bbbbbb", "bbbbbb"});
    ASSERT_TRUE(room.ready);
    GameLayer& l = *room.layer;
    ASSERT_GE(l.HasTeleport(2, 3), 0);
    room.Paint();
    room.RunUntil({"never"}, 2);
    Tile* crossing = room.At(2, 4);
    room.Put(2, 2, TILE_TYPE::UNDEFINED, 0);
    l.PerformDropTiles();
    EXPECT_EQ(room.At(2, 2), crossing);
    EXPECT_EQ(room.At(2, 3), nullptr);
    ASSERT_TRUE(room.Settle());
    EXPECT_FLOAT_EQ(crossing->transform()->localPosition().y, 2.0f);
}

// ---- score ------------------------------------------------------------------------------

TEST(RoomPlay, TheDestroyPassScoresEachChainByItsSizePassAndCompany) {
    constexpr int k = GameConstants::kTileScore;
    const std::vector<std::string> one = {"......", "......", "......", "......", "......", "666..."};
    const std::vector<std::string> two = {"......", "......", "......", "666...", "......", "666..."};
    const std::vector<std::string> three = {"......", "666...", "......", "666...", "......", "666..."};
    const struct Case {
        const char* what;
        std::vector<std::string> picture;
        int passesBefore;
        bool bonus;
        int score;
    } cases[] = {
        {"one line of three", one, 0, false, 3 * k},
        {"a line of four", {"......", "......", "......", "......", "......", "6666.."}, 0, false, 4 * k},
        {"two chains in one pass: each doubled", two, 0, false, 2 * (2 * 3 * k)},
        {"three chains: no doubling", three, 0, false, 3 * (3 * k)},
        {"a line of three in the third pass", one, 2, false, 3 * (3 * k)},
        {"two chains in the second pass", two, 1, false, 2 * (2 * 2 * 3 * k)},
        {"bonus mode: no chain factor", one, 2, true, 3 * k},
        {"bonus mode, two chains: still doubled", two, 2, true, 2 * (2 * 3 * k)},
        {"coins score nothing", {"......", "......", "......", "ccc...", "......", "......"}, 2, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlayRoom room;
        ASSERT_TRUE(room.ready);
        room.Paint(c.picture);
        GameLayer& l = *room.layer;
        l.chainCount = c.passesBefore;
        l.goals.bonusMode = c.bonus;
        const int before = l.player.levelScore;
        l.fsm.ChangeState(GameLayer::fsmDestroyTiles);
        EXPECT_EQ(l.chainCount, c.passesBefore + 1);
        EXPECT_EQ(l.player.levelScore - before, c.score);
    }
}

// ---- coins, key, bonus, stars -----------------------------------------------------------

TEST(RoomPlay, CoinsAreCollectedByMatchesForNoScoreAndMissedAtTheBottom) {
    PlayRoom room;
    ASSERT_TRUE(room.ready);
    room.Paint({"......", "......", "..c...", "cc.1..", "......", "......"});
    room.RunUntil({"never"}, 2);
    GameLayer& l = *room.layer;
    room.RunSwap(2, 3, kDown);
    ASSERT_EQ(l.swapRules.lastSwapResult, SWAP_RESULT::KEPT);
    EXPECT_EQ(l.player.levelScore, 0);
    ASSERT_TRUE(room.Settle());
    EXPECT_EQ(l.player.levelCoin, 3);
    EXPECT_FALSE(l.player.levelMissCoin);

    room.Paint({"c....."});
    // The first look at the settled board lets the coin at the bottom go.
    ASSERT_TRUE(room.Settle());
    EXPECT_TRUE(l.player.levelMissCoin);
    EXPECT_EQ(l.player.levelCoin, 3);
    EXPECT_NE(room.At(0, 0) ? room.At(0, 0)->baseType : TILE_TYPE::UNDEFINED, TILE_TYPE::COIN);
}

TEST(RoomPlay, WithoutBackTilesTheKeyDropsOnceAndItsArrivalWinsTheRoom) {
    PlayRoom room(std::vector<std::string>(6, "nnnnnn"), 11);
    ASSERT_TRUE(room.ready);
    GameLayer& l = *room.layer;
    l.bot.autoPlay = true;
    l.bot.autoPlayMoveLimit = 0;
    int completed = 0;
    l.player.levelCompleted = [&](PlayerRoomLink&) { completed += 1; };
    std::set<std::string> seen;
    int mostKeys = 0;
    for (int i = 0; i < 20000 && l.fsm.GetCurrentStateName() != GameLayer::fsmGameWin; ++i) {
        Application::RunFrame(HeadlessRoom::kStep);
        seen.insert(l.fsm.GetCurrentStateName());
        mostKeys = std::max(mostKeys, l.gameWorld->CountTileTotal(static_cast<int>(TILE_TYPE::KEY), -1));
    }
    ASSERT_EQ(l.fsm.GetCurrentStateName(), GameLayer::fsmGameWin);
    // The bot clears the room's values as it leaves; they stood so when it left.
    EXPECT_TRUE(l.bot.autoPlayRoomEnded);
    EXPECT_TRUE(l.bot.endedRoom.levelKeyDropped);
    EXPECT_FALSE(l.player.levelKeyDropped);
    EXPECT_TRUE(l.goals.acquiredKey);
    EXPECT_TRUE(l.goals.bonusMode);
    EXPECT_TRUE(seen.count(GameLayer::fsmBonusMode));
    EXPECT_EQ(mostKeys, 1);
    EXPECT_EQ(completed, 1);
    EXPECT_TRUE(l.bot.autoPlayRoomFinished);
    // No coins in the room: three stars.
    EXPECT_EQ(l.bot.endedRoom.levelStars, 3);
}

TEST(RoomPlay, ABonusPhaseWhoseBombsAreAllShieldedEndsInTheWin) {
    PlayRoom room;
    ASSERT_TRUE(room.ready);
    room.Paint({"......", "......", "......", "......", "......", "DS...."});
    ASSERT_TRUE(room.Settle());
    GameLayer& l = *room.layer;
    l.goals.acquiredKey = true;
    l.fsm.ChangeState(GameLayer::fsmCPUMovement);
    EXPECT_EQ(l.fsm.GetCurrentStateName(), GameLayer::fsmBonusMode);
    room.RunSeconds(3.2f);
    EXPECT_EQ(l.fsm.GetCurrentStateName(), GameLayer::fsmGameWin);
    EXPECT_EQ(room.At(1, 0)->baseType, TILE_TYPE::BOMBSMALL);
}

TEST(RoomPlay, ABonusPhaseSetsOffTheBombsAndPlaysOnUntilNoneIsLeft) {
    PlayRoom room;
    ASSERT_TRUE(room.ready);
    room.Paint({"......", "......", "S.....", "......", "......", "..S..."});
    ASSERT_TRUE(room.Settle());
    GameLayer& l = *room.layer;
    l.goals.acquiredKey = true;
    l.fsm.ChangeState(GameLayer::fsmCPUMovement);
    room.RunSeconds(3.1f);
    EXPECT_EQ(l.fsm.GetCurrentStateName(), GameLayer::fsmWaitForDrop);
    room.RunUntil({GameLayer::fsmGameWin}, 2000);
    EXPECT_EQ(l.fsm.GetCurrentStateName(), GameLayer::fsmGameWin);
    EXPECT_EQ(l.gameWorld->CountTileTotal(static_cast<int>(TILE_TYPE::BOMBSMALL), -1), 0);
}

TEST(RoomPlay, StarsFollowTheShareOfCoins) {
    struct Case {
        int coin, max, stars;
    } cases[] = {{0, 0, 3}, {4, 4, 3}, {5, 4, 3}, {3, 4, 2}, {1, 4, 0},
                 {2, 6, 1}, {4, 6, 2}, {0, 3, 0}, {1, 3, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(GameLayer::StarsForCoins(c.coin, c.max), c.stars) << c.coin << "/" << c.max;
    }
}

TEST(RoomPlay, AnEarlyReportIsTakenBackOnceWithEveryRoomValue) {
    PlayRoom room;
    ASSERT_TRUE(room.ready);
    GameLayer& l = *room.layer;
    int reports = 0;
    l.player.levelCompleted = [&](PlayerRoomLink&) {
        PlayerRoomLink& booked = l.player;
        // The profile books the room and clears its values.
        reports += 1;
        booked.levelScore = booked.levelCoin = booked.levelMaxCoin = booked.levelMovedStep = 0;
        booked.levelMissCoin = false;
        booked.levelCoinToSpawn = 0;
    };
    l.player.levelScore = 120;
    l.player.levelCoin = 3;
    l.player.levelMaxCoin = 4;
    l.player.levelMovedStep = 17;
    l.player.levelMissCoin = true;
    l.goals.acquiredKey = true;
    Application::SetFocus(false);
    EXPECT_EQ(reports, 1);
    EXPECT_TRUE(l.goals.levelCompletedCalledPlayer);
    Application::SetPaused(true);
    EXPECT_EQ(reports, 1);
    Application::SetPaused(false);
    EXPECT_FALSE(l.goals.levelCompletedCalledPlayer);
    EXPECT_EQ(l.player.levelScore, 120);
    EXPECT_EQ(l.player.levelCoin, 3);
    EXPECT_EQ(l.player.levelMaxCoin, 4);
    EXPECT_EQ(l.player.levelMovedStep, 17);
    EXPECT_TRUE(l.player.levelMissCoin);
    EXPECT_TRUE(l.player.levelKeyDropped);
    // The focus coming back afterwards takes nothing back a second time.
    l.player.levelScore = 150;
    Application::SetFocus(true);
    EXPECT_EQ(l.player.levelScore, 150);
    // The room is booked once more at its end, with the values restored.
    l.fsm.ChangeState(GameLayer::fsmGameWin);
    EXPECT_EQ(reports, 2);
    EXPECT_EQ(l.player.levelStars, 2);
}

// ---- move search ------------------------------------------------------------------------

TEST(RoomPlay, CrackableAndColourlessTilesMakeNoSquareMoves) {
    PlayRoom room;
    ASSERT_TRUE(room.ready);
    GameLayer& l = *room.layer;
    // The move that slides the fourth tile of a square in from (2, y) to (1, y), if found.
    auto squareMove = [&l](int y) -> const HintTiles* {
        const Vector2 a{2.0f, static_cast<float>(y)}, b{1.0f, static_cast<float>(y)};
        for (const HintTiles& h : l.possibleSwapList) {
            if ((h.fromIdx == a && h.toIdx == b) || (h.fromIdx == b && h.toIdx == a)) {
                return &h;
            }
        }
        return nullptr;
    };
    // Three yellow gems around a fourth that can be swapped in: a square move on both.
    room.Paint({"......", "33....", "3.3...", "......", "33....", "3.3..."});
    l.DetectPossibleSwap();
    for (const int y : {0, 3}) {
        const HintTiles* h = squareMove(y);
        ASSERT_NE(h, nullptr) << "row " << y;
        EXPECT_GT(h->squareBomb, 0);
    }
    // The same with crackable and with colourless tiles: no move there.
    room.Paint({"......", "nn....", "n.n...", "......", "xx....", "x.x..."});
    l.DetectPossibleSwap();
    EXPECT_FALSE(l.possibleSwapList.empty()) << "the painted move in the corner is still found";
    EXPECT_EQ(squareMove(0), nullptr) << "crackable";
    EXPECT_EQ(squareMove(3), nullptr) << "colourless";
    for (const HintTiles& h : l.possibleSwapList) {
        EXPECT_NE(h.subType, GameConstants::kBlockCrackableSubType);
        EXPECT_FALSE(h.squareBomb > 0 && h.subType <= 0);
    }
}

// ---- the bot ----------------------------------------------------------------------------

TEST(AutoPlay, PlaysTheFirstRoomsOfStageOneTheSameEveryRun) {
    for (int room = 0; room < 3; ++room) {
        const std::uint64_t seed = 1;
        const AutoPlayRoomResult a = AutoPlayRoom::Play(1, room, seed, 0);
        const AutoPlayRoomResult b = AutoPlayRoom::Play(1, room, seed, 0);
        ASSERT_TRUE(a.setupError.empty()) << a.setupError;
        EXPECT_TRUE(a.ended);
        EXPECT_TRUE(a.finished) << a.statistics;
        EXPECT_FALSE(a.abandoned);
        EXPECT_EQ(a.statistics, b.statistics);
        EXPECT_EQ(a.moves, b.moves);
        EXPECT_EQ(a.score, b.score);
        EXPECT_EQ(a.frames, b.frames);
        EXPECT_GT(a.score, 0);
        EXPECT_NE(a.statistics.find("STAGE,1,LEVEL," + std::to_string(room + 1) + ",SHUFFLE,"),
                  std::string::npos);
        EXPECT_NE(a.statistics.find(",LEVEL_FINISHED,1,"), std::string::npos);
        EXPECT_NE(a.statistics.find(",REMOVED_BACKTILE%,100,"), std::string::npos);
    }
}

TEST(AutoPlay, RoomsOnThreadsAtOncePlayAsEachDoesAlone) {
    // Nothing of a room is process-wide: four rooms at once, one per thread, end as they do
    // one after the other.
    constexpr int kRooms = 4;
    constexpr int kStage = 231;
    std::vector<AutoPlayRoomResult> alone;
    for (int room = 0; room < kRooms; ++room) {
        alone.push_back(AutoPlayRoom::Play(kStage, room, 7, 30));
    }
    std::vector<AutoPlayRoomResult> together(kRooms);
    std::vector<std::thread> threads;
    for (int room = 0; room < kRooms; ++room) {
        threads.emplace_back([&together, room] { together[room] = AutoPlayRoom::Play(kStage, room, 7, 30); });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    for (int room = 0; room < kRooms; ++room) {
        ASSERT_TRUE(alone[room].setupError.empty()) << alone[room].setupError;
        EXPECT_TRUE(alone[room].ended);
        EXPECT_GT(alone[room].moves, 0);
        EXPECT_EQ(together[room].statistics, alone[room].statistics) << "room " << room + 1;
        EXPECT_EQ(together[room].moves, alone[room].moves);
        EXPECT_EQ(together[room].score, alone[room].score);
        EXPECT_EQ(together[room].frames, alone[room].frames);
    }
}

TEST(AutoPlay, GivesARoomUpAfterItsMoveLimit) {
    const AutoPlayRoomResult r = AutoPlayRoom::Play(1, 0, 5, GameConstants::DEBUG_NO_MOVE_AUTO_PLAY_TIME);
    EXPECT_TRUE(r.ended);
    EXPECT_FALSE(r.finished);
    EXPECT_TRUE(r.abandoned);
    EXPECT_TRUE(r.unplayableReason.empty());
    EXPECT_GE(r.moves, GameConstants::DEBUG_NO_MOVE_AUTO_PLAY_TIME);
    EXPECT_LE(r.moves, GameConstants::DEBUG_NO_MOVE_AUTO_PLAY_TIME + 2);
    EXPECT_NE(r.statistics.find(",LEVEL_FINISHED,0,"), std::string::npos);
}

} // namespace
} // namespace km
