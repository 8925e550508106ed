// A job on the runner's thread: its lines and progress reach the caller, a second start is
// refused while it runs, and a stopped job ends early.
#include "levels/tools/level_job_runner.h"

#include "engine/core/resources.h"
#include "levels/level_file.h"
#include "levels/tools/level_verifier.h"
#include "rules/game_constants.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace km {
namespace {

// The context has no log or progress callback here, because the tests ask the runner for both.
class LevelJobRunnerTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / ("km_runner_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        context.outDir = dir;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::filesystem::path dir;
    LevelJobContext context;
};

TEST_F(LevelJobRunnerTest, AJobReportsItsLinesProgressAndSuccess) {
    LevelJobRunner runner;
    // The result has no value until a job has ended. After that it holds the error text, which is
    // empty on success.
    EXPECT_FALSE(runner.Finished());
    context.stage = 2;
    ASSERT_TRUE(runner.Start(*LevelExportJobs::Find("ExportJSONToTile"), context));
    // Blocks until the job is over, so the checks below do not race with its thread.
    runner.Wait();
    EXPECT_FALSE(runner.Running());
    ASSERT_TRUE(runner.Finished());
    EXPECT_EQ(*runner.Finished(), "");
    EXPECT_EQ(runner.JobName(), "ExportJSONToTile");
    EXPECT_EQ(runner.Done(), 1);
    EXPECT_EQ(runner.Total(), 1);
    const std::vector<std::string> lines = runner.TakeLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "File is here: " + (dir / "Level2.json").string());
    EXPECT_TRUE(runner.TakeLines().empty()) << "lines are handed over once";
    const LevelFileContent content =
        LevelFile::Read(ReadFileText(dir / "Level2.json").value_or(""), "Level2");
    EXPECT_EQ(static_cast<int>(content.levelEntries.size()), GameConstants::GetTotalRooms(2));

    // A failing job says why.
    context.stage.reset();
    // The same runner is used again once the first job has ended, and its result must be replaced
    // by that of the second.
    ASSERT_TRUE(runner.Start(*LevelExportJobs::Find("ExportJSONToTile"), context));
    runner.Wait();
    ASSERT_TRUE(runner.Finished());
    EXPECT_NE(runner.Finished()->find("--stage"), std::string::npos) << *runner.Finished();
}

TEST_F(LevelJobRunnerTest, AStoppedJobEndsEarly) {
    LevelJobRunner runner;
    const LevelExportJob& job = *LevelExportJobs::Find("ExportLevel951_1000");
    ASSERT_TRUE(runner.Start(job, context));
    // Refused because the first job, which goes through a long range of stages, is still at work.
    EXPECT_FALSE(runner.Start(job, context)) << "one job at a time";
    runner.Stop();
    runner.Wait();
    ASSERT_TRUE(runner.Finished());
    EXPECT_EQ(*runner.Finished(), LevelJobRunner::kStopped);
    // A stop may arrive while a stage is being written, so one finished stage is allowed.
    EXPECT_LE(runner.Done(), 1);
    // This is the last file of the range, so a job that ended early cannot have reached it.
    EXPECT_FALSE(std::filesystem::exists(dir / "Level1000.json"));
}

} // namespace
} // namespace km
