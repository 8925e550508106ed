/*
 * Feeds small hand-built boards and one level file to the level verifier and checks the verdict
 * together with the rule named as its cause. Many boards start from Passing() and change just
 * enough to break a single rule, so failedRule can be compared exactly. LayoutBuilder hands its
 * edits over as strings for Verify, or decoded for VerifyLayout when a state is needed that
 * decoding would not produce. Some tests reuse one verifier for several rooms, which shows that a
 * verdict does not depend on the room before.
 */
#include "levels/tools/level_verifier.h"

#include "engine/core/resources.h"
#include "levels/layout_builder.h"
#include "levels/level_file.h"

#include <gtest/gtest.h>

#include <functional>

namespace km {
namespace {

using test::LayoutBuilder;
using L = TILED_LAYOUT;
using R = LevelVerifier::RULE;

// A full 9 x 12 board of soft back tiles, twelve of them golden: passes every rule.
LayoutBuilder Passing() {
    // Fill takes a layer, then the first and last column and row, both included: columns 0 to 5
    // and rows 0 to 1 give 6 x 2 = 12 golden tiles. The golden fill has to come second, because it
    // overwrites part of the first. Row 0 is the bottom.
    LayoutBuilder b;
    b.Fill(0, 0, 0, 8, 11, L::BACKTILE1);
    b.Fill(0, 0, 0, 5, 1, L::BACKTILE1_GOLDEN);
    return b;
}

TEST(LevelVerifierTest, EachRuleRejectsItsLayout) {
    struct Case {
        const char* what;
        // The builder is passed by reference, so a case can edit the passing board or replace it
        // altogether.
        std::function<void(LayoutBuilder&)> change;
        // Empty means that the board must pass.
        std::optional<R> rule;
    };
    // Layer 0 holds the back tiles and holes, layer 1 the pieces and layer 2 locks and rivers.
    // Some cases come in pairs around a limit: a mine in row 7 fails and one in row 6 passes,
    // since rows 7 to 11 are the top five of twelve.
    const std::vector<Case> cases = {
        {"passing board", [](LayoutBuilder&) {}, std::nullopt},
        {"40 normal tiles, one locked",
         [](LayoutBuilder& b) {
             // Columns 0 to 7 and rows 0 to 4 make 8 x 5 = 40 cells; the lock at (3, 3) leaves 39
             // free ones, which is too few.
             b = LayoutBuilder{};
             b.Fill(0, 0, 0, 7, 4, L::BACKTILE1_GOLDEN).Set(2, 3, 3, L::LOCK1);
         },
         R::RULE_NORMAL_TILES},
        {"a wall of sleeping bombs", [](LayoutBuilder& b) { b.Fill(1, 0, 8, 8, 8, L::BOMBINACTIVE); },
         R::RULE_REACHABLE},
        {"crate above a hole at the bottom",
         [](LayoutBuilder& b) { b.Set(0, 0, 0, L::EMPTY).Set(1, 0, 1, L::BLOCKMOVABLE); },
         R::RULE_BLOCKMOVABLE_BOTTOM},
        {"cake on a river",
         [](LayoutBuilder& b) {
             // The river runs under the lower two of the four cake cells.
             b.Fill(1, 3, 3, 4, 4, L::CAKE).Set(2, 3, 3, L::PATH_RIGHT).Set(2, 4, 3, L::PATH);
         },
         R::RULE_CAKE_RIVER},
        {"3 x 2 cake", [](LayoutBuilder& b) { b.Fill(1, 3, 3, 5, 4, L::CAKE); }, R::RULE_CAKE_WHOLE},
        {"one traffic light", [](LayoutBuilder& b) { b.Set(1, 4, 4, L::TRAFFICLIGHT); },
         R::RULE_TRAFFICLIGHT},
        {"19 back tiles",
         [](LayoutBuilder& b) {
             // 6 x 2 = 12 golden tiles and 7 more in row 2 make 19. The twelve golden ones keep
             // the coin rule from being the one that fails.
             b.Fill(0, 0, 0, 8, 11, L::NORMAL)
                 .Fill(0, 0, 0, 5, 1, L::BACKTILE1_GOLDEN)
                 .Fill(0, 0, 2, 6, 2, L::BACKTILE2);
         },
         R::RULE_BACKTILES},
        {"two golden back tiles",
         [](LayoutBuilder& b) {
             b.Fill(0, 0, 0, 8, 11, L::BACKTILE2).Fill(0, 0, 0, 1, 0, L::BACKTILE2_GOLDEN);
         },
         R::RULE_COINS},
        {"boxed-in colour destroyer",
         [](LayoutBuilder& b) {
             // Row 11 is the top, so the corner piece has two neighbours, to the right and below.
             // Both become holes, which leaves it nothing to be swapped with.
             b.Set(1, 0, 11, L::COLORDESTROYER).Set(0, 1, 11, L::EMPTY).Set(0, 0, 10, L::EMPTY);
         },
         R::RULE_COLORDESTROYER},
        {"shield on the edge", [](LayoutBuilder& b) { b.Set(1, 0, 5, L::SHIELD); }, R::RULE_SHIELD},
        {"rune stone at the bottom", [](LayoutBuilder& b) { b.Set(1, 4, 0, L::SUPERRUNE); },
         R::RULE_SUPERRUNE_BOTTOM},
        {"mine in the top five rows", [](LayoutBuilder& b) { b.Set(1, 4, 7, L::MINE); }, R::RULE_MINE_TOP},
        {"mine low on the board", [](LayoutBuilder& b) { b.Set(1, 4, 6, L::MINE); }, std::nullopt},
        {"whole cakes side by side", [](LayoutBuilder& b) { b.Fill(1, 2, 3, 5, 4, L::CAKE); }, std::nullopt},
        {"shield well inside", [](LayoutBuilder& b) { b.Set(1, 4, 5, L::SHIELD); }, std::nullopt},
        // Coins and fixed colours keep their colour through the board's fill.
        {"three coins in a column", [](LayoutBuilder& b) { b.Fill(1, 4, 3, 4, 5, L::COIN); },
         R::RULE_FIXED_MATCH},
        {"three fixed reds in a row, one locked",
         [](LayoutBuilder& b) { b.Fill(1, 2, 6, 4, 6, L::NORMALTILE_RED).Set(2, 4, 6, L::LOCK1); },
         R::RULE_FIXED_MATCH},
        {"a square of coins at the corner", [](LayoutBuilder& b) { b.Fill(1, 7, 10, 8, 11, L::COIN); },
         R::RULE_FIXED_MATCH},
        {"coins in a column cut by a hole",
         [](LayoutBuilder& b) {
             // Four coins stand in rows 3 to 6, and the hole at row 5 must be cut into both
             // layers. What remains is a run of two and a single coin, too short for a match.
             b.Fill(1, 4, 3, 4, 6, L::COIN).Set(0, 4, 5, L::EMPTY).Set(1, 4, 5, L::EMPTY);
         },
         std::nullopt},
        {"two coins and a fixed colour",
         [](LayoutBuilder& b) { b.Fill(1, 4, 3, 4, 4, L::COIN).Set(1, 4, 5, L::NORMALTILE_YELLOW); },
         std::nullopt},
        {"coins in an L, no line or square",
         [](LayoutBuilder& b) { b.Fill(1, 1, 1, 2, 1, L::COIN).Set(1, 1, 2, L::COIN).Set(1, 3, 2, L::COIN); },
         std::nullopt},
        {"ready-made bombs in a row (their colours are drawn)",
         [](LayoutBuilder& b) { b.Fill(1, 2, 8, 5, 8, L::BOMBHORIZONTAL).Fill(1, 2, 9, 3, 9, L::COLORCUBE); },
         std::nullopt},
    };
    for (const Case& c : cases) {
        LayoutBuilder b = Passing();
        c.change(b);
        LevelVerifier verifier;
        EXPECT_EQ(verifier.Verify(b.Strings()), !c.rule.has_value()) << c.what;
        // The optionals are compared whole, so a passing board must also leave failedRule empty.
        EXPECT_EQ(verifier.failedRule, c.rule) << c.what << ": " << verifier.FailedMessage();
    }
}

TEST(LevelVerifierTest, CoveredCakeAndNewKindTest) {
    // Decoding never leaves an add-on on a cake, so this rule is checked on a decoded room.
    LayoutBuilder b = Passing();
    b.Fill(1, 3, 3, 4, 4, L::CAKE);
    GameLayout layout = b.Decode();
    // The lock is set after decoding and the layout goes straight to VerifyLayout; a trip through
    // Strings() would lose it.
    layout.combinedLayoutTile[3][3].lockLevel = 1;
    LevelVerifier verifier;
    EXPECT_FALSE(verifier.VerifyLayout(layout));
    EXPECT_EQ(verifier.failedRule, R::RULE_CAKE_ADDON);
    EXPECT_EQ(verifier.FailedMessage(), "4. Cake should well formed and no cover add-on components");

    verifier.forceNewTile = true;
    EXPECT_FALSE(verifier.Verify(Passing().Strings()));
    EXPECT_TRUE(LevelVerifier{}.Verify(Passing().Strings())) << "another verifier keeps its own switch";
    EXPECT_EQ(verifier.FailedMessage(), "TEST. make sure contain new tiles for testing");
    LayoutBuilder withMine = Passing();
    // Row 2 is well below the top five rows, so the mine satisfies the new-tile check without
    // breaking the mine rule.
    withMine.Set(1, 4, 2, L::MINE);
    EXPECT_TRUE(verifier.Verify(withMine.Strings()));
    verifier.forceNewTile = false;
    EXPECT_TRUE(verifier.Verify(Passing().Strings()));
}

TEST(LevelVerifierTest, ReadyMadeMatchFromTheFixture) {
    // A room as a level file ships it: three layout coins stand in one column.
    const auto text =
        ReadFileText(std::filesystem::path(KEYMAZE_TEST_FIXTURES) / "levels" / "coin_column.json");
    ASSERT_TRUE(text);
    const LevelFileContent content = LevelFile::Read(*text, "coin_column.json");
    ASSERT_EQ(content.levelEntries.size(), 1u);
    LevelVerifier verifier;
    EXPECT_FALSE(verifier.Verify(content.levelEntries[0].levelStrArray));
    EXPECT_EQ(verifier.failedRule, R::RULE_FIXED_MATCH);
    // The printed id is text looked up by the rule's enum value, and FailedMessage begins with the
    // same id.
    EXPECT_EQ(LevelVerifier::kRuleIds[R::RULE_FIXED_MATCH], "12");
    EXPECT_EQ(verifier.FailedMessage(), "12. fixed tiles form a ready-made match");
}

TEST(LevelVerifierTest, CoinJarCountsNineCoins) {
    LayoutBuilder b;
    // This is the board that fails RULE_COINS in the table above with its two golden tiles; the
    // jar alone makes the difference.
    b.Fill(0, 0, 0, 8, 11, L::BACKTILE2).Fill(0, 0, 0, 1, 0, L::BACKTILE2_GOLDEN).Set(1, 4, 4, L::GENCOINJAR);
    EXPECT_TRUE(LevelVerifier{}.Verify(b.Strings()));
}

TEST(LevelVerifierTest, ReachabilityFollowsHolesAndBlockedCells) {
    LayoutBuilder b = Passing();
    // The tile at (8, 9) lies below a hole, and its upper-left neighbour is blocked: it is cut
    // off although the hole's column is open to the top.
    b.Set(0, 8, 10, L::EMPTY).Set(1, 7, 10, L::BOMBINACTIVE);
    LevelVerifier verifier;
    EXPECT_TRUE(verifier.Verify(b.Strings()));
    // Of the 9 x 12 = 108 cells, the hole, the blocked cell and the cut-off tile at (8, 9) are not
    // counted. Three lost cells still pass, unlike the full row of sleeping bombs in the table.
    EXPECT_EQ(verifier.shortestPathCount, 108 - 3);
}

TEST(LevelVerifierTest, RiversFollowTheTrimAndNeverLeakIntoTheNextRoom) {
    // Used area starts at column 2, row 1: the river must be checked where the cake now is.
    LayoutBuilder trimmed;
    trimmed.Fill(0, 2, 1, 8, 11, L::BACKTILE1).Fill(0, 2, 1, 8, 2, L::BACKTILE1_GOLDEN);
    // Trimming moves everything two columns left and one row down, so the cake corner and the
    // river start at (4, 4) both end up at (2, 3).
    trimmed.Fill(1, 4, 4, 5, 5, L::CAKE).Set(2, 4, 4, L::PATH_RIGHT).Set(2, 5, 4, L::PATH);
    LevelVerifier verifier;
    EXPECT_FALSE(verifier.Verify(trimmed.Strings()));
    EXPECT_EQ(verifier.failedRule, R::RULE_CAKE_RIVER);

    LayoutBuilder cakeOnly = Passing();
    // This cake covers (2, 3) and (3, 3), exactly where the trimmed river of the room before lay.
    // River data kept from that room would fail this one.
    cakeOnly.Fill(1, 2, 2, 3, 3, L::CAKE);
    EXPECT_TRUE(verifier.Verify(cakeOnly.Strings())) << verifier.FailedMessage();
}

} // namespace
} // namespace km
