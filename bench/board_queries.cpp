// The board's two hot queries against a bitboard yardstick, in one process on one set of boards:
// the match scan (is there any line of three or 2 x 2 square?) and the move search (which swaps
// of neighbours make one?). The yardstick keeps one 128-bit mask per colour, rows 10 bits apart
// (a zero guard column stops shifts wrapping); the game answers from its own board, loaded with
// the same colours outside the timed part. Read `ns_per_board`; `game_over_bitboard` is the
// ratio `make bench` checks (goals: 2x for the scan, 3x for the search).
#include "bench_board.h"
#include "board/game_layer.h"
#include "board/game_world.h"
#include "tiles/tile.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace km {
namespace {

constexpr int kCols = GameConstants::kMaxCols; // 9
constexpr int kRows = GameConstants::kMaxRows; // 12
constexpr int kColours = 6;
constexpr int kBoards = 200;
constexpr int kStride = kCols + 1;
constexpr int kRepeats = 8;

__extension__ typedef unsigned __int128 u128;
using Cells = std::array<std::array<int, kCols>, kRows>; // [row][col], colours 1..6

u128 Bit(int row, int col) {
    return u128{1} << (row * kStride + col);
}

u128 BoardMask() {
    u128 m = 0;
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kCols; ++c) {
            m |= Bit(r, c);
        }
    }
    return m;
}

struct Bitboard {
    std::array<u128, kColours> colour{};
};

Bitboard ToBits(const Cells& cells) {
    Bitboard b;
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kCols; ++c) {
            b.colour[static_cast<std::size_t>(cells[r][c] - 1)] |= Bit(r, c);
        }
    }
    return b;
}

bool BitsHaveMatch(const Bitboard& b) {
    constexpr int s = kStride;
    u128 any = 0;
    for (const u128 m : b.colour) {
        any |= (m & (m >> 1) & (m >> 2)) | (m & (m >> s) & (m >> (2 * s))) |
               (m & (m >> 1) & (m >> s) & (m >> (s + 1)));
    }
    return any != 0;
}

// Bit of cell a in `right`: swapping a with its right neighbour makes a line or square through a
// moved tile; in `down`, with the cell below.
struct SwapMasks {
    u128 right = 0;
    u128 down = 0;
};

SwapMasks BitsFindSwaps(const Bitboard& b) {
    constexpr int s = kStride;
    static const u128 board = BoardMask();
    SwapMasks out;
    for (const u128 m : b.colour) {
        // Per cell: the patterns this colour would complete there, without the neighbour on
        // one side (the cell the colour comes from, which then holds another).
        const u128 l = m << 1, r = m >> 1, u = m << s, d = m >> s;
        const u128 vertical = (u & (m << (2 * s))) | (d & (m >> (2 * s))) | (u & d);
        const u128 horizontal = (l & (m << 2)) | (r & (m >> 2)) | (l & r);
        const u128 upLeft = l & u & (m << (s + 1)), upRight = r & u & (m << (s - 1));
        const u128 downLeft = l & d & (m >> (s - 1)), downRight = r & d & (m >> (s + 1));
        const u128 fromRight = (l & (m << 2)) | vertical | upLeft | downLeft;
        const u128 fromLeft = (r & (m >> 2)) | vertical | upRight | downRight;
        const u128 fromBelow = (u & (m << (2 * s))) | horizontal | upLeft | upRight;
        const u128 fromAbove = (d & (m >> (2 * s))) | horizontal | downLeft | downRight;
        // Masked before the shift back: the guard column would read the next row's cells.
        out.right |= (r & ~m & fromRight) | (m & ~r & ((fromLeft & board) >> 1));
        out.down |= (d & ~m & fromBelow) | (m & ~d & ((fromAbove & board) >> s));
    }
    out.right &= board;
    out.down &= board;
    return out;
}

// The same two queries cell by cell: the oracle the bitboard is checked against.
bool LineOrSquareAt(const Cells& c, int row, int col) {
    const int k = c[row][col];
    auto at = [&](int r, int x) { return r >= 0 && r < kRows && x >= 0 && x < kCols && c[r][x] == k; };
    int h = 1, v = 1;
    for (int x = col - 1; at(row, x); --x) {
        ++h;
    }
    for (int x = col + 1; at(row, x); ++x) {
        ++h;
    }
    for (int r = row - 1; at(r, col); --r) {
        ++v;
    }
    for (int r = row + 1; at(r, col); ++r) {
        ++v;
    }
    if (h >= 3 || v >= 3) {
        return true;
    }
    for (const int dr : {-1, 1}) {
        for (const int dc : {-1, 1}) {
            if (at(row + dr, col) && at(row, col + dc) && at(row + dr, col + dc)) {
                return true;
            }
        }
    }
    return false;
}

SwapMasks ScalarFindSwaps(Cells c) {
    SwapMasks out;
    for (int r = 0; r < kRows; ++r) {
        for (int x = 0; x < kCols; ++x) {
            for (const bool down : {false, true}) {
                const int r2 = down ? r + 1 : r, x2 = down ? x : x + 1;
                if (r2 >= kRows || x2 >= kCols || c[r][x] == c[r2][x2]) {
                    continue;
                }
                std::swap(c[r][x], c[r2][x2]);
                if (LineOrSquareAt(c, r, x) || LineOrSquareAt(c, r2, x2)) {
                    (down ? out.down : out.right) |= Bit(r, x);
                }
                std::swap(c[r][x], c[r2][x2]);
            }
        }
    }
    return out;
}

int Count(u128 m) {
    return __builtin_popcountll(static_cast<std::uint64_t>(m)) +
           __builtin_popcountll(static_cast<std::uint64_t>(m >> 64));
}

// Settled boards (no match, as between moves), made by filling cell by cell with a colour that
// starts no match, from a fixed seed.
std::vector<Cells> SettledBoards() {
    std::vector<Cells> boards;
    std::uint64_t state = 0x5eed2026;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    while (static_cast<int>(boards.size()) < kBoards) {
        Cells c{};
        bool ok = true;
        for (int r = 0; r < kRows && ok; ++r) {
            for (int x = 0; x < kCols && ok; ++x) {
                int tries = 0;
                do {
                    c[r][x] = static_cast<int>(next() % kColours) + 1;
                } while (LineOrSquareAt(c, r, x) && ++tries < 32);
                ok = tries < 32;
            }
        }
        if (ok) {
            boards.push_back(c);
        }
    }
    return boards;
}

const std::vector<Cells>& Boards() {
    static const std::vector<Cells> boards = SettledBoards();
    return boards;
}

void Fail(const char* what, int board) {
    std::fprintf(stderr, "bench_board_queries: %s on board %d\n", what, board);
    std::exit(EXIT_FAILURE);
}

// A room of plain gems filling every cell, waiting for a swap; its tiles then take each board's
// colours (row 0 of a board is the room's top row).
struct GameBoard {
    GameLayer* layer = nullptr;
    GameBoard() {
        layer = bench::FullRoom(3, 11);
        for (int i = 0; i < 400 && !bench::Waiting(layer); ++i) {
            Application::RunFrame(0.05f);
        }
        if (!bench::Waiting(layer)) {
            Fail("the room did not reach the wait for a swap", 0);
        }
    }
    ~GameBoard() {
        GameParams::Instance().test_design_layout = false;
        Application::ResetForTests();
    }
    void Load(const Cells& cells) {
        for (int r = 0; r < kRows; ++r) {
            for (int x = 0; x < kCols; ++x) {
                Tile* t = layer->gameWorld->TileAt(x, kRows - 1 - r);
                if (!t) {
                    Fail("the room has an empty cell", 0);
                }
                t->baseSubType = t->currentSubType = cells[r][x];
                t->cellLink.Changed();
            }
        }
    }
};

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void PerBoard(benchmark::State& state, int boardsPerIteration) {
    state.counters["ns_per_board"] = benchmark::Counter(
        boardsPerIteration, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_BitboardMatchScan(benchmark::State& state) {
    std::vector<Bitboard> bits;
    for (const Cells& c : Boards()) {
        bits.push_back(ToBits(c));
    }
    for (std::size_t i = 0; i < bits.size(); ++i) {
        if (BitsHaveMatch(bits[i])) {
            Fail("a settled board has a match", static_cast<int>(i));
        }
    }
    for (auto _ : state) {
        for (const Bitboard& b : bits) {
            benchmark::DoNotOptimize(BitsHaveMatch(b));
        }
    }
    PerBoard(state, kBoards);
}
BENCHMARK(BM_BitboardMatchScan);

void BM_BitboardMoveSearch(benchmark::State& state) {
    std::vector<Bitboard> bits;
    double found = 0.0;
    for (std::size_t i = 0; i < Boards().size(); ++i) {
        bits.push_back(ToBits(Boards()[i]));
        const SwapMasks a = BitsFindSwaps(bits.back());
        const SwapMasks b = ScalarFindSwaps(Boards()[i]);
        if (a.right != b.right || a.down != b.down) {
            Fail("bitboard and cell-by-cell move searches differ", static_cast<int>(i));
        }
        found += Count(a.right) + Count(a.down);
    }
    for (auto _ : state) {
        for (const Bitboard& b : bits) {
            benchmark::DoNotOptimize(BitsFindSwaps(b));
        }
    }
    PerBoard(state, kBoards);
    state.counters["moves"] = found / kBoards;
}
BENCHMARK(BM_BitboardMoveSearch);

// The game's queries: each board is loaded untimed, then queried kRepeats times under the clock.
template <class Query> void TimeGame(benchmark::State& state, Query query) {
    GameBoard game;
    for (auto _ : state) {
        double seconds = 0.0;
        for (const Cells& c : Boards()) {
            game.Load(c);
            const double start = Now();
            for (int i = 0; i < kRepeats; ++i) {
                query(*game.layer);
            }
            seconds += Now() - start;
        }
        state.SetIterationTime(seconds);
    }
    PerBoard(state, kBoards * kRepeats);
}

void BM_GameMatchScan(benchmark::State& state) {
    {
        GameBoard game;
        for (int i = 0; i < kBoards; ++i) {
            game.Load(Boards()[static_cast<std::size_t>(i)]);
            if (game.layer->gameWorld->HasAnyMatch()) {
                Fail("the game finds a match on a settled board", i);
            }
        }
    }
    TimeGame(state, [](GameLayer& layer) { benchmark::DoNotOptimize(layer.gameWorld->HasAnyMatch()); });
}
BENCHMARK(BM_GameMatchScan)->UseManualTime();

void BM_GameMoveSearch(benchmark::State& state) {
    // The game's own rules differ (it ignores a square completed only at the second cell of a
    // pair): count the boards whose answers differ from the yardstick's, in swaps.
    double found = 0.0, differ = 0.0;
    {
        GameBoard game;
        for (const Cells& c : Boards()) {
            game.Load(c);
            game.layer->DetectPossibleSwap();
            found += static_cast<double>(game.layer->possibleSwapList.size());
            const SwapMasks m = ScalarFindSwaps(c);
            differ += static_cast<double>(game.layer->possibleSwapList.size()) - Count(m.right) - Count(m.down);
        }
    }
    TimeGame(state, [](GameLayer& layer) {
        layer.DetectPossibleSwap();
        benchmark::DoNotOptimize(layer.possibleSwapList.data());
    });
    state.counters["moves"] = found / kBoards;
    state.counters["moves_over_yardstick"] = differ / kBoards;
}
BENCHMARK(BM_GameMoveSearch)->UseManualTime();

} // namespace
} // namespace km
