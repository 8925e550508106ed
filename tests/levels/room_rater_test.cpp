// Rating rooms by simulated play: the player model plays a real room from a seed, the same seed
// plays the same, and plays become a rating by the rules the CSV documents.
#include "levels/tools/rank_correlation.h"
#include "levels/tools/room_rater.h"

#include <gtest/gtest.h>

#include <cmath>

namespace km {
namespace {

RoomPlay Won(int moves) {
    RoomPlay p;
    p.won = true;
    p.ended = true;
    p.moves = moves;
    return p;
}

RoomPlay GivenUp(int moves) {
    RoomPlay p;
    p.ended = true;
    p.moves = moves;
    return p;
}

TEST(RoomRater, ThePlayerModelWinsARealRoomTheSameWayFromTheSameSeed) {
    const RoomPlay a = PlayerModelRoom::Play(1, 0, 42, 0);
    ASSERT_TRUE(a.setupError.empty()) << a.setupError;
    EXPECT_TRUE(a.won);
    EXPECT_GT(a.moves, 0);
    const RoomPlay b = PlayerModelRoom::Play(1, 0, 42, 0);
    EXPECT_EQ(a.moves, b.moves);
    EXPECT_EQ(a.frames, b.frames);
    // Given up at its move limit.
    const RoomPlay limited = PlayerModelRoom::Play(1, 0, 42, 3);
    EXPECT_FALSE(limited.won);
    EXPECT_TRUE(limited.ended);
    EXPECT_EQ(limited.moves, 3);
    EXPECT_FALSE(PlayerModelRoom::Play(1, 500, 42, 0).setupError.empty()) << "a room the stage lacks";
}

TEST(RoomRater, ThePlayerModelBeatsTheDebugBotOnAverage) {
    // Over a few rooms, the model that aims at back tiles, the key and bombs needs fewer moves.
    long model = 0;
    long bot = 0;
    for (int room = 0; room < 4; ++room) {
        model += RoomRater::PlayOnce(RATING_BOT::PLAYER_MODEL, 1, room, 7, 0).moves;
        bot += RoomRater::PlayOnce(RATING_BOT::AUTOPLAY, 1, room, 7, 0).moves;
    }
    EXPECT_LT(model, bot);
}

TEST(RoomRater, PlaysBecomeARating) {
    const int limit = 150;
    // Median and 90th percentile over the won plays; efforts per bot with a given-up play at the limit.
    const RoomRating r = RoomRater::Summarize(3, 4, {Won(100), GivenUp(150), GivenUp(150)},
                                              {Won(40), Won(50), Won(60), Won(70)}, limit);
    EXPECT_EQ(r.stage, 3);
    EXPECT_EQ(r.room, 5);
    EXPECT_EQ(r.plays, 7);
    EXPECT_EQ(r.medianMoves, 60);
    EXPECT_EQ(r.p90Moves, 100);
    EXPECT_NEAR(r.abandonShare, 2.0 / 7.0, 1e-9);
    EXPECT_EQ(r.autoPlayEffort, 150);
    EXPECT_EQ(r.playerModelEffort, 50);
    EXPECT_EQ(r.rating,
              RoomRater::RatingOf(static_cast<int>(std::lround(0.75 * 50 + 0.25 * 150)), 2.0 / 7.0));

    struct Case {
        int effort;
        double abandon;
        int rating;
    };
    const Case cases[] = {{10, 0.0, 1},  {80, 0.0, 1},  {81, 0.0, 2},  {92, 0.0, 2},   {104, 0.0, 3},
                          {118, 0.0, 4}, {119, 0.0, 5}, {10, 0.65, 4}, {110, 0.65, 4}, {10, 0.8, 5}};
    for (const Case& c : cases) {
        EXPECT_EQ(RoomRater::RatingOf(c.effort, c.abandon), c.rating) << c.effort << " " << c.abandon;
    }
}

TEST(RoomRater, CsvRowsReadBack) {
    RoomRating r;
    r.stage = 12;
    r.room = 7;
    r.plays = 20;
    r.medianMoves = 61;
    r.p90Moves = 99;
    r.abandonShare = 0.25;
    r.rating = 3;
    r.autoPlayEffort = 140;
    r.playerModelEffort = 70;
    const std::string row = RoomRater::CsvRow(r);
    EXPECT_EQ(row, "12,7,20,61,99,0.250,3,140,70");
    const auto back = RoomRater::ParseCsvRow(row);
    ASSERT_TRUE(back);
    EXPECT_EQ(RoomRater::CsvRow(*back), row);
    for (const char* bad :
         {"", "stage,room,plays", "12,7,20,61,99,0.250,9", "12,7,20,61,99,0.250,3,1,2,junk"}) {
        EXPECT_FALSE(RoomRater::ParseCsvRow(bad)) << bad;
    }
}

TEST(RankCorrelation, SpearmanOnRanksWithTies) {
    EXPECT_DOUBLE_EQ(*SpearmanRankCorrelation({1, 2, 3, 4}, {10, 20, 30, 40}), 1.0);
    EXPECT_DOUBLE_EQ(*SpearmanRankCorrelation({1, 2, 3, 4}, {9, 4, 1, 0}), -1.0);
    EXPECT_EQ(AverageRanks({5, 1, 5, 3}), (std::vector<double>{3.5, 1, 3.5, 2}));
    EXPECT_NEAR(*SpearmanRankCorrelation({1, 2, 3, 4, 5}, {2, 1, 4, 3, 5}), 0.8, 1e-12);
    EXPECT_FALSE(SpearmanRankCorrelation({1}, {1}));
    EXPECT_FALSE(SpearmanRankCorrelation({1, 2, 3}, {4, 4, 4})) << "no spread";
}

} // namespace
} // namespace km
