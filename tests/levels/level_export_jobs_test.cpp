// The batch jobs: whole files of GetTotalRooms rooms, replaced atomically (an old file survives a
// job that cannot write), the odd-value report and the river overlay.
#include "levels/tools/level_export_jobs.h"

#include "engine/core/paths.h"
#include "engine/core/resources.h"
#include "levels/game_layout.h"
#include "levels/level_file.h"
#include "levels/tools/level_verifier.h"
#include "rules/game_constants.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <unistd.h>

namespace km {
namespace {

// The process id in the directory name keeps test processes that run side by side apart. Tests
// within one process share the name, so TearDown has to remove the whole tree before the next
// SetUp builds it again.
class LevelExportJobsTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / ("km_jobs_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        context.outDir = dir;
        // Both callbacks capture the fixture, so the context may not be used after the fixture is
        // gone. The tests read the first log line and the last progress pair from these vectors.
        context.log = [this](const std::string& line) { log.push_back(line); };
        context.progress = [this](int done, int total) { progress.emplace_back(done, total); };
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    // An unknown name is recorded as a failure without ending the test, and the null check then
    // keeps the pointer from being dereferenced. False therefore means either no such job or a job
    // that failed, with its reason in error.
    bool Run(const char* name) {
        const LevelExportJob* job = LevelExportJobs::Find(name);
        EXPECT_NE(job, nullptr) << name;
        return job && LevelExportJobs::Run(*job, context, error);
    }
    std::filesystem::path dir;
    LevelJobContext context;
    std::vector<std::string> log;
    std::vector<std::pair<int, int>> progress;
    std::string error;
};

TEST_F(LevelExportJobsTest, ExportJsonReplacesTheFileWholeWithThirtyRooms) {
    const std::filesystem::path file = dir / "levelGen100.json";
    // The temporary stream is destroyed at the end of this statement, so the old text is flushed
    // and the file closed before the job starts.
    std::ofstream(file) << "the old file";
    ASSERT_TRUE(Run("ExportJSON")) << error;
    const std::string text = ReadFileText(file).value_or("");
    const LevelFileContent content = LevelFile::Read(text, file.string());
    EXPECT_TRUE(content.Ok());
    // Thirty rooms of five layers each give the 150 layers checked next.
    EXPECT_EQ(content.levelEntries.size(), 30u);
    EXPECT_EQ(content.layerCount, 150);
    // The parse above ignores white space, so the exact line breaks are checked on the raw text.
    EXPECT_NE(text.find("        }],\n \"nextobjectid\""), std::string::npos)
        << "the last layer closes the list";
    // A replacement written through a temporary file must leave none behind once the job succeeds.
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
    }
    EXPECT_EQ(log.front(), "File is here: " + file.string());
    EXPECT_EQ(progress.back(), std::make_pair(1, 1));

    // A job that cannot replace what stands there fails, names it and loses nothing of it.
    const std::filesystem::path blocked = dir / "blocked";
    // A directory with something in it stands where the file should go, so it cannot be replaced
    // by a file. The entry inside shows whether the failed job deleted anything on its way.
    std::filesystem::create_directories(blocked / "levelGen100.json" / "kept");
    context.outDir = blocked;
    EXPECT_FALSE(Run("ExportJSON"));
    EXPECT_NE(error.find((blocked / "levelGen100.json").string()), std::string::npos) << error;
    EXPECT_TRUE(std::filesystem::exists(blocked / "levelGen100.json" / "kept"));
    // The first export lies in the parent directory, and the failed run must leave it as it was.
    EXPECT_EQ(ReadFileText(file).value_or(""), text);
}

TEST_F(LevelExportJobsTest, AStageBelowTwentyOneGetsItsOwnRoomCount) {
    // The context has no stage yet, and the message has to name the option that supplies one.
    EXPECT_FALSE(Run("ExportJSONToTile")) << "needs a stage";
    EXPECT_NE(error.find("--stage"), std::string::npos);
    context.stage = 5;
    ASSERT_TRUE(Run("ExportJSONToTile")) << error;
    const LevelFileContent content =
        LevelFile::Read(ReadFileText(dir / "Level5.json").value_or(""), "Level5.json");
    EXPECT_EQ(static_cast<int>(content.levelEntries.size()), GameConstants::GetTotalRooms(5));
    // Guards the check above: if stage 5 had the maximum number of rooms, a job that ignored the
    // stage's own count would pass too.
    EXPECT_LT(GameConstants::GetTotalRooms(5), GameConstants::kMaxRoomPerLevel);
    EXPECT_EQ(LevelExportJobs::Find("NoSuchJob"), nullptr);
}

TEST_F(LevelExportJobsTest, RegenerateLevelsRemakesOnlyTheListedRooms) {
    // A content root of our own in front, holding the problem list.
    const std::vector<std::filesystem::path> roots = Paths::ContentRoots();
    std::filesystem::create_directories(dir / "root" / "LG_Profiles");
    // Rooms count from 1 in this list, so the rows name rooms 4 and 9 of stage 3, which are
    // entries 3 and 8 in the loop below.
    std::ofstream(dir / "root" / "LG_Profiles" / "problem_rooms.csv") << "stage,room\n3,4\n3,9\n";
    std::vector<std::filesystem::path> ours = roots;
    // The normal roots stay in the list behind ours, because the job still needs the shipped rooms
    // that it copies unchanged.
    ours.insert(ours.begin(), dir / "root");
    Paths::SetContentRoots(ours);
    const bool ran = Run("RegenerateLevels");
    // The roots are shared by the whole process. They are put back before the assertion, since a
    // failing ASSERT leaves the test at once and later tests would search a removed directory.
    Paths::SetContentRoots(roots);
    ASSERT_TRUE(ran) << error;
    const LevelFileContent shipped =
        LevelFile::Read(Resources::LoadText("Levels/Level3").value_or(""), "Level3");
    const LevelFileContent written =
        LevelFile::Read(ReadFileText(dir / "Level3.json").value_or(""), "Level3.json");
    ASSERT_EQ(static_cast<int>(written.levelEntries.size()), GameConstants::GetTotalRooms(3));
    for (std::size_t r = 0; r < written.levelEntries.size(); ++r) {
        const bool listed = r == 3 || r == 8;
        // Compares two truth values, so it fails both when an unlisted room changed and when a
        // listed room came out the same.
        EXPECT_EQ(written.levelEntries[r].levelStrArray == shipped.levelEntries[r].levelStrArray, !listed)
            << "room " << r + 1;
    }
    // Two rows give 2 for both counts, although the rows name the same stage.
    EXPECT_EQ(log.front(), "Level count 2 Room count 2");

    std::ofstream(dir / "root" / "LG_Profiles" / "problem_rooms.csv") << "3,x\n";
    Paths::SetContentRoots(ours);
    EXPECT_FALSE(Run("RegenerateLevels"));
    Paths::SetContentRoots(roots);
    EXPECT_NE(error.find("problem_rooms.csv:1: \"3,x\" is not a stage,room pair"), std::string::npos)
        << error;
}

TEST_F(LevelExportJobsTest, NewTilesRemakeAStageAndHandItsOldRoomsOnToTheLaterOne) {
    ASSERT_NE(LevelExportJobs::Find("RegenerateLevelWithNewTiles51_500"), nullptr);
    const int later = 51 + LevelExportJobs::kNewTilesStageOffset;
    // Only the rooms are returned and any read problems are dropped, so a missing or damaged file
    // has to show up in the size checks below.
    auto read = [](const std::string& text) { return LevelFile::Read(text, "level").levelEntries; };
    // The job forces new kinds on its own rooms only: a room without them, checked elsewhere
    // while the job runs (as the workbench's preview does), still passes.
    const auto plain = read(Resources::LoadText("Levels/Level1").value_or(""));
    ASSERT_FALSE(plain.empty());
    // The room must pass before the job starts, so that a refusal during the job can only come
    // from the job itself.
    ASSERT_TRUE(LevelVerifier{}.Verify(plain[0].levelStrArray));
    int checked = 0;
    int refused = 0;
    // The job calls this while it works, which makes it the place to run a verifier in the middle
    // of a job. It replaces the callback from SetUp, so it must store the lines itself for the
    // counts at the end.
    context.log = [&](const std::string& line) {
        log.push_back(line);
        ++checked;
        refused += LevelVerifier{}.Verify(plain[0].levelStrArray) ? 0 : 1;
    };
    ASSERT_TRUE(LevelExportJobs::RegenerateLevelWithNewTiles(context, 51, 51, error)) << error;
    // Without a single log line nothing would have been verified, and the zero below would prove
    // nothing.
    EXPECT_GT(checked, 0);
    EXPECT_EQ(refused, 0);
    const auto shipped = read(Resources::LoadText("Levels/Level51").value_or(""));
    const auto shippedLater = read(Resources::LoadText("Levels/Level" + std::to_string(later)).value_or(""));
    const auto written = read(ReadFileText(dir / "Level51.json").value_or(""));
    const auto writtenLater =
        read(ReadFileText(dir / ("Level" + std::to_string(later) + ".json")).value_or(""));
    // The loop indexes all four lists with one counter, so their sizes are settled first.
    ASSERT_EQ(written.size(), 70u);
    ASSERT_EQ(writtenLater.size(), 70u);
    ASSERT_EQ(shipped.size(), 70u);
    ASSERT_EQ(shippedLater.size(), 70u);
    std::size_t remade = 0;
    for (std::size_t r = 0; r < written.size(); ++r) {
        const bool river = GameLayout(shipped[r].levelStrArray).pathData.HasPaths();
        const bool changed = written[r].levelStrArray != shipped[r].levelStrArray;
        EXPECT_FALSE(river && changed) << "river room " << r + 1 << " stays";
        const bool handedOn = writtenLater[r].levelStrArray == shipped[r].levelStrArray;
        // Holds in both directions: a remade room must pass its old version to the same place in
        // the later stage, and an untouched room must not be copied there.
        EXPECT_EQ(changed, handedOn) << "room " << r + 1 << ": the old room moves to the later stage";
        const bool laterRiver = GameLayout(shippedLater[r].levelStrArray).pathData.HasPaths();
        // What is left are rooms that received nothing from stage 51 and have no river of their
        // own. These must be made anew, so they differ from the shipped ones.
        if (!changed && !laterRiver) {
            EXPECT_NE(writtenLater[r].levelStrArray, shippedLater[r].levelStrArray) << "room " << r + 1;
        }
        remade += changed ? 1 : 0;
    }
    EXPECT_EQ(remade, LevelExportJobs::kNewTilesRooms);
    auto lines = [this](const std::string& start, const std::string& end) {
        // Searching backwards from position 0 can match only at the start of the line, so this
        // tests the prefix. The second text may stand anywhere in the line.
        return std::count_if(log.begin(), log.end(), [&](const std::string& l) {
            return l.rfind(start, 0) == 0 && l.find(end) != std::string::npos;
        });
    };
    // Signed, to match the type that std::count_if returns.
    const auto rooms = static_cast<long>(LevelExportJobs::kNewTilesRooms);
    EXPECT_EQ(lines("Stage: 51 Room: ", " generated new level"), rooms);
    EXPECT_EQ(lines("Stage: 51 Room: ", " use existing"), 70 - rooms);
    EXPECT_EQ(lines("Stage: " + std::to_string(later) + " Room: ", " copy room from Stage 51 Room: "), rooms);
    EXPECT_EQ(progress.back(), std::make_pair(1, 1));
}

TEST(LevelExportJobs, OddValuesAreReportedAndNothingChanges) {
    const std::vector<std::string> layers = {"0, 70, 71", "12345, -1, 0"};
    // The text is split at commas and reported untrimmed, which is why 71 and -1 have two spaces
    // before them and 12345 has one. The value 70 is the highest that passes.
    EXPECT_EQ(
        LevelExportJobs::VerifyOutRangeValue(3, 9, layers),
        (std::vector<std::string>{"Level 3-9 with abnormal value  71", "Level 3-9 with abnormal value 12345",
                                  "Level 3-9 with abnormal value  -1"}));
    EXPECT_TRUE(LevelExportJobs::VerifyOutRangeValue(1, 1, {"0, 70"}).empty());
}

TEST(LevelExportJobs, RiverOverlayKeepsTheRoomAndClearsBlocksOnThePath) {
    // A 0 in the river layer keeps the room's code and another code replaces it, so the first cell
    // stays 12 and the rest become 54, 51, 51. The uneven spacing of the input is written back as
    // a comma and one space.
    EXPECT_EQ(LevelExportJobs::OverlayLayer("12, 13,12 , 0", "0, 54, 51, 51"), "12, 54, 51, 51");
    EXPECT_EQ(LevelExportJobs::OverlayLayer("12, 13", "0, 54, 51"), "12, 13") << "lengths differ";
    // Cells are compared by position across layers. The first cell has no path, so block 31 stays.
    // The second lies on path code 54 and loses 32. The third lies on 51 and loses 33, but keeps
    // 27, which is no block.
    std::vector<std::string> layers = {"12, 54, 51", "31, 32, 27", "0, 33, 0"};
    LevelExportJobs::RemoveBlocksOnPaths(layers);
    EXPECT_EQ(layers, (std::vector<std::string>{"12, 54, 51", "31, 0, 27", "0, 0, 0"}));
}

TEST(LevelExportJobs, TheRiverTemplateAndFilesShipWithPaths) {
    for (const char* name : {LevelExportJobs::kRiverTemplate, "Levels/prefix_Level1"}) {
        const auto text = Resources::LoadText(name);
        ASSERT_TRUE(text) << name;
        const LevelFileContent content = LevelFile::Read(*text, name);
        EXPECT_TRUE(content.Ok()) << name;
        ASSERT_FALSE(content.levelEntries.empty());
        // Only the first room is examined, so a file passes here even if its later rooms have no
        // path.
        EXPECT_TRUE(GameLayout(content.levelEntries[0].levelStrArray).pathData.HasPaths()) << name;
    }
}

} // namespace
} // namespace km
