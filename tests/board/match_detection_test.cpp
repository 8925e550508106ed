/*
 * Lays small character boards into a world and checks which chains come out of it. A table of
 * boards fixes the kind, size and order of the chains, and the single tests fix tile order, the
 * reuse of the result list and the lookups at one cell. The last part compares the quick yes-or-no
 * test and the full detection with a simple search on random boards. The full detection and the
 * quick test must agree on every board, so a change to one has to be carried into the other.
 */
#include "board/board_test_support.h"

#include <gtest/gtest.h>

namespace km {
namespace {

using test::WorldBoard;

struct ChainExpect {
    CHAIN_TYPE type;
    int size;
    // 0 for plain lines and squares. For an L or T it is the longer of the two lines: a column of
    // 3 on a row of 5 shares one tile, so the size is 7 and this is 5.
    int maxHVCount;
};

struct MatchCase {
    const char* name;
    std::vector<std::string> board;
    std::vector<ChainExpect> chains;
};

class MatchDetection : public ::testing::TestWithParam<MatchCase> {};

TEST_P(MatchDetection, FindsTheShapesInOrder) {
    const MatchCase& c = GetParam();
    WorldBoard b(c.board);
    const std::vector<Chain>& result = b.world.DetectMatches();
    // Ends the test on a wrong count, because the loop below indexes both lists with the same i.
    ASSERT_EQ(result.size(), c.chains.size()) << c.name;
    for (std::size_t i = 0; i < result.size(); ++i) {
        EXPECT_EQ(result[i].chainType, c.chains[i].type) << c.name << " chain " << i;
        EXPECT_EQ(static_cast<int>(result[i].tiles.size()), c.chains[i].size) << c.name << " chain " << i;
        EXPECT_EQ(result[i].maxHVCount, c.chains[i].maxHVCount) << c.name << " chain " << i;
        EXPECT_FALSE(result[i].toBeRemoved);
        EXPECT_EQ(result[i].tileFirst, result[i].tiles.front());
        EXPECT_EQ(result[i].tileLast, result[i].tiles.back());
    }
    EXPECT_EQ(b.world.HasAnyMatch(), !c.chains.empty()) << c.name;
}

using CT = CHAIN_TYPE;
// Pictures read top to bottom, and chains must come in the order given. In the 3 x 3 block the
// three shapes have 3 + 3 - 1 = 5 tiles each, 15 in all on 9 cells, so one tile can belong to
// several chains.
INSTANTIATE_TEST_SUITE_P(
    Boards, MatchDetection,
    ::testing::Values(
        MatchCase{"nothing", {"121", "212"}, {}},
        MatchCase{"five in a row", {"11111"}, {{CT::Horizontal, 5, 0}}},
        MatchCase{
            "two runs split by a colour", {"1112111"}, {{CT::Horizontal, 3, 0}, {CT::Horizontal, 3, 0}}},
        MatchCase{"vertical", {"2", "2", "2", "3"}, {{CT::Vertical, 3, 0}}},
        MatchCase{"corner is an L", {"1..", "1..", "111"}, {{CT::TypeL, 5, 3}}},
        MatchCase{"T from a line of five", {"..1..", "..1..", "11111"}, {{CT::TypeT, 7, 5}}},
        MatchCase{"cross is a T", {".1.", "111", ".1."}, {{CT::TypeT, 5, 3}}},
        MatchCase{"3 x 2 block gives the left square", {"111", "111"}, {{CT::Square, 4, 0}}},
        MatchCase{"square on a line of four gives the line", {"11..", "1111"}, {{CT::Horizontal, 4, 0}}},
        MatchCase{"3 x 3 block gives three shapes",
                  {"111", "111", "111"},
                  {{CT::TypeL, 5, 3}, {CT::TypeT, 5, 3}, {CT::TypeL, 5, 3}}},
        MatchCase{"coins match coins", {"ccc"}, {{CT::Horizontal, 3, 0}}},
        MatchCase{"coins do not match colour 1", {"1c1", "c1c"}, {}},
        MatchCase{"crackables never match", {"xxx", "xx.", "x.."}, {}},
        MatchCase{"colourless never match", {"nnn", "nn.", "n.."}, {}},
        MatchCase{"a falling third tile is no match yet", {"11A"}, {}},
        MatchCase{"a falling tile breaks a square", {"11", "1A"}, {}},
        MatchCase{"horizontal line crossing two verticals joins the left one",
                  {"1.1", "1.1", "111"},
                  {{CT::TypeL, 5, 3}, {CT::Vertical, 3, 0}}},
        MatchCase{"vertical crossing two horizontals joins the lower one",
                  {"111", "1..", "111"},
                  {{CT::TypeL, 5, 3}, {CT::Horizontal, 3, 0}}},
        MatchCase{"square absorbs a touching line of three", {"22.", "222"}, {{CT::Square, 4, 0}}},
        MatchCase{"two colours side by side", {"111222"}, {{CT::Horizontal, 3, 0}, {CT::Horizontal, 3, 0}}}),
    [](const ::testing::TestParamInfo<MatchCase>& info) {
        // Test names may hold only letters, digits and underscores, so "3 x 2 block" starts as
        // 3_x_2_block. Case names must still differ after this replacement.
        std::string n = info.param.name;
        for (char& ch : n) {
            // The cast is needed because isalnum is undefined for negative char values.
            if (!std::isalnum(static_cast<unsigned char>(ch))) {
                ch = '_';
            }
        }
        return n;
    });

TEST(MatchDetection, LinesRunLeftToRightAndBottomUpAndShapesStartAtTheSharedTile) {
    WorldBoard b({"1..", "1..", "111"});
    const std::vector<Chain>& result = b.world.DetectMatches();
    ASSERT_EQ(result.size(), 1u);
    const Chain& l = result[0];
    EXPECT_EQ(l.tileIntersect, b.At(0, 0));
    // The shared corner comes first and only once, then the rest of the row, then the rest of the
    // column: 3 + 3 tiles give 5 entries.
    const std::vector<Tile*> order{b.At(0, 0), b.At(1, 0), b.At(2, 0), b.At(0, 1), b.At(0, 2)};
    EXPECT_EQ(l.tiles, order);

    WorldBoard sq({"11", "11"});
    // This refers into the list owned by sq.world, so it holds only until the next detection
    // there.
    const Chain& s = sq.world.DetectMatches().front();
    const std::vector<Tile*> squareOrder{sq.At(0, 0), sq.At(1, 0), sq.At(0, 1), sq.At(1, 1)};
    EXPECT_EQ(s.tiles, squareOrder);
}

TEST(MatchDetection, ResultListIsReusedAndRefilled) {
    WorldBoard b({"111"});
    // Both calls return the same member. Its size is still 1 after the second call, so it is
    // cleared and not appended to; a caller that wants to keep a result must copy it.
    std::vector<Chain>* first = &b.world.DetectMatches();
    EXPECT_EQ(first, &b.world.DetectMatches());
    EXPECT_EQ(first, &b.world.detectAdvancedMatches_result);
    EXPECT_EQ(first->size(), 1u);
}

TEST(MatchDetection, HasChainAtCountsTheLinesThroughACell) {
    // The cell's own tile is not looked at: (2, 0) holds a 3 between runs of 1.
    WorldBoard b({"..1..", "..1..", "11311", "..1..", "..1.."});
    // The cell counts as if it had the asked colour: 4 neighbours in the row, 4 in the column and
    // the cell itself make 9. A run shorter than three adds nothing, as in the last case, where
    // only two would line up.
    EXPECT_EQ(b.world.HasChainAt(2, 2, 1), 9);
    EXPECT_EQ(b.world.HasChainAt(2, 2, -1), 0);
    EXPECT_EQ(b.world.HasChainAt(2, 2, 2), 0);

    WorldBoard row({"11.11"});
    EXPECT_EQ(row.world.HasChainAt(2, 0, 1), 5);
    WorldBoard cross({".1.", "1.1", ".1."});
    EXPECT_EQ(cross.world.HasChainAt(1, 1, 1), 5);
    WorldBoard two({"1.", ".."});
    EXPECT_EQ(two.world.HasChainAt(1, 1, 1), 0);
}

TEST(MatchDetection, HasSquareAtNeedsTheCellItselfAndTheBoard) {
    WorldBoard b({"11.", "11."});
    EXPECT_EQ(b.world.HasSquareAt(0, 0, 1), 4);
    EXPECT_EQ(b.world.HasSquareAt(1, 1, 1), 4);
    // (2, 0) lies beside the square but is not of colour 1 itself. Unlike HasChainAt, this lookup
    // does not pretend that the cell has the colour.
    EXPECT_EQ(b.world.HasSquareAt(2, 0, 1), 0);
    EXPECT_EQ(b.world.HasSquareAt(0, 0, -1), 0);
    WorldBoard moving({"11", "1A"});
    EXPECT_EQ(moving.world.HasSquareAt(0, 0, 1), 0);
}

} // namespace
} // namespace km

namespace km {
namespace {

// Any three in a line or 2 x 2 square of one matchable subtype, cell by cell.
bool BruteForceMatch(const std::vector<std::string>& rows) {
    const int h = static_cast<int>(rows.size());
    const int w = static_cast<int>(rows[0].size());
    // y counts from the bottom while rows are stored top first, hence the flip. The picture needs
    // at least one row.
    auto at = [&](int x, int y) {
        return rows[static_cast<std::size_t>(h - 1 - y)][static_cast<std::size_t>(x)];
    };
    // Leaves out 'A' as well, the falling tile, which must not complete a match yet.
    auto can = [](char c) { return c >= '1' && c <= '6'; };
    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < h; ++y) {
            const char c = at(x, y);
            if (!can(c)) {
                continue;
            }
            // Looking right and up is enough, since the scan reaches the leftmost or lowest cell
            // of every line and the lower left one of every square.
            if (x + 2 < w && at(x + 1, y) == c && at(x + 2, y) == c) {
                return true;
            }
            if (y + 2 < h && at(x, y + 1) == c && at(x, y + 2) == c) {
                return true;
            }
            if (x + 1 < w && y + 1 < h && at(x + 1, y) == c && at(x, y + 1) == c && at(x + 1, y + 1) == c) {
                return true;
            }
        }
    }
    return false;
}

TEST(MatchDetection, QuickTestAgreesWithACellByCellSearchOnRandomBoards) {
    RandomGenerator rng(42);
    const char kinds[] = {'1', '2', '3', '4', 'x', 'n', '.', 'A'};
    int withMatch = 0;
    for (int round = 0; round < 400; ++round) {
        // The upper bound is exclusive, so boards are 1 to 9 wide and 1 to 12 high, including ones
        // too small for any match.
        const int w = rng.Range(1, 10);
        const int h = rng.Range(1, 13);
        std::vector<std::string> rows(static_cast<std::size_t>(h),
                                      std::string(static_cast<std::size_t>(w), '.'));
        for (std::string& row : rows) {
            for (char& c : row) {
                // Odd rounds use just the first four kinds, all colours, and match often; even
                // rounds mix in the four kinds that never match.
                c = kinds[rng.Range(0, round % 2 ? 4 : 8)];
            }
        }
        WorldBoard b(rows);
        const bool expected = BruteForceMatch(rows);
        withMatch += expected ? 1 : 0;
        ASSERT_EQ(b.world.HasAnyMatch(), expected) << "round " << round;
        ASSERT_EQ(!b.world.DetectMatches().empty(), expected) << "round " << round;
    }
    // Agreement would prove little if nearly all boards gave the same answer, so both answers must
    // be frequent among the 400.
    EXPECT_GT(withMatch, 50);
    EXPECT_LT(withMatch, 350);
}

} // namespace
} // namespace km
