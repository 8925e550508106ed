// The move search: every swap that would do something, in scan order. It runs at every wait
// for a swap and hundreds of times during a fill, so it reads each tile once into a padded
// grid and per-colour row masks, marks with a few mask operations the cells where a colour
// could complete a line or square, and works out in full only the pairs that such a mark
// allows (a mark is a superset: a pair without one cannot match).
#include "board/game_layer.h"
#include "board/game_params.h"
#include "board/move_search.h"
#include "levels/game_layout.h"
#include "paths/game_snake_manager.h"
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

// One bit per tile kind, so that the scan tests a kind against a set with one AND.
constexpr std::uint32_t KindBit(TILE_TYPE t) {
    const auto v = static_cast<std::uint32_t>(t);
    return v < 32 ? 1u << v : 0u;
}
// Bombs that pair up when swapped together.
constexpr std::uint32_t kPairKinds = KindBit(TILE_TYPE::BOMBSMALL) | KindBit(TILE_TYPE::BOMBHORIZONTAL) |
                                     KindBit(TILE_TYPE::BOMBVERTICAL) | KindBit(TILE_TYPE::BOMBRANDOM);
constexpr std::uint32_t kShieldKind = KindBit(TILE_TYPE::SHIELD);
constexpr std::uint32_t kColourBombKind = KindBit(TILE_TYPE::BOMBCOLOR);
// Movable tiles that a swap still cannot take.
constexpr std::uint32_t kUntouchableKinds =
    KindBit(TILE_TYPE::FROZEN) | KindBit(TILE_TYPE::BLOCKMOVABLE) | KindBit(TILE_TYPE::SUPERRUNE);

// Subtypes with two rings of 0 around the board: runs and squares stop there by themselves.
struct Padded {
    std::int32_t m[kCols + 4][kRows + 4];
    std::int32_t& at(int x, int y) { return m[x + 2][y + 2]; }
    std::int32_t at(int x, int y) const { return m[x + 2][y + 2]; }
};

// The board as one 120-bit mask: bit y * 10 + x, a guard column 9 that shifts must clear.
__extension__ typedef unsigned __int128 BoardBits;
constexpr int kRowBits = 10;

constexpr BoardBits Bit(int x, int y) {
    return static_cast<BoardBits>(1) << (y * kRowBits + x);
}

// Columns 0..8 of every row.
constexpr BoardBits InsideColumns() {
    BoardBits m = 0;
    for (int y = 0; y < kRows; ++y) {
        m |= static_cast<BoardBits>(0x1FF) << (y * kRowBits);
    }
    return m;
}
constexpr BoardBits kInside = InsideColumns();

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
inline __attribute__((always_inline)) int MatchScore(const Padded& g, int x, int y, int& left, int& right,
                                                     int& down, int& up) {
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
inline __attribute__((always_inline)) int Square(const Padded& g, int x, int y) {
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

void GameLayer::DetectPossibleSwap() {
    moveSearch.Detect(possibleSwapList);
}

void MoveSearch::RefreshLayoutMask() {
    layoutMaskOwner = room_.gameLayout.get();
    for (int x = 0; x < kCols; ++x) {
        for (int y = 0; y < kRows; ++y) {
            layoutMask[x][y] = room_.CheckLayoutHasSth(x, y);
        }
    }
}

void MoveSearch::Detect(std::vector<HintTiles>& found) {
    found.clear();
    if (!room_.WorldReady("DetectPossibleSwap")) {
        return;
    }
    if (layoutMaskOwner != room_.gameLayout.get()) {
        RefreshLayoutMask();
    }
    const GameParams& params = GameParams::Instance();
    const int cols = std::min(params.cols, kCols);
    const int rows = std::min(params.rows, kRows);
    Padded g{};
    // Per class the cells holding it; the cells of colour bombs, of bombs that pair, of shields
    // and of tiles that could be touched but for a shield.
    BoardBits classCells[kClasses] = {};
    BoardBits colourBombCells = 0;
    BoardBits bombPairCells = 0;
    BoardBits shieldCells = 0;
    BoardBits touchableCells = 0;
    // Bits walk up a column by a constant shift (a variable 128-bit shift costs far more).
    for (int x = 0; x < cols; ++x) {
        BoardBits bit = Bit(x, 0);
        for (int y = 0; y < rows; ++y, bit <<= kRowBits) {
            const Tile* t = room_.gameWorld->TileAt(x, y);
            int can = kCanNot;
            int s = 0;
            if (t) {
                const std::uint32_t kind = KindBit(t->currentType);
                if (kind & (kShieldKind | kPairKinds)) {
                    shieldCells |= (kind & kShieldKind) ? bit : 0;
                    bombPairCells |= (kind & kPairKinds) ? bit : 0;
                }
                if (t->moving) {
                    can = layoutMask[x][y] ? kCanEmptyOrMoving : kCanNot;
                } else {
                    s = t->currentSubType;
                    if (t->movable && !(kind & kUntouchableKinds)) {
                        touchableCells |= bit;
                        if (kind & kColourBombKind) {
                            can = kCanColourBomb;
                            colourBombCells |= bit;
                        } else {
                            can = kCanSwap;
                        }
                    }
                }
            } else if (layoutMask[x][y]) {
                can = kCanEmptyOrMoving;
            }
            possibleSwapMatrix[x][y] = s;
            possibleCanSwap[x][y] = can;
            g.at(x, y) = s;
            if (const int c = ClassOf(s)) {
                classCells[c] |= bit;
            }
        }
    }
    if (shieldCells) {
        // A tile with a shield among its eight neighbours cannot be touched.
        const BoardBits sc = shieldCells;
        const BoardBits near = ((sc << 1) & kInside) | ((sc >> 1) & kInside) | (sc << kRowBits) |
                               (sc >> kRowBits) | ((sc << (kRowBits + 1)) & kInside) |
                               ((sc << (kRowBits - 1)) & kInside) | ((sc >> (kRowBits - 1)) & kInside) |
                               ((sc >> (kRowBits + 1)) & kInside);
        const BoardBits blocked = near & touchableCells;
        for (int x = 0; x < cols && blocked; ++x) {
            for (int y = 0; y < rows; ++y) {
                if (blocked & Bit(x, y)) {
                    possibleCanSwap[x][y] = kCanNot;
                    colourBombCells &= ~Bit(x, y);
                }
            }
        }
    }
    // Bit of (x, y): the pair of (x, y) with its right (candH) or upper (candV) neighbour may
    // do something. For a class c, a tile of c moved onto a cell needs the neighbours for a
    // line (two in a row on a side, or one on each side) or a square (one beside and one above
    // or below), not counting the other cell of the pair; a pair of equal colours changes
    // nothing and counts the board as it stands. Colour bombs and bomb pairs always may.
    BoardBits candH = 0;
    BoardBits candV = 0;
    for (int c = 1; c < kClasses; ++c) {
        const BoardBits m = classCells[c];
        if (!m) {
            continue;
        }
        // l1: the cell's left neighbour holds c; r1 right, d1 below, u1 above; *2 two away.
        const BoardBits l1 = (m << 1) & kInside, l2 = (l1 << 1) & kInside;
        const BoardBits r1 = (m >> 1) & kInside, r2 = (r1 >> 1) & kInside;
        const BoardBits d1 = m << kRowBits, d2 = m << (2 * kRowBits);
        const BoardBits u1 = m >> kRowBits, u2 = m >> (2 * kRowBits);
        // Diagonal neighbours: down-left, down-right, up-left, up-right.
        const BoardBits dl = (m << (kRowBits + 1)) & kInside, dr = (m << (kRowBits - 1)) & kInside;
        const BoardBits ul = (m >> (kRowBits - 1)) & kInside, ur = (m >> (kRowBits + 1)) & kInside;
        const BoardBits vertical = (d1 & d2) | (d1 & u1) | (u1 & u2);
        const BoardBits horizontal = (l1 & l2) | (l1 & r1) | (r1 & r2);
        // Squares are looked for only on the first cell of a pair, lines on both.
        const BoardBits squares = (l1 & d1 & dl) | (l1 & u1 & ul) | (r1 & d1 & dr) | (r1 & u1 & ur);
        const BoardBits pNoRight = (l1 & l2) | vertical | (l1 & d1 & dl) | (l1 & u1 & ul);
        const BoardBits qNoLeft = (r1 & r2) | vertical;
        const BoardBits pNoUp = horizontal | (d1 & d2) | (l1 & d1 & dl) | (r1 & d1 & dr);
        const BoardBits qNoDown = horizontal | (u1 & u2);
        const BoardBits all = horizontal | vertical | squares;
        candH |=
            (pNoRight & r1) | (((qNoLeft & l1) >> 1) & kInside) | (m & r1 & (all | ((all >> 1) & kInside)));
        candV |= (pNoUp & u1) | ((qNoDown & d1) >> kRowBits) | (m & u1 & (all | (all >> kRowBits)));
    }
    candH |= colourBombCells | ((colourBombCells >> 1) & kInside) | (bombPairCells & (bombPairCells >> 1));
    candV |= colourBombCells | (colourBombCells >> kRowBits) | (bombPairCells & (bombPairCells >> kRowBits));
    auto cell = [](int x, int y) { return Vector2{static_cast<float>(x), static_cast<float>(y)}; };
    // A pair across which a snake lies is no move (one test per pair only while snakes are out).
    const GameSnakeManager* snakes = GameSnakeManager::Instance();
    const bool snakesOut = snakes && !snakes->snakeList.empty();
    auto testPair = [&](int px, int py, int qx, int qy) __attribute__((always_inline)) {
        if (snakesOut && snakes->AnySnakeBlocked(px, py, qx, qy)) {
            return;
        }
        const int p = possibleCanSwap[px][py];
        const int q = possibleCanSwap[qx][qy];
        if (p == kCanColourBomb && q == kCanSwap) {
            found.emplace_back(cell(px, py), cell(qx, qy), 5, -1, qx, qx, qy, qy);
            return;
        }
        if (q == kCanColourBomb && (p == kCanColourBomb || p == kCanSwap)) {
            found.emplace_back(cell(qx, qy), cell(px, py), 5, -1, px, px, py, py);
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
                found.emplace_back(cell(fromX, fromY), cell(atX, atY), score, s, left, right, up, down);
            } else if (const int square = Square(g, px, py); square > 0) {
                HintTiles hint(cell(qx, qy), cell(px, py), 4, g.at(px, py), px, px, py, py);
                hint.squareBomb = square;
                found.push_back(hint);
            } else if (score == 3) {
                found.emplace_back(cell(fromX, fromY), cell(atX, atY), score, s, left, right, up, down);
            }
        }
        g.at(px, py) = a;
        g.at(qx, qy) = b;
        if (bombPairCells && (bombPairCells & Bit(px, py)) && (bombPairCells & Bit(qx, qy))) {
            found.emplace_back(cell(px, py), cell(qx, qy), 5, -1, qx, qx, qy, qy);
        }
    };
    // Only the marked cells, still in column order: the marks are sorted into per-column row
    // masks by a scan of their set bits.
    BoardBits validH = 0;
    BoardBits validV = 0;
    for (int y = 0; y < rows; ++y) {
        validH |= static_cast<BoardBits>((1u << std::max(cols - 1, 0)) - 1u) << (y * kRowBits);
        if (y < rows - 1) {
            validV |= static_cast<BoardBits>((1u << cols) - 1u) << (y * kRowBits);
        }
    }
    candH &= validH;
    candV &= validV;
    // Bit y of column x: 1 for the pair with the right neighbour, 2 for the upper one.
    std::uint32_t columnMarks[kCols] = {};
    for (int half = 0; half < 2; ++half) {
        for (int kind = 0; kind < 2; ++kind) {
            std::uint64_t word = static_cast<std::uint64_t>((kind ? candV : candH) >> (64 * half));
            while (word) {
                const int i = 64 * half + __builtin_ctzll(word);
                word &= word - 1;
                columnMarks[i % kRowBits] |= 1u << (2 * (i / kRowBits) + kind);
            }
        }
    }
    for (int x = 0; x < cols; ++x) {
        std::uint32_t marks = columnMarks[x];
        while (marks) {
            const int at = __builtin_ctz(marks);
            const int y = at / 2;
            if (marks & (1u << (2 * y))) {
                testPair(x, y, x + 1, y);
            }
            if (marks & (2u << (2 * y))) {
                testPair(x, y, x, y + 1);
            }
            marks &= ~(3u << (2 * y));
        }
    }
}

} // namespace km
