// The function payloads field by field, the weekly figures of an answer, and the check of a
// restored record.
#include "online/cloud_payloads.h"

#include "progress/stage_room_table.h"

#include <gtest/gtest.h>

namespace km {
namespace {

// Both scores are above 4294967295, so a writer that narrowed them to 32 bits would print other
// numbers. The quotes in the name force escaping, and every id has its own text, so two swapped id
// fields show up in the comparison.
PayloadProfile Profile() {
    PayloadProfile p;
    p.PlayerId = "TQ1";
    p.FBPlayerId = "fb";
    p.TWPlayerId = "tw";
    p.APPlayerId = "ap";
    p.GOPlayerId = "go";
    p.WeeklyScore = 5000000000LL;
    p.WeeklyStar = 4;
    p.PlayerName = "Ann \"A\"";
    p.CurrentStage = 2;
    p.TotalScore = 6000000000LL;
    p.StageLevelInfo = "0|";
    p.AchievementInfo = "ach";
    p.TotalStar = 9;
    return p;
}

TEST(CloudPayloads, FieldsInTheFunctionsOrder) {
    const PayloadProfile p = Profile();
    // The whole string is compared, so field order, spacing and escaping all count. The last two
    // arguments become DeltaScore and DeltaStar, which are not part of the profile.
    EXPECT_EQ(
        CloudPayloads::UpdateRecord("1.2", p, 300, 2),
        R"({"ClientVersion":"1.2","PlayerId":"TQ1","FBPlayerId":"fb","TWPlayerId":"tw","WeeklyScore":5000000000,)"
        R"("WeeklyStar":4,"DeltaScore":300,"DeltaStar":2,"PlayerName":"Ann \"A\"","CurrentStage":2,)"
        R"("TotalScore":6000000000,"StageLevelInfo":"0|","AchievementInfo":"ach","TotalStar":9})");
    // No delta fields here. The AP and GO ids come after the totals, and the third argument ends
    // the payload as LoginType.
    EXPECT_EQ(
        CloudPayloads::SocialMediaLogin("1.2", p, 4),
        R"({"ClientVersion":"1.2","PlayerId":"TQ1","FBPlayerId":"fb","TWPlayerId":"tw","WeeklyScore":5000000000,)"
        R"("WeeklyStar":4,"PlayerName":"Ann \"A\"","CurrentStage":2,"TotalScore":6000000000,"StageLevelInfo":"0|",)"
        R"("AchievementInfo":"ach","TotalStar":9,"APPlayerId":"ap","GOPlayerId":"go","LoginType":4})");
    // The same profile with the AP and GO ids straight after the TW one, and with neither deltas
    // nor LoginType.
    EXPECT_EQ(
        CloudPayloads::RestoreFromServer("1.2", p),
        R"({"ClientVersion":"1.2","PlayerId":"TQ1","FBPlayerId":"fb","TWPlayerId":"tw","APPlayerId":"ap",)"
        R"("GOPlayerId":"go","WeeklyScore":5000000000,"WeeklyStar":4,"PlayerName":"Ann \"A\"","CurrentStage":2,)"
        R"("TotalScore":6000000000,"StageLevelInfo":"0|","AchievementInfo":"ach","TotalStar":9})");
    // The ids are passed one by one, go before ap, and the payload keeps that order. Distinct
    // texts catch a mix-up that the compiler would accept.
    EXPECT_EQ(
        CloudPayloads::Unlink("1.2", "TQ1", "fb", "tw", "go", "ap"),
        R"({"ClientVersion":"1.2","PlayerId":"TQ1","FBPlayerId":"fb","TWPlayerId":"tw","GOPlayerId":"go","APPlayerId":"ap"})");
    EXPECT_EQ(CloudPayloads::CheckWeek("1.2", "TQ1"), R"({"ClientVersion":"1.2","PlayerId":"TQ1"})");
    EXPECT_EQ(CloudPayloads::GetParams("1.2"), R"({"ClientVersion":"1.2"})");
}

TEST(CloudPayloads, WeeklyFigures) {
    struct Case {
        const char* answer;
        const char* key;
        std::optional<long long> value;
    };
    // Each answer keeps its surrounding double quotes, as a JSON string would have them. A missing
    // key, a key without a number, letters and a negative number all give nullopt, which a caller
    // can tell apart from a real 0.
    const Case cases[] = {
        {R"("WEEKLYSCORE:123,WEEKLYSTAR:4")", "WEEKLYSCORE", 123},
        {R"("WEEKLYSCORE:123,WEEKLYSTAR:4")", "WEEKLYSTAR", 4},
        {R"("NEWRECORD,WEEKLYSCORE:9000000000,WEEKLYSTAR:1")", "WEEKLYSCORE", 9000000000LL},
        {R"("LASTWEEKSCORE:7,LASTWEEKSTAR:2")", "LASTWEEKSCORE", 7},
        {R"("WEEKLYSCORE:abc")", "WEEKLYSCORE", std::nullopt}, // keeps the current figure
        {R"("WEEKLYSCORE:-5")", "WEEKLYSCORE", std::nullopt},
        {R"("WEEKLYSCORE")", "WEEKLYSCORE", std::nullopt},
        {R"("LASTWEEKSCORE:7")", "WEEKLYSCORE", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WeeklyFigure(c.answer, c.key), c.value) << c.answer << " " << c.key;
    }
}

TEST(CloudPayloads, RestoredRecordIsCheckedWhole) {
    const std::string rooms = StageRoomTable::Empty();
    // Id and table are pasted in without escaping, so they must not hold quotes or backslashes.
    auto answer = [&](const std::string& id, const std::string& table, long long score,
                      const std::string& extra = "") {
        return R"({"Item":{"PlayerId":")" + id + R"(","PlayerName":"Ann","CurrentStage":3,"TotalScore":)" +
               std::to_string(score) + R"(,"TotalStar":5,"StageLevelInfo":")" + table +
               R"(","AchievementInfo":""} )" + extra + "}";
    };
    std::string error;
    // The accepted id mixes letters, digits, an underscore and a hyphen, and the score needs more
    // than 32 bits.
    const auto good = RestoreRecord(answer("TQ_9-x", rooms, 8000000000LL), &error);
    ASSERT_TRUE(good) << error;
    EXPECT_EQ(good->TotalScore, 8000000000LL);
    EXPECT_EQ(good->CurrentStage, 3);

    std::string starsFour = rooms;
    // Only one character differs from the accepted table, so the refusal has to come from that
    // value.
    starsFour[2] = '4'; // the first room's stars
    // The first six answers are complete records with one unfit part: the id, the table or the
    // score. The last three lack the item, the JSON or the remaining fields.
    for (const std::string& bad :
         {answer("", rooms, 1), answer("has space", rooms, 1), answer(std::string(65, 'a'), rooms, 1),
          answer("TQ1", "0|0|", 1), answer("TQ1", starsFour, 1), answer("TQ1", rooms, -1), std::string("{}"),
          std::string("not json"), std::string(R"({"Item":{"PlayerId":"TQ1"}})")}) {
        EXPECT_FALSE(RestoreRecord(bad)) << bad;
    }
}

} // namespace
} // namespace km
