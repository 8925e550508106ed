// Server parameters: defaults, a partial update kept across launches, clamps and plain text.
#include "online/qm7_params.h"

#include "../progress/progress_fixture.h"

#include <gtest/gtest.h>

namespace km {
namespace {

using QM7ParamsTest = test::ProgressFixture;

TEST_F(QM7ParamsTest, DefaultsThenAPartialUpdateThatTheNextLaunchKeeps) {
    QM7_Params* params = QM7_Params::Instance();
    EXPECT_EQ(params->LB_REFRESH_MIN_ALLTIME, 240);
    EXPECT_EQ(params->LB_REFRESH_MIN_WEEKLY, 15);
    EXPECT_EQ(params->GetRankRewardListNum(), "(+5)\n(+4)\n(+3)\n(+2)\n(+1)\n(+0)\n(-1)\n(-2)\n");
    EXPECT_EQ(params->GetRankRewardListDesc(),
              "Top 3\nTop 10\nTop 50\nTop 200\nTop 500\nTop 1000\nTop 2000\n2000+\n");

    // Reward and description numbers start at 1, so RK_3_REWARD lands in RK_REWARD[2]. The
    // description "Reserved" takes row 2 out of both lists, which is why (+4) and "Top 10" are
    // gone below and (+7) follows (+5) directly. Fields absent from the answer keep their
    // defaults.
    params->UpdateFromServer(R"({"Item":{"GLOBAL_OBJECT_ID":"g1","RK_3_REWARD":7,"RK_2_DESC":"Reserved"}})");
    Restart();
    // The instance is asked for again after the restart, as the old pointer need not outlive it.
    params = QM7_Params::Instance();
    EXPECT_EQ(params->QM7P_GLOBAL_OBJECT_ID, "g1");
    EXPECT_EQ(params->LB_REFRESH_MIN_ALLTIME, 240);
    EXPECT_EQ(params->RK_REWARD[2], 7);
    EXPECT_EQ(params->GetRankRewardListNum(), "(+5)\n(+7)\n(+2)\n(+1)\n(+0)\n(-1)\n(-2)\n");
    EXPECT_EQ(params->GetRankRewardListDesc(),
              "Top 3\nTop 50\nTop 200\nTop 500\nTop 1000\nTop 2000\n2000+\n");
}

TEST_F(QM7ParamsTest, ServerValuesAreClampedAndMadePlain) {
    QM7_Params* params = QM7_Params::Instance();
    params->UpdateFromServer(
        R"({"Item":{"GLOBAL_OBJECT_ID":"g","LB_REFRESH_MIN_ALLTIME":0,"LB_REFRESH_MIN_WEEKLY":999999,
        "RK_1_DESC":"<b>Top|3</b>"}})");
    // 0 is raised to 1 and 999999 lowered to 1440. The description loses its bar as well as its
    // tags.
    EXPECT_EQ(params->LB_REFRESH_MIN_ALLTIME, 1);
    EXPECT_EQ(params->LB_REFRESH_MIN_WEEKLY, 1440);
    EXPECT_EQ(params->RK_DESC[0], "Top3");
    Restart();
    EXPECT_EQ(QM7_Params::Instance()->RK_DESC[0], "Top3");
    EXPECT_EQ(QM7_Params::Instance()->LB_REFRESH_MIN_WEEKLY, 1440);
}

TEST_F(QM7ParamsTest, AnAnswerWithoutItemChangesNothing) {
    QM7_Params* params = QM7_Params::Instance();
    // Three ways to have no usable item: no such key, no JSON at all, and a number in its place.
    // The defaults must survive all of them, also across the restart.
    for (const char* answer : {"{}", "garbage", R"({"Item":3})"}) {
        params->UpdateFromServer(answer);
    }
    Restart();
    EXPECT_TRUE(QM7_Params::Instance()->QM7P_GLOBAL_OBJECT_ID.empty());
    EXPECT_EQ(QM7_Params::Instance()->RK_REWARD[0], 5);
}

} // namespace
} // namespace km
