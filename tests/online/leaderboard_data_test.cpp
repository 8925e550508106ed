// Reading a board and estimating the player's position on it.
#include "online/leaderboard_data.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace km {
namespace {

// A board that fails to parse is reported with its error, and the test then goes on with an empty
// board instead of reading an empty optional.
LeaderboardData Board(const std::string& json) {
    std::string error;
    auto board = LeaderboardData::Parse(json, &error);
    EXPECT_TRUE(board) << error;
    return board.value_or(LeaderboardData{});
}

TEST(LeaderboardData, PositionCases) {
    struct Case {
        const char* what;
        const char* board;
        long long value;
        const char* id;
        int position;
    };
    // The estimate, traced for value 30: the buckets hold 10 + 20 = 30 players. The first, up to
    // 10, lies wholly below. Of the second, from 10 to 50, half lies below: 20 / 40 * 20 = 10.
    // That leaves 30 - 20 = 10 above, plus the 2 listed, plus 1, so position 13. A bound that
    // falls back (5 after 10) or a count of 0 or less is passed over, and the result stays 13.
    const Case cases[] = {
        {"empty top list", R"({"TopPlayer":3,"TopKudosList":[]})", 50, "me", 1},
        {"above everyone", R"({"TopPlayer":3,"TopKudosList":[{"N":"a","V":10,"ID":"a"}]})", 50, "me", 1},
        {"short list, below all",
         R"({"TopPlayer":3,"TopKudosList":[{"N":"a","V":90,"ID":"a"},{"N":"b","V":80,"ID":"b"}]})", 5, "me",
         3},
        // The player's own old entry is skipped once; a literal reading of the walk never ends here.
        {"own old entry not counted",
         R"({"TopPlayer":3,"TopKudosList":[{"N":"a","V":90,"ID":"a"},{"N":"me","V":70,"ID":"me"},{"N":"b","V":60,"ID":"b"}]})",
         65, "me", 2},
        {"equal to the last of a full list",
         R"({"TopPlayer":2,"TopKudosList":[{"N":"a","V":90,"ID":"a"},{"N":"b","V":60,"ID":"b"}]})", 60, "me",
         2},
        {"listed but below the full list",
         R"({"TopPlayer":2,"TopKudosList":[{"N":"a","V":90,"ID":"a"},{"N":"me","V":60,"ID":"me"}]})", 0, "me",
         2},
        {"estimated from the buckets",
         R"({"TopPlayer":2,"TopKudosList":[{"N":"a","V":90,"ID":"a"},{"N":"b","V":80,"ID":"b"}],
             "RangeKudosList":[{"R":10,"C":10},{"R":50,"C":20}]})",
         30, "me", 2 + 30 - (10 + 10) + 1},
        {"bad buckets add nothing",
         R"({"TopPlayer":2,"TopKudosList":[{"N":"a","V":90,"ID":"a"},{"N":"b","V":80,"ID":"b"}],
             "RangeKudosList":[{"R":10,"C":10},{"R":5,"C":7},{"R":20,"C":0},{"R":30,"C":-4},{"R":50,"C":20}]})",
         30, "me", 2 + 30 - (10 + 10) + 1},
        {"never below 1",
         R"({"TopPlayer":0,"TopKudosList":[{"N":"a","V":90,"ID":"a"}],"RangeKudosList":[{"R":10,"C":5}]})",
         20, "me", 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Board(c.board).Position(LB_BY::KUDOS, c.value, c.id), c.position) << c.what;
    }
}

TEST(LeaderboardData, NamesArePlainTextAndBadEntriesAreSkipped) {
    const LeaderboardData board = Board(R"({"TopPlayer":5,"TopScoreList":[
        {"N":"<color=red>Big</color> Red","V":900,"ID":"a"},
        {"N":"Tab\tand\u0001bell","V":800,"ID":"b"},
        {"N":"An extremely long name that keeps on going","V":700,"ID":"c"},
        {"N":"no value","ID":"d"},
        {"N":"text value","V":"600","ID":"e"},
        {"V":500,"ID":"f"},
        {"N":"Ünïcödé ñames are cut at whole characters!!","V":400,"ID":"g"}]})");
    const auto& top = board.top[static_cast<int>(LB_BY::SCORE)];
    // Of the seven entries, d, e and f go: no value, a text value, no name. The rest keep their
    // order, so g moves up to index 3. The assert stops the test before a shorter list is indexed.
    ASSERT_EQ(top.size(), 4u);
    EXPECT_EQ(top[0].N, "Big Red");
    EXPECT_EQ(top[1].N, "Tabandbell");
    EXPECT_EQ(top[2].N, "An extremely long name th");
    // Names stop at 25 characters, not bytes: this one takes 30 bytes in UTF-8, as five of its
    // letters need two each. The space at the cut stays.
    EXPECT_EQ(top[3].N, "Ünïcödé ñames are cut at ");
    EXPECT_EQ(top[3].V, 400);
}

TEST(LeaderboardData, ScoresAreSixtyFourBitAndTheShapeIsChecked) {
    const LeaderboardData board =
        Board(R"({"TopPlayer":1,"TopScoreList":[{"N":"a","V":9000000000,"ID":"a"}]})");
    // Index 0 is where TopScoreList ends up, and at() throws on an empty list instead of reading
    // past it.
    EXPECT_EQ(board.top[0].at(0).V, 9000000000LL);
    // A wrong type at this level refuses the whole board, whereas a bad entry inside a list costs
    // only that entry.
    for (const char* bad :
         {"", "not json", "[]", R"({"TopScoreList":{}})", R"({"TopPlayer":"x"})", R"({"RangeStarList":3})"}) {
        EXPECT_FALSE(LeaderboardData::Parse(bad)) << bad;
    }
}

TEST(LeaderboardData, KudosAreTheWholePartOfTheScaledProduct) {
    EXPECT_EQ(Kudos(0, 3), 0);
    EXPECT_EQ(Kudos(100000, 3), 3);
    EXPECT_EQ(Kudos(3000000000LL, 300), 9000000);
    // Just under a multiple of 100000, where a scaled float rounds up to the next kudos.
    EXPECT_EQ(Kudos(16799999, 1), 167);
    // 5599999 * 3 = 16799997, and 167.99997 is cut to 167, not rounded to 168.
    EXPECT_EQ(Kudos(5599999, 3), 167);
    EXPECT_EQ(Kudos(99999, 1), 0);
    // Three times the largest value does not fit in 64 bits. The expected result is that of a
    // product held at the maximum and then divided by 100000.
    EXPECT_EQ(Kudos(std::numeric_limits<long long>::max(), 3),
              std::numeric_limits<long long>::max() / 100000);
}

} // namespace
} // namespace km
