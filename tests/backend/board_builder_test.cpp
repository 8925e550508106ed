// The built boards read back with the game's own reader.
#include "backend/board_builder.h"
#include "backend/functions.h"

#include "cloud/http_transport.h"
#include "online/leaderboard_data.h"

#include <gtest/gtest.h>

#include <map>

namespace km::backend {
namespace {

// Builds leaderboards from small sets of players and checks them through LeaderboardData::Parse,
// so writer and reader are tested as a pair. BuildBoard turns players into text directly; Publish
// first reads records from a table store, picks them by week and puts three boards into an object
// store. The last test swaps the in-memory stores for the service ones and answers their HTTP
// requests itself, to see that a doubtful answer stops the build with an exception.
TEST(BoardBuilder, TopListsAndStrictlyRisingBucketsTheGameReads) {
    std::vector<BoardBuilder::Player> players;
    for (int i = 0; i < 50; ++i) {
        // Integer division gives neighbours in threes one score: 0 to 2 get 1000, 48 and 49 get
        // 17000. The ties put the strictly rising buckets to the test.
        players.push_back({"TQ" + std::to_string(i), "P" + std::to_string(i), 1000LL * (i / 3 + 1), i % 4});
    }
    // With neither score nor stars this player is left out: the totals below are 50, not 51,
    // though players with a score and no stars do count.
    players.push_back({"TQnone", "nobody", 0, 0});
    const auto board = LeaderboardData::Parse(BoardBuilder::BuildBoard(players, 10, 7));
    ASSERT_TRUE(board);
    EXPECT_EQ(board->TopPlayer, 10);
    for (const LB_BY by : {LB_BY::SCORE, LB_BY::STAR, LB_BY::KUDOS}) {
        const auto& top = board->top[static_cast<int>(by)];
        ASSERT_EQ(top.size(), 10u);
        for (std::size_t i = 1; i < top.size(); ++i) {
            EXPECT_GE(top[i - 1].V, top[i].V);
        }
        const auto& range = board->range[static_cast<int>(by)];
        ASSERT_FALSE(range.empty());
        double count = 0;
        for (std::size_t i = 0; i < range.size(); ++i) {
            count += range[i].C;
            if (i > 0) {
                EXPECT_GT(range[i].R, range[i - 1].R);
            }
        }
        EXPECT_EQ(board->Total(by), 50) << static_cast<int>(by);
        // The ten in the top list are not counted again in the buckets: 50 - 10 = 40.
        EXPECT_EQ(count, 40);
    }
    // TQ48 and TQ49 tie at 17000, and the one listed earlier comes first.
    EXPECT_EQ(board->top[0][0].ID, "TQ48");
    // Score 1 lies below the lowest 1000, so a newcomer stands behind all 50; 20000 beats 17000
    // and stands first.
    EXPECT_EQ(board->Position(LB_BY::SCORE, 1, "TQnew"), 51);
    EXPECT_EQ(board->Position(LB_BY::SCORE, 20000, "TQnew"), 1);
}

// The board's kudos row of a player and the kudos the game looks up for the same figures are one
// number, also just under a multiple of 100000 where a scaled float would round up.
TEST(BoardBuilder, AKudosRowIsTheKudosTheGameComputes) {
    const auto board = LeaderboardData::Parse(
        BoardBuilder::BuildBoard({{"TQme", "me", 5599999, 3}, {"TQother", "other", 100000, 1}}, 10, 4));
    ASSERT_TRUE(board);
    const auto& kudos = board->top[static_cast<int>(LB_BY::KUDOS)];
    ASSERT_EQ(kudos.size(), 2u);
    EXPECT_EQ(kudos[0].ID, "TQme");
    EXPECT_EQ(kudos[0].V, Kudos(5599999, 3));
    // 5599999 * 3 / 100000 is 167.99997, which must be cut to 167, not rounded to 168.
    EXPECT_EQ(kudos[0].V, 167);
    EXPECT_EQ(board->Position(LB_BY::KUDOS, Kudos(5599999, 3), "TQme"), 1);
}

TEST(BoardBuilder, PublishesTheThreeObjects) {
    MemoryTableStore tables;
    MemoryObjectStore objects;
    tables.Put(kRecordsTable, {{"PlayerId", "TQ1"},
                               {"PlayerName", "Ann"},
                               {"TotalScore", 500},
                               {"TotalStar", 3},
                               {"Week", "2026-01-05T00:00:00Z"},
                               {"WeeklyScore", 200},
                               {"WeeklyStar", 1}});
    // This time is the Friday after the Monday in the record's Week, so its weekly figures count
    // for this week, and last week's board is empty but still written.
    const auto summary = BoardBuilder::Publish(tables, objects, "b", 1767960000 /* 2026-01-09 */, 100, 20);
    EXPECT_EQ(summary.allTime, 1u);
    EXPECT_EQ(summary.thisWeek, 1u);
    EXPECT_EQ(summary.lastWeek, 0u);
    for (const char* key :
         {BoardBuilder::kAllTimeKey, BoardBuilder::kThisWeekKey, BoardBuilder::kLastWeekKey}) {
        const auto text = objects.Object("b", key);
        ASSERT_TRUE(text) << key;
        EXPECT_TRUE(LeaderboardData::Parse(*text)) << key;
    }
    const auto week = LeaderboardData::Parse(*objects.Object("b", BoardBuilder::kThisWeekKey));
    EXPECT_EQ(week->top[0].at(0).V, 200);
}

// The services' stores: a scan that is not the table's answer, or an object store that does not
// confirm the object, fails the build; no board goes out as if the table were empty.
TEST(BoardBuilder, PublishesOnlyFromAScanTheTableAnsweredToAnObjectServiceThatConfirms) {
    struct Case {
        const char* what;
        std::string scan;
        std::map<std::string, std::string> putHeaders;
        bool published;
    };
    const std::string records =
        R"({"Items":[{"PlayerId":{"S":"TQ1"},"PlayerName":{"S":"Ann"},"TotalScore":{"N":"500"},)"
        R"("TotalStar":{"N":"3"}}],"Count":1})";
    const Case cases[] = {
        {"the services' answers", records, {{"etag", "\"9f\""}}, true},
        {"a scan without items", R"({"Count":1})", {{"etag", "\"9f\""}}, false},
        {"a put without an ETag", records, {}, false},
    };
    for (const Case& c : cases) {
        std::vector<std::string> stored;
        // The responder takes the place of the network and holds references to c and stored, so it
        // is unset before this turn of the loop ends.
        HttpTransport::SetResponderForTests([&](const HttpRequest& request) {
            HttpResponse response;
            response.status = 200;
            if (request.method == "PUT") {
                response.headers = c.putHeaders;
                if (!c.putHeaders.empty()) {
                    stored.push_back(request.url);
                }
            } else {
                response.body = c.scan;
            }
            return response;
        });
        CloudEndpoints endpoints;
        endpoints.objects = endpoints.table = "http://127.0.0.1:9";
        const AwsCredentials credentials{"AKID", "secret", "", 0};
        ServiceTableStore tables(endpoints, credentials);
        ServiceObjectStore objects(endpoints, credentials);
        bool failed = false;
        try {
            const auto summary = BoardBuilder::Publish(tables, objects, "b", 1767960000, 100, 20);
            EXPECT_EQ(summary.allTime, 1u) << c.what;
        } catch (const std::runtime_error& e) {
            failed = true;
            // With a good scan the failure must name the ETag, otherwise the missing Items, so the
            // build stops for the reason the case is about.
            EXPECT_NE(std::string(e.what()).find(c.scan == records ? "ETag" : "Items"), std::string::npos)
                << c.what << ": " << e.what();
        }
        HttpTransport::SetResponderForTests(nullptr);
        EXPECT_EQ(failed, !c.published) << c.what;
        EXPECT_EQ(stored.size(), c.published ? 3u : 0u) << c.what;
    }
}

} // namespace
} // namespace km::backend
