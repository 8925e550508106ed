// The move search: every swap that would do something, in scan order. It runs at every wait
// for a swap and hundreds of times during a fill, so it reads no tile: it starts from the
// world's packed board (per-colour and per-kind cell masks, a padded colour table), marks with
// a few mask operations the cells where a colour could complete a line or square, and works
// out in full only the pairs that such a mark allows (a mark is a superset: a pair without
// one cannot match).
#include "board/game_layer.h"
#include "board/game_params.h"
#include "board/game_world.h"
#include "board/move_search.h"
#include "levels/game_layout.h"
#include "paths/game_snake_manager.h"
#include "tiles/tile.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace km {

namespace {

constexpr int kCols = GameConstants::kMaxCols;
constexpr int kRows = GameConstants::kMaxRows;
// What a swap can do with a cell.
constexpr int kCanEmptyOrMoving = 999;
constexpr int kCanNot = 0;
constexpr int kCanColourBomb = -2;
constexpr int kCanSwap = 1;

bool Matchable(int s) {
    return s > 0 && s != GameConstants::kBlockCrackableSubType;
}

using BoardBits = GameWorld::BoardBits;
constexpr int kRowBits = GameWorld::kMaskRowBits;
constexpr int kPad = GameWorld::kPad;
constexpr int kClasses = GameWorld::kColourClasses;

// Subtypes with two rings of padding around the board (the world's colour table): runs and
// squares stop there by themselves.
struct Padded {
    alignas(32) GameWorld::ColourTable m;
    std::int16_t& at(int x, int y) { return m[x + kPad][y + kPad]; }
    std::int16_t at(int x, int y) const { return m[x + kPad][y + kPad]; }
};

constexpr BoardBits Bit(int x, int y) {
    return static_cast<BoardBits>(1) << (y * kRowBits + x);
}

// Bit(x, y) looked up: a variable 128-bit shift costs far more.
struct CellBits {
    BoardBits bit[kCols][kRows];
    constexpr CellBits() : bit{} {
        for (int x = 0; x < kCols; ++x) {
            for (int y = 0; y < kRows; ++y) {
                bit[x][y] = Bit(x, y);
            }
        }
    }
};
constexpr CellBits kCellBits;

// Columns 0..cols-1 of rows 0..rows-1.
constexpr BoardBits Area(int cols, int rows) {
    BoardBits m = 0;
    for (int y = 0; y < rows; ++y) {
        m |= static_cast<BoardBits>((1u << cols) - 1u) << (y * kRowBits);
    }
    return m;
}
constexpr BoardBits kInside = Area(kCols, kRows);

// The line score of a cell whose runs reach l..r across and d..u up: each run of three or more
// counts its length and hands back its ends.
inline __attribute__((always_inline)) int RunScore(int l, int r, int d, int u, int& left, int& right,
                                                   int& down, int& up) {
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
    return RunScore(l, r, d, u, left, right, down, up);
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

// The colour class of a value of the colour table (kNoMatch, for empty or busy cells, is class
// 0), looked up for the usual subtypes.
struct ClassTable {
    std::uint8_t of[128];
    constexpr ClassTable() : of{} {
        for (int s = 0; s < 128; ++s) {
            of[s] = static_cast<std::uint8_t>(GameWorld::ColourClass(s));
        }
    }
};
constexpr ClassTable kClassTable;

inline int ClassOfCell(int s) {
    return static_cast<unsigned>(s) < 128u ? kClassTable.of[s] : GameWorld::ColourClass(s);
}

// Bit i set where lane i of a colour-table column holds `colour`.
inline std::uint32_t LanesEqual(const std::int16_t* column, int colour) {
#if defined(__SSE2__)
    const __m128i c = _mm_set1_epi16(static_cast<std::int16_t>(colour));
    const __m128i lo = _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(column)), c);
    const __m128i hi = _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(column + 8)), c);
    return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(lo, hi)));
#else
    std::uint32_t m = 0;
    for (int i = 0; i < 16; ++i) {
        m |= static_cast<std::uint32_t>(column[i] == colour) << i;
    }
    return m;
#endif
}

// Square() from the rows of a colour after the swap (bit x of each): 1..4, the square of
// squareDirections that (x, y) completes, 0 for none.
inline int SquareOf(std::uint32_t below, std::uint32_t at, std::uint32_t above, int x) {
    // Bit 0: the cell left of x, bit 1: x, bit 2: the cell right of x.
    auto near = [x](std::uint32_t r) { return ((r << 1) >> x) & 7u; };
    below = near(below);
    at = near(at);
    above = near(above);
    if ((at & 4u) && (above & 6u) == 6u) {
        return 1;
    }
    if ((at & 4u) && (below & 6u) == 6u) {
        return 2;
    }
    if ((at & 1u) && (below & 3u) == 3u) {
        return 3;
    }
    if ((at & 1u) && (above & 3u) == 3u) {
        return 4;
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
    const GameWorld& world = *room_.gameWorld;
    const GameParams& params = GameParams::Instance();
    const int cols = std::clamp(params.cols, 0, kCols);
    const int rows = std::clamp(params.rows, 0, kRows);
    const bool fullBoard = cols == kCols && rows == kRows;
    const BoardBits area = fullBoard ? kInside : Area(cols, rows);
    const GameWorld::ColourTable& table = world.PackedColours();
    // A copy of the colours, made only when a pair holds a subtype the masks merge (class 8):
    // such pairs are swapped in it and counted cell by cell.
    Padded g;
    bool gReady = false;
    auto copyColours = [&] {
        gReady = true;
        std::memcpy(g.m, table, sizeof g.m);
        if (!fullBoard) {
            // Cells off this room's board count as empty.
            for (int x = 0; x < kCols; ++x) {
                for (int y = 0; y < kRows; ++y) {
                    if (x >= cols || y >= rows) {
                        g.at(x, y) = GameWorld::kNoMatch;
                    }
                }
            }
        }
    };
    // Board rows as lanes of a column of the colour table, and the board's columns of a row.
    const std::uint32_t rowLanes = ((1u << rows) - 1u) << kPad;
    const std::uint32_t colsMask = (1u << cols) - 1u;
    // Per class the cells holding it; the cells of colour bombs, of bombs that pair, of shields
    // and of tiles that could be touched but for a shield: the world keeps them.
    const GameWorld::BoardMasks& masks = world.PackedMasks();
    BoardBits colourBombCells = masks.colourBomb & area;
    const BoardBits bombPairCells = masks.bombPair & area;
    const BoardBits shieldCells = masks.shield & area;
    BoardBits blocked = 0;
    if (shieldCells) {
        // A tile with a shield among its eight neighbours cannot be touched.
        const BoardBits sc = shieldCells;
        const BoardBits near = ((sc << 1) & kInside) | ((sc >> 1) & kInside) | (sc << kRowBits) |
                               (sc >> kRowBits) | ((sc << (kRowBits + 1)) & kInside) |
                               ((sc << (kRowBits - 1)) & kInside) | ((sc >> (kRowBits - 1)) & kInside) |
                               ((sc >> (kRowBits + 1)) & kInside);
        blocked = near & masks.touchable & area;
        colourBombCells &= ~blocked;
    }
    // What a swap can do with a cell: empty or busy cells of the layout take part, resting tiles
    // when a swap can take them.
    auto canAt = [&](int x, int y) __attribute__((always_inline)) {
        const std::uint8_t f = world.PackedFlags(x, y);
        if (!(f & GameWorld::kCellResting)) {
            return layoutMask[x][y] ? kCanEmptyOrMoving : kCanNot;
        }
        if (!(f & GameWorld::kCellTouchable) || (blocked && (blocked & kCellBits.bit[x][y]))) {
            return kCanNot;
        }
        return (f & GameWorld::kCellColourBomb) ? kCanColourBomb : kCanSwap;
    };
    // Bit of (x, y): the pair of (x, y) with its right (candH) or upper (candV) neighbour may
    // do something. For a class c, a tile of c moved onto a cell needs the neighbours for a
    // line (two in a row on a side, or one on each side) or a square (one beside and one above
    // or below), not counting the other cell of the pair; a pair of equal colours changes
    // nothing and counts the board as it stands. Colour bombs and bomb pairs always may.
    BoardBits candH = 0;
    BoardBits candV = 0;
    for (int c = 1; c < kClasses; ++c) {
        const BoardBits m = masks.colourClass[c] & area;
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
        const int p = canAt(px, py);
        const int q = canAt(qx, qy);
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
        const int a = table[px + kPad][py + kPad];
        const int b = table[qx + kPad][qy + kPad];
        const int classA = ClassOfCell(a);
        const int classB = ClassOfCell(b);
        if (classA == 8 || classB == 8) {
            if (!gReady) {
                copyColours();
            }
            g.at(px, py) = static_cast<std::int16_t>(b);
            g.at(qx, qy) = static_cast<std::int16_t>(a);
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
            g.at(px, py) = static_cast<std::int16_t>(a);
            g.at(qx, qy) = static_cast<std::int16_t>(b);
        } else {
            // Each colour has its own rows of cells: the row of a colour after the swap is its
            // row with the two cells set as the swap leaves them.
            auto rowAfter = [&](int colour, int colourClass, int yy, int atX, int atY, int otherX, int otherY,
                                int otherColour) __attribute__((always_inline)) {
                if (yy < 0 || yy >= rows) {
                    return 0u;
                }
                std::uint32_t row = masks.classRows[colourClass][yy] & colsMask;
                if (yy == atY) {
                    row |= 1u << atX;
                }
                if (yy == otherY) {
                    row = otherColour == colour ? (row | (1u << otherX)) : (row & ~(1u << otherX));
                }
                return row;
            };
            // The line score at (atX, atY) for `colour` with its run ends, from the row of that
            // colour after the swap and the colour table's column patched at the two cells.
            auto score = [&](int colour, int colourClass, std::uint32_t row, int atX, int atY, int otherX,
                             int otherY, int otherColour, int& left, int& right, int& down, int& up)
                __attribute__((always_inline)) {
                left = right = atX;
                down = up = atY;
                if (!colourClass) {
                    return 0;
                }
                const int r = atX + __builtin_ctz(~(row >> atX)) - 1;
                const std::uint32_t before = ~row & ((1u << atX) - 1u);
                const int l = before ? 32 - __builtin_clz(before) : 0;
                std::uint32_t column = LanesEqual(table[atX + kPad], colour) & rowLanes;
                column |= 1u << (atY + kPad);
                if (otherX == atX) {
                    const std::uint32_t otherLane = 1u << (otherY + kPad);
                    column = otherColour == colour ? (column | otherLane) : (column & ~otherLane);
                }
                const int lane = atY + kPad;
                const int u = atY + __builtin_ctz(~(column >> lane)) - 1;
                const std::uint32_t under = ~column & ((1u << lane) - 1u);
                const int d = 32 - __builtin_clz(under) - kPad;
                return RunScore(l, r, d, u, left, right, down, up);
            };
            const std::uint32_t rowB = rowAfter(b, classB, py, px, py, qx, qy, a);
            int left = 0, right = 0, down = 0, up = 0;
            int atX = px, atY = py, fromX = qx, fromY = qy;
            int s = b;
            int found3 = score(b, classB, rowB, px, py, qx, qy, a, left, right, down, up);
            if (found3 == 0) {
                atX = qx;
                atY = qy;
                fromX = px;
                fromY = py;
                s = a;
                found3 = score(a, classA, rowAfter(a, classA, qy, qx, qy, px, py, b), qx, qy, px, py, b, left,
                               right, down, up);
            }
            int square = 0;
            if (found3 < 4 && classB) {
                square = SquareOf(rowAfter(b, classB, py - 1, px, py, qx, qy, a), rowB,
                                  rowAfter(b, classB, py + 1, px, py, qx, qy, a), px);
            }
            if (found3 >= 4) {
                found.emplace_back(cell(fromX, fromY), cell(atX, atY), found3, s, left, right, up, down);
            } else if (square > 0) {
                HintTiles hint(cell(qx, qy), cell(px, py), 4, b, px, px, py, py);
                hint.squareBomb = square;
                found.push_back(hint);
            } else if (found3 == 3) {
                found.emplace_back(cell(fromX, fromY), cell(atX, atY), found3, s, left, right, up, down);
            }
        }
        if (bombPairCells && (bombPairCells & kCellBits.bit[px][py]) &&
            (bombPairCells & kCellBits.bit[qx][qy])) {
            found.emplace_back(cell(px, py), cell(qx, qy), 5, -1, qx, qx, qy, qy);
        }
    };
    // Only the marked cells, still in column order: the marks are sorted into per-column row
    // masks by a scan of their set bits.
    // Pairs with a right neighbour on the board, and with an upper one.
    static constexpr BoardBits kFullH = Area(kCols - 1, kRows);
    static constexpr BoardBits kFullV = Area(kCols, kRows - 1);
    candH &= fullBoard ? kFullH : Area(std::max(cols - 1, 0), rows);
    candV &= fullBoard ? kFullV : Area(cols, std::max(rows - 1, 0));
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
