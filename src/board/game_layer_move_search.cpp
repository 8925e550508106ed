// The move search: every swap that would do something, in scan order. It runs at every wait
// for a swap and hundreds of times during a fill, so it reads each tile once into a padded
// grid and per-colour row masks, marks with a few mask operations the cells where a colour
// could complete a line or square, and works out in full only the pairs that such a mark
// allows (a mark is a superset: a pair without one cannot match).
#include "board/game_layer.h"
#include "board/game_params.h"
#include "levels/game_layout.h"
#include "tiles/tile.h"

#include <algorithm>
#include <cstdint>

namespace km {

namespace {

constexpr int kCols = GameConstants::kMaxCols;
constexpr int kRows = GameConstants::kMaxRows;
// possibleCanSwap codes.
constexpr int kCanEmptyOrMoving = 999;
constexpr int kCanNot = 0;
constexpr int kCanColourBomb = -2;
constexpr int kCanSwap = 1;

bool Matchable(int s) {
    return s > 0 && s != GameConstants::kBlockCrackableSubType;
}

bool PairsAsBomb(TILE_TYPE t) {
    return t == TILE_TYPE::BOMBSMALL || t == TILE_TYPE::BOMBHORIZONTAL || t == TILE_TYPE::BOMBVERTICAL ||
           t == TILE_TYPE::BOMBRANDOM;
}

// Subtypes with two rings of 0 around the board: runs and squares stop there by themselves.
struct Padded {
    std::int32_t m[kCols + 4][kRows + 4];
    std::int32_t& at(int x, int y) { return m[x + 2][y + 2]; }
    std::int32_t at(int x, int y) const { return m[x + 2][y + 2]; }
};

// Colour classes of the masks: 1..6 the gem colours, 7 coins, 8 any other matchable subtype
// (merging them only widens the marks), 0 what never matches.
constexpr int kClasses = 9;
int ClassOf(int s) {
    if (!Matchable(s)) {
        return 0;
    }
    if (s <= GameConstants::kMaxTileSubType) {
        return s;
    }
    return s == GameConstants::kCoinSubType ? 7 : 8;
}

// The line score at (x, y) with its run ends, as the search counts it.
int MatchScore(const Padded& g, int x, int y, int& left, int& right, int& down, int& up) {
    const int s = g.at(x, y);
    left = right = x;
    down = up = y;
    if (!Matchable(s)) {
        return 0;
    }
    int l = x, r = x, d = y, u = y;
    while (g.at(l - 1, y) == s) {
        --l;
    }
    while (g.at(r + 1, y) == s) {
        ++r;
    }
    while (g.at(x, d - 1) == s) {
        --d;
    }
    while (g.at(x, u + 1) == s) {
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

// 1..4: the square of squareDirections that (x, y) completes; 0 for none.
int Square(const Padded& g, int x, int y) {
    const int s = g.at(x, y);
    // Gaps, colourless and crackable cells make no square, as they make no line.
    if (!Matchable(s)) {
        return 0;
    }
    static constexpr int kSquares[4][3][2] = {{{1, 0}, {0, 1}, {1, 1}},
                                              {{1, 0}, {0, -1}, {1, -1}},
                                              {{-1, 0}, {0, -1}, {-1, -1}},
                                              {{-1, 0}, {0, 1}, {-1, 1}}};
    for (int k = 0; k < 4; ++k) {
        if (g.at(x + kSquares[k][0][0], y + kSquares[k][0][1]) == s &&
            g.at(x + kSquares[k][1][0], y + kSquares[k][1][1]) == s &&
            g.at(x + kSquares[k][2][0], y + kSquares[k][2][1]) == s) {
            return k + 1;
        }
    }
    return 0;
}

} // namespace

void GameLayer::RefreshLayoutMask() {
    layoutMaskOwner = gameLayout.get();
    for (int x = 0; x < kCols; ++x) {
        for (int y = 0; y < kRows; ++y) {
            layoutMask[x][y] = CheckLayoutHasSth(x, y);
        }
    }
}

void GameLayer::DetectPossibleSwap() {
    possibleSwapList.clear();
    if (!gameWorld) {
        return;
    }
    if (layoutMaskOwner != gameLayout.get()) {
        RefreshLayoutMask();
    }
    const GameParams& params = GameParams::Instance();
    const int cols = std::min(params.cols, kCols);
    const int rows = std::min(params.rows, kRows);
    Padded g{};
    bool shielded[kCols + 2][kRows + 2] = {};
    bool bombPair[kCols][kRows] = {};
    // Per class, per row (with two empty rows below and above), the columns holding it.
    std::uint16_t rowMask[kClasses][kRows + 4] = {};
    // Row masks of colour bombs and of bombs that pair with each other.
    std::uint16_t colourBombRow[kRows + 1] = {};
    std::uint16_t bombPairRow[kRows + 1] = {};
    unsigned classesPresent = 0;
    for (int x = 0; x < kCols; ++x) {
        for (int y = 0; y < kRows; ++y) {
            const Tile* t = gameWorld->TileAt(x, y);
            if (t && t->currentType == TILE_TYPE::SHIELD) {
                for (int i = -1; i <= 1; ++i) {
                    for (int k = -1; k <= 1; ++k) {
                        shielded[x + 1 + i][y + 1 + k] = shielded[x + 1 + i][y + 1 + k] || i != 0 || k != 0;
                    }
                }
            }
        }
    }
    for (int x = 0; x < cols; ++x) {
        for (int y = 0; y < rows; ++y) {
            const Tile* t = gameWorld->TileAt(x, y);
            const bool resting = t && !t->moving;
            bombPair[x][y] = t && PairsAsBomb(t->currentType);
            const int s = resting ? t->currentSubType : 0;
            possibleSwapMatrix[x][y] = s;
            g.at(x, y) = s;
            const int c = ClassOf(s);
            rowMask[c][y + 2] = static_cast<std::uint16_t>(rowMask[c][y + 2] | (1u << x));
            classesPresent |= 1u << c;
            int can = kCanNot;
            if (layoutMask[x][y] && !resting) {
                can = kCanEmptyOrMoving;
            } else if (resting) {
                const TILE_TYPE type = t->currentType;
                const bool touchable = t->movable && type != TILE_TYPE::FROZEN &&
                                       type != TILE_TYPE::BLOCKMOVABLE && type != TILE_TYPE::SUPERRUNE &&
                                       !shielded[x + 1][y + 1];
                if (touchable) {
                    can = type == TILE_TYPE::BOMBCOLOR ? kCanColourBomb : kCanSwap;
                    if (can == kCanColourBomb) {
                        colourBombRow[y] = static_cast<std::uint16_t>(colourBombRow[y] | (1u << x));
                    }
                }
            }
            possibleCanSwap[x][y] = can;
            if (bombPair[x][y]) {
                bombPairRow[y] = static_cast<std::uint16_t>(bombPairRow[y] | (1u << x));
            }
        }
    }
    // Per row, bit x: the pair of (x, y) with its right (candH) or upper (candV) neighbour may
    // do something. For a class c, a tile of c moved onto a cell needs the neighbours for a
    // line (two in a row on a side, or one on each side) or a square (one beside and one above
    // or below), not counting the other cell of the pair; a pair of equal colours changes
    // nothing and counts the board as it stands. Colour bombs and bomb pairs always may.
    std::uint16_t candH[kRows + 1] = {};
    std::uint16_t candV[kRows + 1] = {};
    for (int c = 1; c < kClasses; ++c) {
        if (!(classesPresent & (1u << c))) {
            continue;
        }
        const std::uint16_t* m = rowMask[c] + 2;
        unsigned noRight[kRows], noLeft[kRows], noUp[kRows], noDown[kRows], all[kRows];
        for (int y = 0; y < rows; ++y) {
            const unsigned row = m[y];
            const unsigned l1 = row << 1, l2 = row << 2, r1 = row >> 1, r2 = row >> 2;
            const unsigned d1 = m[y - 1], d2 = m[y - 2], u1 = m[y + 1], u2 = m[y + 2];
            const unsigned vertical = (d1 & d2) | (d1 & u1) | (u1 & u2);
            const unsigned horizontal = (l1 & l2) | (l1 & r1) | (r1 & r2);
            noRight[y] = (l1 & l2) | vertical | (l1 & (d1 | u1));
            noLeft[y] = (r1 & r2) | vertical | (r1 & (d1 | u1));
            noUp[y] = horizontal | (d1 & d2) | ((l1 | r1) & d1);
            noDown[y] = horizontal | (u1 & u2) | ((l1 | r1) & u1);
            all[y] = horizontal | vertical | ((l1 | r1) & (d1 | u1));
        }
        for (int y = 0; y < rows; ++y) {
            const unsigned row = m[y];
            const unsigned pairH = row & (row >> 1);
            candH[y] = static_cast<std::uint16_t>(candH[y] | (noRight[y] & (row >> 1)) |
                                                  ((noLeft[y] & (row << 1)) >> 1) |
                                                  (pairH & (all[y] | (all[y] >> 1))));
            if (y + 1 < rows) {
                const unsigned up = m[y + 1];
                const unsigned pairV = row & up;
                candV[y] = static_cast<std::uint16_t>(candV[y] | (noUp[y] & up) | (noDown[y + 1] & row) |
                                                      (pairV & (all[y] | all[y + 1])));
            }
        }
    }
    for (int y = 0; y < rows; ++y) {
        const unsigned cb = colourBombRow[y], bp = bombPairRow[y];
        candH[y] = static_cast<std::uint16_t>(candH[y] | cb | (cb >> 1) | (bp & (bp >> 1)));
        if (y + 1 < rows) {
            candV[y] =
                static_cast<std::uint16_t>(candV[y] | cb | colourBombRow[y + 1] | (bp & bombPairRow[y + 1]));
        }
    }
    auto cell = [](int x, int y) { return Vector2{static_cast<float>(x), static_cast<float>(y)}; };
    auto testPair = [&](int px, int py, int qx, int qy) __attribute__((always_inline)) {
        const int p = possibleCanSwap[px][py];
        const int q = possibleCanSwap[qx][qy];
        if (p == kCanColourBomb && q == kCanSwap) {
            possibleSwapList.emplace_back(cell(px, py), cell(qx, qy), 5, -1, qx, qx, qy, qy);
            return;
        }
        if (q == kCanColourBomb && (p == kCanColourBomb || p == kCanSwap)) {
            possibleSwapList.emplace_back(cell(qx, qy), cell(px, py), 5, -1, px, px, py, py);
            return;
        }
        const bool pOk = p == kCanSwap || p == kCanEmptyOrMoving;
        const bool qOk = q == kCanSwap || q == kCanEmptyOrMoving;
        if (!pOk || !qOk) {
            return;
        }
        const int a = g.at(px, py);
        const int b = g.at(qx, qy);
        g.at(px, py) = b;
        g.at(qx, qy) = a;
        {
            int left = 0, right = 0, down = 0, up = 0;
            int atX = px, atY = py, fromX = qx, fromY = qy;
            int score = MatchScore(g, px, py, left, right, down, up);
            if (score == 0) {
                atX = qx;
                atY = qy;
                fromX = px;
                fromY = py;
                score = MatchScore(g, qx, qy, left, right, down, up);
            }
            const int s = g.at(atX, atY);
            if (score >= 4) {
                possibleSwapList.emplace_back(cell(fromX, fromY), cell(atX, atY), score, s, left, right, up,
                                              down);
            } else if (const int square = Square(g, px, py); square > 0) {
                HintTiles hint(cell(qx, qy), cell(px, py), 4, g.at(px, py), px, px, py, py);
                hint.squareBomb = square;
                possibleSwapList.push_back(hint);
            } else if (score == 3) {
                possibleSwapList.emplace_back(cell(fromX, fromY), cell(atX, atY), score, s, left, right, up,
                                              down);
            }
        }
        g.at(px, py) = a;
        g.at(qx, qy) = b;
        if (bombPair[px][py] && bombPair[qx][qy]) {
            possibleSwapList.emplace_back(cell(px, py), cell(qx, qy), 5, -1, qx, qx, qy, qy);
        }
    };
    for (int x = 0; x < cols; ++x) {
        for (int y = 0; y < rows; ++y) {
            if (x < cols - 1 && ((candH[y] >> x) & 1u)) {
                testPair(x, y, x + 1, y);
            }
            if (y < rows - 1 && ((candV[y] >> x) & 1u)) {
                testPair(x, y, x, y + 1);
            }
        }
    }
}

} // namespace km
