// The move search against a plain cell-by-cell search (each pair swapped in a grid, its runs
// and squares counted step by step) on random boards with gaps, bombs, colour bombs, shields,
// locks, coins, crackable, colourless, empty and moving cells: the same moves in the same order.
#include "board/board_test_support.h"
#include "tiles/tile.h"

#include <gtest/gtest.h>

#include <array>

namespace km {
namespace {

// The plain search's per-cell tables: the colour it reads and what a swap can do there.
struct PlainTables {
    // The colour of the resting tile, or 0 where there is none or it is still moving, so such a
    // cell ends every run.
    std::array<std::array<int, GameConstants::kMaxRows>, GameConstants::kMaxCols> possibleSwapMatrix{};
    // 1 is an ordinary swappable tile, -2 a colour bomb, 999 a layout cell without a resting tile,
    // and 0 a cell that takes no part.
    std::array<std::array<int, GameConstants::kMaxRows>, GameConstants::kMaxCols> possibleCanSwap{};
};

// One set of tables serves all boards. PlainDetect refills the cells within the current columns
// and rows before they are read; cells beyond may hold values of a larger earlier board, so every
// read has to stay inside the current range.
PlainTables& Plain() {
    static PlainTables tables;
    return tables;
}

// Adds up the runs of three or more through (x, y), with the cell counted in both: a row of 3 and
// a column of 3 give 6. A direction with a shorter run adds 0 and leaves its two bounds at the
// cell, so a row of 4 crossing a column of 2 gives 4 with down = up = y.
int PlainMatchScoreAt(GameLayer& /*room*/, int x, int y, int& left, int& right, int& down, int& up) {
    auto& possibleSwapMatrix = Plain().possibleSwapMatrix;
    const GameParams& params = GameParams::Instance();
    const int s = possibleSwapMatrix[x][y];
    left = right = x;
    down = up = y;
    if (s <= 0 || s == GameConstants::kBlockCrackableSubType) {
        return 0;
    }
    int l = x;
    while (l - 1 >= 0 && possibleSwapMatrix[l - 1][y] == s) {
        --l;
    }
    int r = x;
    while (r + 1 < params.cols && possibleSwapMatrix[r + 1][y] == s) {
        ++r;
    }
    int d = y;
    while (d - 1 >= 0 && possibleSwapMatrix[x][d - 1] == s) {
        --d;
    }
    int u = y;
    while (u + 1 < params.rows && possibleSwapMatrix[x][u + 1] == s) {
        ++u;
    }
    const int h = r - l + 1;
    const int v = u - d + 1;
    if (h >= 3) {
        left = l;
        right = r;
    }
    if (v >= 3) {
        down = d;
        up = u;
    }
    return (h >= 3 ? h : 0) + (v >= 3 ? v : 0);
}

// Returns 1 to 4 for the first complete square in the order of squareDirections, or 0. If several
// are complete the lowest number wins, so that table's order is part of the result.
int PlainSquareAt(GameLayer& /*room*/, int x, int y) {
    auto& possibleSwapMatrix = Plain().possibleSwapMatrix;
    const GameParams& params = GameParams::Instance();
    const int s = possibleSwapMatrix[x][y];
    // Gaps, colourless and crackable cells make no square, as they make no line.
    if (s <= 0 || s == GameConstants::kBlockCrackableSubType) {
        return 0;
    }
    for (int k = 0; k < 4; ++k) {
        bool complete = true;
        for (const Vector2& d : params.squareDirections[k]) {
            const int cx = x + static_cast<int>(d.x);
            const int cy = y + static_cast<int>(d.y);
            if (!params.IsValidRange(cx, cy) || possibleSwapMatrix[cx][cy] != s) {
                complete = false;
                break;
            }
        }
        if (complete) {
            return k + 1;
        }
    }
    return 0;
}

// Colour bombs are left out, since testPair has dealt with them before it asks this.
bool PlainIsBomb(const Tile* t) {
    if (!t) {
        return false;
    }
    switch (t->currentType) {
    case TILE_TYPE::BOMBSMALL:
    case TILE_TYPE::BOMBHORIZONTAL:
    case TILE_TYPE::BOMBVERTICAL:
    case TILE_TYPE::BOMBRANDOM:
        return true;
    default:
        return false;
    }
}

// Writes into the layer's own possibleSwapList, which DetectPossibleSwap fills too, so the caller
// must copy the result before running the other search.
void PlainDetect(GameLayer& L) {
    auto& possibleSwapList = L.possibleSwapList;
    auto& possibleSwapMatrix = Plain().possibleSwapMatrix;
    auto& possibleCanSwap = Plain().possibleCanSwap;
    auto& gameWorld = L.gameWorld;
    auto CheckLayoutHasSth = [&](int x, int y) { return L.CheckLayoutHasSth(x, y); };
    possibleSwapList.clear();
    if (!gameWorld) {
        return;
    }
    const GameParams& params = GameParams::Instance();
    for (int x = 0; x < params.cols; ++x) {
        for (int y = 0; y < params.rows; ++y) {
            const Tile* t = gameWorld->TileAt(x, y);
            const bool layout = CheckLayoutHasSth(x, y);
            const bool resting = t && !t->moving;
            possibleSwapMatrix[x][y] = resting ? t->currentSubType : 0;
            // This has to come first: a layout cell that is empty or has a moving tile stays a
            // possible partner with 999, while a gap outside the layout falls through to 0.
            if (layout && !resting) {
                possibleCanSwap[x][y] = 999;
            } else if (!resting || !t->touchable()) {
                possibleCanSwap[x][y] = 0;
            } else if (t->currentType == TILE_TYPE::BOMBCOLOR) {
                possibleCanSwap[x][y] = -2;
            } else {
                possibleCanSwap[x][y] = 1;
            }
        }
    }
    auto cell = [](int x, int y) { return Vector2{static_cast<float>(x), static_cast<float>(y)}; };
    auto testPair = [&](int px, int py, int qx, int qy) {
        const int p = possibleCanSwap[px][py];
        const int q = possibleCanSwap[qx][qy];
        // A colour bomb needs no line: swapped with an ordinary tile it is a move of score 5 and
        // no colour, starting at the bomb. Two colour bombs fail this test, as q is not 1, and
        // reach the next one, which starts at q. Beside a 999 or 0 cell a colour bomb yields
        // nothing, because -2 passes neither pOk nor qOk.
        if (p == -2 && q == 1) {
            possibleSwapList.emplace_back(cell(px, py), cell(qx, qy), 5, -1, qx, qx, qy, qy);
            return;
        }
        if (q == -2 && (p == -2 || p == 1)) {
            possibleSwapList.emplace_back(cell(qx, qy), cell(px, py), 5, -1, px, px, py, py);
            return;
        }
        const bool pOk = p == 1 || p == 999;
        const bool qOk = q == 1 || q == 999;
        if (!pOk || !qOk) {
            return;
        }
        // The swap is tried in the table alone and undone at the end of the lambda. A return
        // between the two would leave the table wrong for all later pairs.
        std::swap(possibleSwapMatrix[px][py], possibleSwapMatrix[qx][qy]);
        int left = 0, right = 0, down = 0, up = 0;
        int atX = px, atY = py, fromX = qx, fromY = qy;
        int score = PlainMatchScoreAt(L, px, py, left, right, down, up);
        // The second cell is scored only if the first has no line, so a swap that makes lines at
        // both ends is listed once, for p.
        if (score == 0) {
            atX = qx;
            atY = qy;
            fromX = px;
            fromY = py;
            score = PlainMatchScoreAt(L, qx, qy, left, right, down, up);
        }
        const int s = possibleSwapMatrix[atX][atY];
        // Line of four or more first, then square, then line of three. A swap that gives both a
        // square and a three is therefore listed as the square, with score 4.
        if (score >= 4) {
            // up goes in before down here, although PlainMatchScoreAt hands back down first.
            possibleSwapList.emplace_back(cell(fromX, fromY), cell(atX, atY), score, s, left, right, up,
                                          down);
        } else {
            // Only the tile that lands on p is tried for a square.
            const int square = PlainSquareAt(L, px, py);
            if (square > 0) {
                HintTiles hint(cell(qx, qy), cell(px, py), 4, possibleSwapMatrix[px][py], px, px, py, py);
                hint.squareBomb = square;
                possibleSwapList.push_back(hint);
            } else if (score == 3) {
                possibleSwapList.emplace_back(cell(fromX, fromY), cell(atX, atY), score, s, left, right, up,
                                              down);
            }
        }
        // Two bombs can be swapped without any line. This adds to an entry made above and does not
        // replace it, so one pair can appear twice.
        if (PlainIsBomb(gameWorld->TileAt(px, py)) && PlainIsBomb(gameWorld->TileAt(qx, qy))) {
            possibleSwapList.emplace_back(cell(px, py), cell(qx, qy), 5, -1, qx, qx, qy, qy);
        }
        std::swap(possibleSwapMatrix[px][py], possibleSwapMatrix[qx][qy]);
    };
    // Each neighbouring pair is tried once, column by column from the bottom, right neighbour
    // before upper one. The lists are compared by index, so this order matters as much as the
    // moves.
    for (int x = 0; x < params.cols; ++x) {
        for (int y = 0; y < params.rows; ++y) {
            if (x < params.cols - 1) {
                testPair(x, y, x + 1, y);
            }
            if (y < params.rows - 1) {
                testPair(x, y, x, y + 1);
            }
        }
    }
}

TEST(MoveSearch, FindsWhatAPlainSearchFindsInTheSameOrder) {
    for (int seed = 1; seed < 150; ++seed) {
        std::vector<std::string> lay = {"bbbbbbbbb", "bbbbbbbbb", "bbb..bbbb", "bbbbbbbbb",
                                        "bbbbbbbbb", "bbbbbbbbb", "bbbbbbbbb", "bbbbbbbbb",
                                        "bbbbbbbbb", "bbbbbbbbb", "bbbbbbbbb", "bbbbbbbbb"};
        // Three board shapes in turn: the full 9 x 12, one cut to the top 8 rows and one cut to 7
        // columns. All keep the two-cell gap in the third row from the top.
        if (seed % 3 == 1)
            lay.resize(8);
        if (seed % 3 == 2)
            for (auto& r : lay)
                r = r.substr(0, 7);
        test::HeadlessRoom room({test::LayerString(lay, test::LayoutCodes())}, seed);
        room.RunToPlay();
        GameLayer& L = *room.layer;
        Random::InitState(seed * 7);
        const auto& p = GameParams::Instance();
        // Between 2 and 6 colours; few colours give many lines and squares, many give boards with
        // few moves.
        const int colours = 2 + seed % 5;
        for (int x = 0; x < p.cols; ++x)
            for (int y = 0; y < p.rows; ++y) {
                if (!L.CheckLayoutHasSth(x, y))
                    continue;
                // The old tile goes before the draw, so the branch that skips AddTile leaves the
                // cell truly empty.
                if (Tile* t = L.gameWorld->TileAt(x, y))
                    L.RemoveTile(t);
                // One draw decides both kind and state. Values below 18 pick the special cases,
                // with 14 and 15 leaving the cell empty. The rest are plain gems, of which 90 and
                // 91 are locked and 95 to 99 marked as moving, so those states fall on gems alone.
                int r = Random::Range(0, 100);
                TILE_TYPE ty = TILE_TYPE::NORMAL;
                int sub = Random::Range(1, colours + 1);
                if (r < 3)
                    ty = TILE_TYPE::SHIELD, sub = -1;
                else if (r < 6)
                    ty = TILE_TYPE::BOMBSMALL;
                else if (r < 9)
                    ty = TILE_TYPE::BOMBCOLOR, sub = -1;
                else if (r < 12)
                    sub = 99;
                else if (r < 14)
                    sub = -1;
                else if (r < 16) {
                    continue;
                } else if (r < 18)
                    ty = TILE_TYPE::COIN, sub = 10;
                L.AddTile(x, y, ty, sub);
                if (r >= 95)
                    L.gameWorld->TileAt(x, y)->moving = true;
                if (r >= 90 && r < 92)
                    L.gameWorld->TileAt(x, y)->AddComponent(TILE_ADDON_COMPONENT::LOCK, 1, 0);
            }
        PlainDetect(L);
        // Copied at once, as the next call refills the same list. No frame runs between the two
        // searches, so both see the same board.
        auto a = L.possibleSwapList;
        L.DetectPossibleSwap();
        auto b = L.possibleSwapList;
        // A different count ends the test before b is indexed by the length of a.
        ASSERT_EQ(a.size(), b.size()) << seed;
        for (size_t i = 0; i < a.size(); ++i) {
            EXPECT_TRUE(a[i].fromIdx == b[i].fromIdx && a[i].toIdx == b[i].toIdx &&
                        a[i].score == b[i].score && a[i].subType == b[i].subType && a[i].left == b[i].left &&
                        a[i].right == b[i].right && a[i].up == b[i].up && a[i].down == b[i].down &&
                        a[i].squareBomb == b[i].squareBomb)
                << seed << " " << i;
        }
    }
}
} // namespace
} // namespace km
