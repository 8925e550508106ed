// The backend's functions on an in-memory table store: records bound to their identities,
// plausibility checks, the weekly roll-over at Monday 00:00 UTC, linking, restore and deletion.
#include "backend/functions.h"

#include "cloud/utc_clock.h"

#include <gtest/gtest.h>

namespace km::backend {
namespace {

std::string Rooms(int firstStars = 0) {
    std::string text = "100|" + std::to_string(firstStars) + "|";
    for (int i = 1; i < 100; ++i) {
        text += "0|0|";
    }
    return text;
}

nlohmann::json Upload(const std::string& id, long long deltaScore, long long deltaStar,
                      long long total = 100) {
    return {{"ClientVersion", "0.1.0"},
            {"PlayerId", id},
            {"FBPlayerId", ""},
            {"TWPlayerId", ""},
            {"WeeklyScore", 0},
            {"WeeklyStar", 0},
            {"DeltaScore", deltaScore},
            {"DeltaStar", deltaStar},
            {"PlayerName", "<b>Ann</b>\u0007 with a name longer than allowed"},
            {"CurrentStage", 1},
            {"TotalScore", total},
            {"StageLevelInfo", Rooms(1)},
            {"AchievementInfo", ""},
            {"TotalStar", 1}};
}

class FunctionsTest : public ::testing::Test {
protected:
    FunctionOutcome Call(const std::string& function, const std::string& identity,
                         const nlohmann::json& payload, const char* when = "2026-01-07T12:00:00Z") {
        return functions.Invoke(function, identity, payload.dump(), *UtcClock::Parse(when));
    }
    MemoryTableStore tables;
    Functions functions{tables, 5000000};
};

TEST_F(FunctionsTest, ARecordBelongsToTheIdentityThatCreatedIt) {
    const auto first = Call("updateQM7Record", "id-1", Upload("TQ1", 100, 1));
    ASSERT_FALSE(first.failed) << first.body;
    EXPECT_EQ(first.body, R"("NEWRECORD,WEEKLYSCORE:100,WEEKLYSTAR:1")");
    EXPECT_EQ(Call("updateQM7Record", "id-1", Upload("TQ1", 50, 0, 150)).body,
              R"("WEEKLYSCORE:150,WEEKLYSTAR:1")");
    const auto record = tables.Get(kRecordsTable, "TQ1");
    ASSERT_TRUE(record);
    EXPECT_EQ((*record)["PlayerName"], "Ann with a name longer th");
    EXPECT_EQ((*record)["TotalScore"], 150);

    for (const char* function :
         {"updateQM7Record", "QM7_DeletePlayerRecord_v1", "QM7_CheckThisWeekLeaderboardRecord_v3"}) {
        const auto other = Call(function, "id-2", Upload("TQ1", 10, 0));
        EXPECT_TRUE(other.failed) << function;
        EXPECT_NE(other.body.find("another player"), std::string::npos) << other.body;
    }
    EXPECT_EQ((*tables.Get(kRecordsTable, "TQ1"))["WeeklyScore"], 150);
}

TEST_F(FunctionsTest, ImplausibleUploadsAreRefused) {
    nlohmann::json badTable = Upload("TQ1", 1, 0);
    badTable["StageLevelInfo"] = Rooms(4);
    nlohmann::json badStage = Upload("TQ1", 1, 0);
    badStage["CurrentStage"] = 1001;
    nlohmann::json textNumber = Upload("TQ1", 1, 0);
    textNumber["DeltaScore"] = "1";
    for (const nlohmann::json& payload :
         {Upload("TQ1", -1, 0), Upload("TQ1", 5000001, 0), Upload("TQ1", 1, 4), Upload("bad id!", 1, 0),
          Upload("TQ1", 1, 0, -5), badTable, badStage, textNumber}) {
        EXPECT_TRUE(Call("updateQM7Record", "id-1", payload).failed) << payload.dump();
    }
    EXPECT_FALSE(tables.Get(kRecordsTable, "TQ1"));
    EXPECT_TRUE(functions.Invoke("updateQM7Record", "id-1", "not json", 0).failed);
}

TEST_F(FunctionsTest, WeeklyFiguresRollOverAtMondayMidnight) {
    ASSERT_FALSE(Call("updateQM7Record", "id-1", Upload("TQ1", 300, 2), "2026-01-04T23:59:00Z").failed);
    const nlohmann::json check = {{"ClientVersion", "0.1.0"}, {"PlayerId", "TQ1"}};
    EXPECT_EQ(Call("QM7_CheckThisWeekLeaderboardRecord_v3", "id-1", check, "2026-01-04T23:59:59Z").body,
              R"("WEEKLYSCORE:300,WEEKLYSTAR:2")");
    EXPECT_EQ(Call("QM7_CheckThisWeekLeaderboardRecord_v3", "id-1", check, "2026-01-05T00:00:00Z").body,
              R"("WEEKLYSCORE:0,WEEKLYSTAR:0")");
    EXPECT_EQ(Call("QM7_CheckLastWeekLeaderboardRecord_v3", "id-1", check, "2026-01-05T00:00:00Z").body,
              R"("LASTWEEKSCORE:300,LASTWEEKSTAR:2")");
    EXPECT_EQ(Call("updateQM7Record", "id-1", Upload("TQ1", 40, 1), "2026-01-05T08:00:00Z").body,
              R"("NEWRECORD,WEEKLYSCORE:40,WEEKLYSTAR:1")");
    EXPECT_EQ(Call("QM7_CheckLastWeekLeaderboardRecord_v3", "id-1", check, "2026-01-06T00:00:00Z").body,
              R"("LASTWEEKSCORE:300,LASTWEEKSTAR:2")");
    // Two weeks on, both are gone.
    EXPECT_EQ(Call("QM7_CheckLastWeekLeaderboardRecord_v3", "id-1", check, "2026-01-19T00:00:00Z").body,
              R"("LASTWEEKSCORE:0,LASTWEEKSTAR:0")");
}

TEST_F(FunctionsTest, SignInLinksTheRecordForASecondDeviceThatCanThenRestoreAndDelete) {
    ASSERT_FALSE(Call("updateQM7Record", "phone", Upload("TQ1", 100, 1, 900)).failed);
    nlohmann::json login = Upload("TQ1", 0, 0, 900);
    login["APPlayerId"] = "";
    login["GOPlayerId"] = "g-42";
    login["LoginType"] = 4;
    ASSERT_FALSE(Call("QM7_SocialMediaLogin_v2", "phone", login).failed);

    // A second device: a new player id, the same sign-in.
    nlohmann::json fresh = Upload("TQ2", 0, 0, 0);
    fresh["GOPlayerId"] = "g-42";
    fresh["APPlayerId"] = "";
    fresh["LoginType"] = 4;
    EXPECT_TRUE(Call("QM7_RestoreFromServer_v2", "laptop", fresh).failed); // not linked on this device yet
    const auto linked = Call("QM7_SocialMediaLogin_v2", "laptop", fresh);
    ASSERT_FALSE(linked.failed) << linked.body;
    const auto item = nlohmann::json::parse(linked.body)["Item"];
    EXPECT_EQ(item["PlayerId"], "TQ1");
    EXPECT_EQ(item["TotalScore"], 900);
    EXPECT_FALSE(item.contains("Identities"));
    EXPECT_FALSE(Call("QM7_RestoreFromServer_v2", "laptop", fresh).failed);
    EXPECT_FALSE(Call("updateQM7Record", "laptop", Upload("TQ1", 5, 0, 905)).failed);

    const nlohmann::json remove = {{"ClientVersion", "0.1.0"}, {"PlayerId", "TQ1"}, {"FBPlayerId", ""},
                                   {"TWPlayerId", ""},         {"GOPlayerId", ""},  {"APPlayerId", ""}};
    EXPECT_TRUE(Call("QM7_DeletePlayerRecord_v1", "stranger", remove).failed);
    EXPECT_EQ(Call("QM7_DeletePlayerRecord_v1", "laptop", remove).body, R"("DELETED:1")");
    EXPECT_FALSE(tables.Get(kRecordsTable, "TQ1"));
    EXPECT_FALSE(tables.Get(kLinksTable, "GO:g-42"));
}

TEST_F(FunctionsTest, ParametersComeFromTheirTable) {
    EXPECT_EQ(Call("QM7_GetParams", "id-1", {{"ClientVersion", "0.1.0"}}).body, "{}");
    tables.Put(kParamsTable, {{"GLOBAL_OBJECT_ID", "g"}, {"LB_REFRESH_MIN_WEEKLY", 5}});
    EXPECT_EQ(Call("QM7_GetParams", "id-1", {{"ClientVersion", "0.1.0"}}).body,
              R"({"Item":{"GLOBAL_OBJECT_ID":"g","LB_REFRESH_MIN_WEEKLY":5}})");
}

} // namespace
} // namespace km::backend
