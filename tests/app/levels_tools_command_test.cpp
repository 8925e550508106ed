// The designer's commands on real stages: rate (the same file whatever --jobs), difficulty
// (scores beside ratings, null where none), curve (a PNG), job, and their errors naming the
// flag or file at fault.
#include "app/command_line.h"

#include "engine/core/resources.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace km {
namespace {

// Runs the levels subcommands inside the test process through RunCommandLine and gathers exit
// code, stdout and stderr into one value, which the tests check along with the files written. The
// fixture gives each test a temporary folder that its runs share, so a later run can be compared
// with an earlier one. The exit codes expected here are 0 for success, 2 for a wrong command line
// and 1 for a file that cannot be used.
struct Ran {
    int code;
    std::string out;
    std::string err;
};

// GoogleTest allows one capture per stream at a time, so calls cannot be nested, nor made while
// the caller is capturing either stream.
Ran RunLevels(const std::vector<std::string>& args) {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const int code = RunCommandLine(args);
    // Collecting the text also ends both captures, which leaves the streams free for the next
    // call.
    Ran ran{code, ::testing::internal::GetCapturedStdout(), ::testing::internal::GetCapturedStderr()};
    return ran;
}

class LevelsToolsCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / ("km_levels_tools_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string In(const std::string& name) const { return (dir / name).string(); }
    std::filesystem::path dir;
};

TEST_F(LevelsToolsCommandTest, RateWritesTheSameRatingsAndTableWhateverTheJobs) {
    const Ran one = RunLevels({"levels", "rate", "--stages", "1", "--plays", "1", "--jobs", "1", "--out",
                               In("a.csv"), "--table", In("a_table.csv")});
    ASSERT_EQ(one.code, 0) << one.err;
    // Apart from the file names, only --jobs differs from the first run. A difference in the
    // results would mean that they depend on how the rooms are shared out or on the order in which
    // they finish.
    const Ran three = RunLevels({"levels", "rate", "--stages", "1", "--plays", "1", "--jobs", "3", "--out",
                                 In("b.csv"), "--table", In("b_table.csv")});
    ASSERT_EQ(three.code, 0) << three.err;
    const std::string csv = ReadFileText(In("a.csv")).value_or("");
    EXPECT_EQ(csv, ReadFileText(In("b.csv")).value_or(""));
    // The two fallbacks differ, so two unreadable tables do not compare equal. For the ratings
    // files the header check below covers the same case.
    EXPECT_EQ(ReadFileText(In("a_table.csv")).value_or("?"), ReadFileText(In("b_table.csv")).value_or(""));
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the file begins with the header.
    EXPECT_EQ(csv.rfind("stage,room,plays,median_moves,p90_moves,abandon_share,rating", 0), 0u) << csv;
    // Counting line ends also requires the last row to be closed by one.
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 31) << "a header and the 30 rooms of stage 1";
    EXPECT_NE(ReadFileText(In("a_table.csv")).value_or("").find("CatA,VeryEasy"), std::string::npos);
}

TEST_F(LevelsToolsCommandTest, DifficultyScoresRoomsBesideTheirRatings) {
    const auto level = Resources::Find("Levels/Level3");
    ASSERT_TRUE(level);
    const std::string file = In("Level3.json");
    std::filesystem::copy_file(*level, file);
    // Rows are matched by stage and room. Rooms 1 and 2 get ratings, and the other 32 of the 34
    // rooms stay without: null in the JSON, a dash in the text.
    std::ofstream(In("ratings.csv")) << "stage,room,plays,median_moves,p90_moves,abandon_share,rating\n"
                                     << "3,1,20,50,70,0.100,2\n3,2,20,90,120,0.500,5\n";
    const Ran ran = RunLevels({"levels", "difficulty", file, "--json", "--ratings", In("ratings.csv")});
    ASSERT_EQ(ran.code, 0) << ran.err;
    const auto list = nlohmann::json::parse(ran.out);
    ASSERT_EQ(list.size(), 34u);
    EXPECT_EQ(list[0]["file"], file);
    EXPECT_EQ(list[0]["stage"], 3);
    EXPECT_EQ(list[0]["room"], 1);
    EXPECT_EQ(list[0]["rating"], 2);
    EXPECT_EQ(list[1]["rating"], 5);
    EXPECT_TRUE(list[2]["rating"].is_null());
    for (const auto& entry : list) {
        // Scores run from 1/6 to 5/6, about 0.1667 to 0.8333, and the small margin absorbs
        // rounding.
        EXPECT_GE(entry["score"].get<double>(), 1.0 / 6.0 - 1e-4);
        EXPECT_LE(entry["score"].get<double>(), 5.0 / 6.0 + 1e-4);
    }
    // The summary goes to stderr, which keeps stdout pure JSON for the parse above.
    EXPECT_NE(ran.err.find("rooms rated: 2; rank correlation"), std::string::npos) << ran.err;

    const Ran text = RunLevels({"levels", "difficulty", file, "--ratings", In("ratings.csv")});
    EXPECT_NE(text.out.find(file + ": room 3: score "), std::string::npos) << text.out;
    EXPECT_NE(text.out.find(" rating -\n"), std::string::npos);
}

TEST_F(LevelsToolsCommandTest, CurveDrawsAPng) {
    const Ran ran = RunLevels({"levels", "curve", "--stages", "1-12", "--out", In("curve.png")});
    ASSERT_EQ(ran.code, 0) << ran.err;
    const std::string png = ReadFileText(In("curve.png")).value_or("");
    // The letters are bytes 1 to 3 of the PNG signature; byte 0 is not a letter.
    EXPECT_EQ(png.substr(1, 3), "PNG");
}

TEST_F(LevelsToolsCommandTest, AJobForcesNewKindsOnlyWhenAsked) {
    // Runs the job into its own subfolder and returns the text of the level file, or an empty
    // string if there is none. It uses EXPECT because the ASSERT macros need a function that
    // returns void.
    auto run = [&](const std::string& folder, bool newKinds) {
        std::vector<std::string> args{"levels", "job",   "ExportJSONToTile", "--stage",
                                      "2",      "--out", In(folder)};
        if (newKinds) {
            args.push_back("--new-kinds");
        }
        const Ran ran = RunLevels(args);
        EXPECT_EQ(ran.code, 0) << ran.err;
        return ReadFileText(dir / folder / "Level2.json").value_or("");
    };
    const std::string plain = run("plain", false);
    // Without this check, two runs that wrote nothing would compare equal below.
    ASSERT_FALSE(plain.empty());
    // The forced run stands between two plain ones, so a switch it left on would change the third
    // result.
    EXPECT_NE(run("forced", true), plain);
    EXPECT_EQ(run("again", false), plain) << "the forced run left nothing behind";
}

TEST_F(LevelsToolsCommandTest, BadFlagsAndFilesAreNamed) {
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string said;
    };
    const std::string missing = In("Level9.json");
    // The stage ranges fail in different ways: "5-2" runs backwards, "0-3" starts below the first
    // stage and "x" is no number. With both the level and the ratings file missing, the ratings
    // file has to be named.
    const std::vector<Case> cases = {
        {{"levels", "rate", "--stages", "5-2"}, 2, "--stages: \"5-2\""},
        {{"levels", "rate", "--stages", "0-3"}, 2, "--stages"},
        {{"levels", "rate"}, 2, "--stages"},
        {{"levels", "rate", "--stages", "1", "--plays", "0"}, 2, "--plays"},
        {{"levels", "curve", "--stages", "x", "--out", In("c.png")}, 2, "--stages: \"x\""},
        {{"levels", "curve", "--stages", "1"}, 2, "--out"},
        {{"levels", "difficulty", missing}, 1, missing + ": cannot be read"},
        {{"levels", "difficulty", missing, "--ratings", In("none.csv")},
         1,
         In("none.csv") + ": cannot be read"},
        {{"levels", "difficulty"}, 2, "files"},
        {{"levels", "job", "Nope"}, 2, "no job named \"Nope\"; the jobs are: ExportJSON"},
    };
    for (const Case& c : cases) {
        const Ran ran = RunLevels(c.args);
        EXPECT_EQ(ran.code, c.code) << c.args.back() << "\n" << ran.err;
        // The table does not say which stream carries the message, so both are searched.
        EXPECT_NE((ran.err + ran.out).find(c.said), std::string::npos) << c.said << "\n" << ran.err;
    }
    for (const char* sub : {"rate", "difficulty", "curve", "job"}) {
        const Ran help = RunLevels({"levels", sub, "--help"});
        EXPECT_EQ(help.code, 0) << sub;
        EXPECT_NE(help.out.find("Usage"), std::string::npos) << sub;
    }
}

} // namespace
} // namespace km
