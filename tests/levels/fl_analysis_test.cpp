// The difficulty analysis: triangles from the samples, the shoulders, the centre of gravity, the
// sample table read and written, and the faults it must not have (a bad sample aborting the
// load, NaN from a difficulty without samples, a lookup fooled by a hash collision).
#include "levels/tools/fl_data_mgr.h"
#include "levels/tools/fl_engine.h"
#include "levels/tools/fl_fuzzifier.h"
#include "levels/tools/fl_inference.h"

#include "engine/core/resources.h"
#include "levels/game_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <unistd.h>

namespace km {
namespace {

using D = FL_DIFFICULTIES;

// Samples: VeryEasy 2,4,6 (avg 4), Easy 6,10 (avg 8), Neutral none, Hard 10,20 (avg 15),
// VeryHard 20,30,40 (avg 30).
FL_membership Sampled() {
    FL_membership m;
    m.name("CatA");
    for (float v : {2.0f, 4.0f, 6.0f}) {
        m.addValue(D::VERYEASY, v);
    }
    for (float v : {6.0f, 10.0f}) {
        m.addValue(D::EASY, v);
    }
    for (float v : {10.0f, 20.0f}) {
        m.addValue(D::HARD, v);
    }
    for (float v : {20.0f, 30.0f, 40.0f}) {
        m.addValue(D::VERYHARD, v);
    }
    // Must follow the last addValue: the averages and the shoulders are worked out from the
    // samples gathered so far.
    m.finalizeDatabase();
    return m;
}

TEST(FLMembership, TrianglesAndShouldersFromTheSamples) {
    const FL_membership m = Sampled();
    // The shoulders are the sampled difficulties with the lowest and highest averages, here 4 and
    // 30. Beyond its average a shoulder stays at 1 instead of falling back to 0.
    EXPECT_EQ(m.leftShoulder, D::VERYEASY);
    EXPECT_EQ(m.rightShoulder, D::VERYHARD);
    EXPECT_FLOAT_EQ(m.Avg(D::EASY), 8.0f);
    struct Case {
        D diff;
        int count;
        float degree;
    };
    // Each triangle rises from the smallest sample to the average and falls to the largest. Easy
    // spans 6, 8, 10, so count 7 gives (7 - 6) / (8 - 6) = 0.5; Hard spans 10, 15, 20, so 12 gives
    // 2 / 5 = 0.4. VeryEasy at 0 and VeryHard at 99 lie on the flat side of a shoulder and give 1.
    // Neutral has no samples and gives 0.
    const Case cases[] = {
        {D::VERYEASY, 0, 1.0f}, {D::VERYEASY, 4, 1.0f}, {D::VERYEASY, 5, 0.5f},  {D::VERYEASY, 6, 0.0f},
        {D::EASY, 6, 0.0f},     {D::EASY, 7, 0.5f},     {D::EASY, 8, 1.0f},      {D::EASY, 9, 0.5f},
        {D::EASY, 10, 0.0f},    {D::HARD, 12, 0.4f},    {D::VERYHARD, 25, 0.5f}, {D::VERYHARD, 99, 1.0f},
        {D::NEUTRAL, 8, 0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(m.Evaluate(c.diff, c.count), c.degree)
            << "difficulty " << static_cast<int>(c.diff) << " count " << c.count;
    }
}

TEST(FLMembership, ADifficultyWithoutSamplesMakesNoNaN) {
    // VeryEasy empty: the lowest average of the others (Easy) becomes the left shoulder.
    FL_membership m;
    m.name("CatC");
    m.addValue(D::EASY, 3.0f);
    m.addValue(D::HARD, 9.0f);
    m.finalizeDatabase();
    // An average over no samples would be 0/0, and a NaN would spoil the search for the minimum.
    // The empty difficulties must be left out of it, so the minimum is Easy's 3 and not VeryEasy's
    // placeholder 0.
    EXPECT_FALSE(std::isnan(m.tmpAverageMinValue));
    EXPECT_FLOAT_EQ(m.tmpAverageMinValue, 3.0f);
    EXPECT_EQ(m.leftShoulder, D::EASY);
    EXPECT_EQ(m.rightShoulder, D::HARD);
    EXPECT_FLOAT_EQ(m.Avg(D::VERYEASY), 0.0f);
    // Count 0 equals the placeholder average of the empty VeryEasy, yet it must not count as a
    // full match.
    EXPECT_FLOAT_EQ(m.Evaluate(D::VERYEASY, 0), 0.0f);
    // Count 1 lies below Easy's only sample, 3, and still gives 1 because Easy is now the left
    // shoulder.
    EXPECT_FLOAT_EQ(m.Evaluate(D::EASY, 1), 1.0f);

    FL_membership nothing;
    nothing.finalizeDatabase();
    EXPECT_FLOAT_EQ(nothing.CenterOfGravity(), 0.5f) << "nothing fired: neutral, not 0/0";
}

// The values of a difficulty are joined by root sum square, and that strength weights a fixed
// point: 1/6 for VeryEasy, 4/6 for Hard, 5/6 for VeryHard. With one difficulty present the
// strength cancels out, so 0.5 or the root of 2 leaves the point itself. No finalizeDatabase call
// is needed for this.
TEST(FLMembership, CentreOfGravityRunsFromOneSixthToFiveSixths) {
    FL_membership veryEasy;
    veryEasy.addValue(D::VERYEASY, 0.5f);
    EXPECT_FLOAT_EQ(veryEasy.CenterOfGravity(), 1.0f / 6.0f);
    FL_membership veryHard;
    veryHard.addValue(D::VERYHARD, 1.0f);
    veryHard.addValue(D::VERYHARD, 1.0f);
    EXPECT_FLOAT_EQ(veryHard.CenterOfGravity(), 5.0f / 6.0f);
    FL_membership both;
    both.addValue(D::VERYEASY, 3.0f);
    both.addValue(D::HARD, 4.0f); // RSS 3 and 4
    // (3 * 1/6 + 4 * 4/6) / (3 + 4) is about 0.452, between the two points and nearer to Hard.
    EXPECT_FLOAT_EQ(both.CenterOfGravity(), static_cast<float>((3.0 / 6 + 4.0 * 4 / 6)) / 7.0f);
    EXPECT_FLOAT_EQ(FL_membership::RSSValue({3.0f, 4.0f}), 5.0f);
    EXPECT_FLOAT_EQ(FL_membership::MaxValue({}), 0.0f);
}

TEST(FLFuzzifier, LoadsPastBadSamplesShortRowsAndUnknownNames) {
    const std::string table = "CatA,VeryEasy,2,4,6\n"
                              "CatA,Easy\n"               // no samples: skipped
                              "CatA,Easy,6,x7,10\r\n"     // a bad sample is skipped, not fatal
                              "CatB,Whatever,5,7\n"       // unknown name counts as Easy
                              "CatA,VeryHard,20,30,40\n"; // CatA again: the same membership
    std::vector<FL_membership> list;
    std::vector<std::string> problems;
    FL_fuzzifier::Process(table, list, &problems, "table.csv");
    // Five rows but two names: rows with the same name are gathered into one membership, in order
    // of first appearance.
    ASSERT_EQ(list.size(), 2u);
    const FL_membership& a = list[0];
    EXPECT_EQ(a.GetName(), "CatA");
    // The 10 after the bad field survives, and the carriage return at the end of its row does not
    // spoil it.
    EXPECT_EQ(a.ConvertToString(D::EASY), "6,10");
    EXPECT_EQ(a.ConvertToString(D::VERYHARD), "20,30,40");
    EXPECT_EQ(a.rightShoulder, D::VERYHARD);
    EXPECT_EQ(list[1].ConvertToString(D::EASY), "5,7");
    // Only the bad sample is reported; the row without samples and the unknown difficulty name
    // pass silently.
    ASSERT_EQ(problems.size(), 1u);
    // Rows and fields count from 1, with the name as field 1, so x7 in CatA,Easy,6,x7,10 is field
    // 4.
    EXPECT_EQ(problems[0], "table.csv:3: field 4 \"x7\" is not a whole number; skipped");
}

TEST(FLInference, LookupsCompareTheNameNotOnlyItsHash) {
    // Two names with the same hash.
    ASSERT_EQ(FL_membership::NameHash("Cat32148"), FL_membership::NameHash("Cat420026"));
    // Only one of the colliding names is in the list, so a lookup that trusted the hash would
    // return its entry for the other name.
    std::vector<FL_membership> list(1);
    list[0].name("Cat32148");
    EXPECT_EQ(FindFLMembership(list, "Cat420026"), nullptr);
    EXPECT_EQ(FindFLMembership(list, "Cat32148"), &list[0]);

    FLDataMgr collector;
    FL_membership& first = collector.FindMembership("Cat32148");
    first.addValue(D::EASY, 1.0f);
    // FindMembership adds an entry when the name is absent. If it matched by hash alone, this
    // sample would land in the Hard list of Cat32148, which the last check expects to be empty.
    collector.FindMembership("Cat420026").addValue(D::HARD, 2.0f);
    ASSERT_EQ(collector.memberships.size(), 2u);
    EXPECT_EQ(collector.memberships[0].ConvertToString(D::HARD), "");
}

TEST(FLInference, CatBEntersInvertedAndUnknownKeysAreIgnored) {
    std::vector<FL_membership> list;
    FL_fuzzifier::Process("CatA,VeryEasy,2,4,6\nCatA,VeryHard,20,30,40\nCatB,VeryEasy,2,4,6\n"
                          "CatB,VeryHard,20,30,40\n",
                          list);
    // One object serves all three runs. The single-value lists expected below also show that
    // Process starts from an empty result: the VeryHard 1 from the CatA run must not remain.
    FL_inference inference;
    // CatA 30: VeryHard 1 -> 5/6.
    EXPECT_FLOAT_EQ(inference.Process(list, {{"CatA", 30}, {"Nope", 3}}), 5.0f / 6.0f);
    // CatB 30: VeryHard degree 1 adds 0, VeryEasy degree 0 adds nothing: nothing weighs.
    inference.Process(list, {{"CatB", 30}});
    // An inverted category adds 1 minus its degree, so degree 1 leaves a stored 0, while degree 0
    // stores nothing at all. This case proves the inversion; at degree 0.5 both readings give 0.5.
    EXPECT_EQ(inference.resultMember.Values(D::VERYHARD), std::vector<float>{0.0f});
    EXPECT_TRUE(inference.resultMember.Values(D::VERYEASY).empty());
    // CatB 25: VeryHard 0.5 -> adds 0.5.
    inference.Process(list, {{"CatB", 25}});
    EXPECT_EQ(inference.resultMember.Values(D::VERYHARD), std::vector<float>{0.5f});
}

TEST(FLDataMgr, RatedLayoutsBecomeATableTheEngineReadsBack) {
    // The process id keeps test runs at the same time from sharing a folder.
    const std::string dir =
        (std::filesystem::temp_directory_path() / ("km_fl_" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(dir);
    FLDataMgr collector;
    const GameLayout plain(nullptr); // the full default board
    // Ratings 1 to 5 stand for VeryEasy to VeryHard. The ratings 0 and 6 used below lie outside
    // that range and must leave no sample in the table.
    collector.AppendLayout(plain, 1);
    collector.AppendLayout(plain, 5);
    collector.AppendLayout(plain, 0); // no difficulty: memberships, no samples
    collector.AppendLayout(plain, 6);
    const std::string text = collector.FLDataText();
    // Only "Cat" names are written, five lines each.
    EXPECT_EQ(text.find("Coin"), std::string::npos);
    EXPECT_NE(collector.memberships.size(), 9u) << "kind counts are collected too";
    std::string counted;
    // Takes the first category with a positive count, since a count of 0 would leave no sample to
    // look for.
    for (const auto& [key, count] : plain.categoryDict) {
        if (key.rfind("Cat", 0) == 0 && count > 0 && counted.empty()) {
            counted = key;
        }
    }
    ASSERT_FALSE(counted.empty());
    const std::string n = std::to_string(plain.categoryDict.at(counted));
    // A difficulty without samples still gets its line, with no trailing comma. For CatA with
    // count 4 the block starts CatA,VeryEasy,4 then CatA,Easy and ends with CatA,VeryHard,4.
    EXPECT_NE(text.find(counted + ",VeryEasy," + n + "\n" + counted + ",Easy\n" + counted + ",Neutral\n" +
                        counted + ",Hard\n" + counted + ",VeryHard," + n + "\n"),
              std::string::npos)
        << text;
    ASSERT_EQ(plain.categoryDict.at("CatX"), 0);
    EXPECT_NE(text.find("CatX,VeryEasy\n"), std::string::npos) << "a count of 0 is never a sample";

    const std::filesystem::path file = std::filesystem::path(dir) / FLDataMgr::kFileName;
    // An existing file makes the write below a replacement; afterwards no temporary file may be
    // left beside it.
    std::ofstream(file) << "old table\n";
    std::string error;
    ASSERT_TRUE(collector.OutputFLData(file, &error)) << error;
    EXPECT_EQ(ReadFileText(file).value_or(""), text);
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
    }
    // A folder where the table should go: nothing can replace it.
    std::filesystem::create_directories(std::filesystem::path(dir) / "x.csv" / "inside");
    EXPECT_FALSE(collector.OutputFLData(std::filesystem::path(dir) / "x.csv", &error));
    EXPECT_NE(error.find("x.csv"), std::string::npos) << error;

    // Closes the loop: the written text must load without a complaint and rate the very layout it
    // came from.
    FLEngine engine;
    engine.InitializeFromText(text, file.string());
    EXPECT_TRUE(engine.problems.empty());
    std::map<std::string, int> counts = plain.categoryDict;
    engine.CrispInput(counts);
    engine.Inference();
    const float score = engine.Defuzzifly();
    // VeryEasy and VeryHard each hold one identical sample, so smallest, average and largest
    // coincide and the triangles have no width. A division by that width could give NaN, which
    // would fail both comparisons.
    EXPECT_GE(score, 1.0f / 6.0f);
    EXPECT_LE(score, 5.0f / 6.0f);
    std::filesystem::remove_all(dir);
}

TEST(FLDataMgr, AppendDataFindsTheShippedRoom) {
    FLDataMgr collector;
    // The room index counts from 0 and rating 3 is Neutral, so this adds the first room of stage
    // 1.
    EXPECT_TRUE(collector.AppendData(1, 0, 3));
    ASSERT_NE(FindFLMembership(collector.memberships, "CatA"), nullptr);
    const std::string text = collector.FLDataText();
    // The comma after Neutral appears only when a sample follows, and the leading line break ties
    // the match to the start of a row.
    EXPECT_NE(text.find("\nCatA,Neutral,"), std::string::npos) << text;
    EXPECT_FALSE(collector.AppendData(1, 500, 3)) << "stage 1 has no room 501";
}

TEST(FLEngine, TheShippedTableLoadsWithoutProblems) {
    FLEngine engine;
    // Stops here on failure, since the checks below mean nothing for a table that never loaded.
    ASSERT_TRUE(engine.Initialize()) << engine.error;
    EXPECT_TRUE(engine.problems.empty());
    EXPECT_NE(FindFLMembership(engine.memberships, "CatA"), nullptr);
}

} // namespace
} // namespace km
