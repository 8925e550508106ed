/*
 * Runs the level generator and the preview writer against a temporary folder and checks the return
 * value, the text on the two streams and what is left on disk. A generator test fills a
 * LevelGenerateArgs, calls RunLevelGenerate with an output and an error stream, and expects 0 for
 * success or 1 for failure. Three of the failure tests then look into the level folder, because a
 * failed run must leave neither a new level file, nor a changed old one, nor a temporary one.
 */
#include "levels/tools/level_generate_run.h"
#include "levels/tools/level_preview.h"
#include "levels/tools/level_stage_builder.h"

#include "engine/core/resources.h"
#include "levels/layout_builder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <unistd.h>

namespace km {
namespace {

class LevelToolsRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs that run side by side out of each other's folder.
        // Tests in one process share the name, so TearDown has to remove the folder with its
        // contents.
        dir = std::filesystem::temp_directory_path() / ("km_levels_run_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::filesystem::path dir;
};

TEST_F(LevelToolsRunTest, GenerateWritesVerifiedFilesManifestAndSummary) {
    LevelGenerateArgs args;
    args.profiles = std::filesystem::path(KEYMAZE_SOURCE_DIR) / "content" / "LevelProfiles";
    args.outDir = dir / "Levels";
    args.firstStage = 20;
    args.lastStage = 22;
    args.jobs = 2;
    args.verify = true;
    args.manifest = dir / "levels.sha256";
    args.stampFile = dir / "stamp";
    std::ostringstream out;
    std::ostringstream err;
    ASSERT_EQ(RunLevelGenerate(args, out, err), 0) << err.str();
    // Stage 20 is asked for its own room count, while stages 21 and 22 are taken to hold the full
    // kMaxRoomPerLevel.
    const int rooms = GameConstants::GetTotalRooms(20) + 2 * GameConstants::kMaxRoomPerLevel;
    EXPECT_NE(out.str().find("3 stages, " + std::to_string(rooms) + " rooms"), std::string::npos)
        << out.str();
    EXPECT_NE(out.str().find("rejects per rule: 1="), std::string::npos);
    EXPECT_NE(out.str().find("verified " + std::to_string(rooms) + " rooms"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(args.stampFile));
    EXPECT_TRUE(std::filesystem::exists(args.outDir / "Level21.json"));
    // Without a terminal the progress comes as plain lines.
    EXPECT_NE(err.str().find("levels generate: 3/3 stages"), std::string::npos);

    std::ifstream manifest(args.manifest);
    std::string hash;
    std::string name;
    // The first manifest line must belong to stage 20, the first stage asked for, although two
    // jobs share the work.
    ASSERT_TRUE(manifest >> hash >> name);
    EXPECT_EQ(name, "Level20.json");
    const auto text = ReadFileText(args.outDir / "Level20.json");
    ASSERT_TRUE(text);
    // The hash is compared with the file as read back from disk, so the manifest has to describe
    // the final bytes.
    EXPECT_EQ(hash, Sha256Hex(*text));

    // A manifest that does not reach the disk fails the run.
    if (std::filesystem::exists("/dev/full")) {
        // On Linux this device can be opened, but writes to it fail for lack of space, so the
        // error shows up only when data is written or flushed.
        args.manifest = "/dev/full";
        args.firstStage = args.lastStage = 20;
        EXPECT_EQ(RunLevelGenerate(args, out, err), 1);
        EXPECT_NE(err.str().find("/dev/full: cannot be written"), std::string::npos) << err.str();
    }
}

TEST_F(LevelToolsRunTest, GenerateFailsCleanlyOnBadProfiles) {
    // The temporary stream closes at the end of the statement, so the profile is complete before
    // the run reads it. It covers stages 1 to 3 while 1 to 5 are requested.
    std::ofstream(dir / "01.json")
        << R"({"stages": [1, 3], "area": [{"occurance": 100, "width": 9, "height": 9}]})";
    LevelGenerateArgs args;
    args.profiles = dir;
    args.outDir = dir / "Levels";
    args.firstStage = 1;
    args.lastStage = 5;
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(RunLevelGenerate(args, out, err), 1);
    EXPECT_NE(err.str().find("cover stages 1-3 only"), std::string::npos) << err.str();

    args.profiles = dir / "missing";
    EXPECT_EQ(RunLevelGenerate(args, out, err), 1);
    EXPECT_NE(err.str().find("missing"), std::string::npos);
    // Stage 1 was covered by the first profile, so the range has to be checked before a level file
    // is written.
    EXPECT_FALSE(std::filesystem::exists(dir / "Levels" / "Level1.json"));
}

TEST_F(LevelToolsRunTest, RoomsThatFailTheVerifierNeverReplaceALevelFile) {
    // A 2 x 2 area cannot pass the verifier: every room of the stage fails.
    std::ofstream(dir / "01.json")
        << R"({"stages": [1, 1000], "area": [{"occurance": 100, "width": 2, "height": 2}]})";
    std::filesystem::create_directories(dir / "Levels");
    std::ofstream(dir / "Levels" / "Level1.json") << "earlier file";
    LevelGenerateArgs args;
    args.profiles = dir;
    args.outDir = dir / "Levels";
    args.firstStage = 1;
    args.lastStage = 1;
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(RunLevelGenerate(args, out, err), 1);
    EXPECT_NE(err.str().find("Level1.json: room 1: no layout passed the verifier"), std::string::npos)
        << err.str();
    EXPECT_NE(err.str().find("Level1.json: not written"), std::string::npos) << err.str();
    EXPECT_EQ(ReadFileText(dir / "Levels" / "Level1.json"), "earlier file");
}

TEST_F(LevelToolsRunTest, AFileThatCannotBeReplacedIsReportedAndLeavesNoTempFile) {
    // A folder with something in it stands where the level file belongs, and a file cannot be
    // renamed over that, whatever rights the test runs with.
    std::filesystem::create_directories(dir / "Levels" / "Level1.json" / "taken");
    LevelGenerateArgs args;
    args.profiles = std::filesystem::path(KEYMAZE_SOURCE_DIR) / "content" / "LevelProfiles";
    args.outDir = dir / "Levels";
    args.firstStage = 1;
    args.lastStage = 1;
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(RunLevelGenerate(args, out, err), 1);
    EXPECT_NE(err.str().find("Level1.json: cannot be written"), std::string::npos) << err.str();
    EXPECT_FALSE(std::filesystem::exists(dir / "Levels" / "Level1.json.tmp"));
}

TEST_F(LevelToolsRunTest, PreviewWritesAPng) {
    test::LayoutBuilder b;
    b.Fill(0, 0, 0, 8, 11, TILED_LAYOUT::BACKTILE2).Set(1, 3, 3, TILED_LAYOUT::MINE).Header(0, 0, 1);
    const std::filesystem::path png = dir / "room.png";
    EXPECT_EQ(LevelPreview::WritePng(b.Strings(), "Stage 1, room 1", png), "");
    std::ifstream in(png, std::ios::binary);
    // A PNG starts with eight signature bytes, of which bytes 1 to 3 spell the name. The zeroed
    // buffer makes an empty or short file compare unequal.
    char signature[8]{};
    in.read(signature, 8);
    EXPECT_EQ(std::string(signature + 1, 3), "PNG");
    // The result is an error text, empty on success; here the parent folders do not exist.
    EXPECT_NE(LevelPreview::WritePng(b.Strings(), "x", dir / "no" / "such" / "dir.png"), "");
}

} // namespace
} // namespace km
