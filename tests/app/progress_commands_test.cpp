// `keymaze profile show` and `keymaze maze` on real data folders.
#include "app/command_line.h"
#include "engine/core/application.h"
#include "engine/core/paths.h"
#include "engine/core/settings.h"
#include "engine/storage/app_preferences.h"
#include "foundation/tq_storage.h"
#include "progress/achievement_manager.h"
#include "progress/maze_manager.h"
#include "progress/player.h"
#include "progress/save_file.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace km {
namespace {

// Parses and runs one command line the way main does (usage errors give 2); `out` gets stdout.
int RunCommand(std::vector<std::string> args, std::string* out = nullptr) {
    ::testing::internal::CaptureStdout();
    const int code = RunCommandLine(args);
    const std::string text = ::testing::internal::GetCapturedStdout();
    if (out != nullptr) {
        *out = text;
    }
    return code;
}

// Each test plays on real files in its own data folder. PlayTwoRooms writes a profile, the test
// may then delete or damage one of its files, and Restart stands for the program being started
// again. A value seen after Restart is therefore meant to come from disk, so file changes belong
// between PlayTwoRooms and Restart.
class ProgressCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep runs apart when several test processes work side
        // by side, for example keymaze-progress-commands-4711-ProfileShowExitsCleanly.
        folder = std::filesystem::temp_directory_path() /
                 ("keymaze-progress-commands-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that died before TearDown may have left a folder with the same process id, and its
        // files would look like a played profile.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        // The data folder is set before Restart opens the preferences, so that the save file and
        // the preferences belong to the same folder.
        Paths::SetDataFolder(folder);
        Restart();
    }
    void TearDown() override {
        Player::SetReadOnly(false);
        Application::ResetForTests();
        std::filesystem::remove_all(folder);
    }
    // A new run of the program on the same data folder.
    void Restart() {
        // The flag is set through a static call and so outlives a single command; it is turned off
        // here so that the next PlayTwoRooms can save.
        Player::SetReadOnly(false);
        Application::ResetForTests();
        TQStorage::Use(nullptr);
        AppPreferences::ResetForTests(folder);
    }
    // Reads in binary, so two results compare byte for byte. A file that is missing or cannot be
    // opened gives an empty string, not an error.
    static std::string Text(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Two rooms of stage 3 played, one achievement earned.
    std::string PlayTwoRooms() {
        // The tests rely on these numbers: scores 3000 + 1200 give 4200, stars 3 + 1 give 4, and
        // two rooms count as played.
        Player* p = Player::Instance();
        p->currentStage = 3;
        p->SetPlayerName("Ada");
        // gameLevel counts from 0 and must be set before LevelCompleted, which files the result
        // under it: 0 and 4 here come back as rooms[0] and rooms[4] in the JSON.
        p->gameLevel = 0;
        p->LevelCompleted({3000, 3, 3});
        // A quarter of the 1000 that the achievement asks for, so its progress is expected as 0.25
        // in the JSON and 25.00% in the text.
        AchievementManager::Instance().blast_colorbomb = 250;
        p->gameLevel = 4;
        p->LevelCompleted({1200, 1, 3});
        // The player now stands in a third, unfinished room. Together with the board string this
        // is what has to be reported as gameLevel 5 with roomInProgress true.
        p->gameLevel = 5;
        p->levelBoardString = "saved~board";
        // Writes both the preferences and the save file; the tests remove either one and expect
        // the profile back from the other.
        p->SavePlayer();
        // The id lets a caller tell the restored profile from a freshly made one.
        return p->tqPlayerId;
    }
    std::filesystem::path folder;
};

TEST_F(ProgressCommandsTest, ProfileShowReportsWhatWasPlayedAndWritesNothing) {
    const std::string id = PlayTwoRooms();
    // With the save file gone, only the preferences can supply the profile, and the last check can
    // show that the command does not create the file again.
    std::filesystem::remove(SaveFile::Path());
    const std::string preferences = Text(AppPreferences::Shared().Store().File());
    Restart();

    std::string out;
    ASSERT_EQ(RunCommand({"profile", "show", "--json"}, &out), 0);
    const nlohmann::json json = nlohmann::json::parse(out);
    EXPECT_EQ(json["player"]["id"], id);
    EXPECT_EQ(json["player"]["name"], "Ada");
    EXPECT_EQ(json["newProfile"], false);
    EXPECT_EQ(json["currentStage"], 3);
    EXPECT_EQ(json["gameLevel"], 5);
    EXPECT_EQ(json["roomInProgress"], true);
    EXPECT_EQ(json["totalScore"], 4200);
    EXPECT_EQ(json["totalStar"], 4);
    EXPECT_EQ(json["thisWeekScore"], 4200);
    EXPECT_EQ(json["gamePlayed"], 2);
    // This has to be an ASSERT: json is const, and indexing a const array past its end is
    // undefined behaviour in nlohmann::json, so a short list must stop the test here.
    ASSERT_EQ(json["rooms"].size(), 34u) << "every room of stage 3";
    EXPECT_EQ(json["rooms"][0]["score"], 3000);
    EXPECT_EQ(json["rooms"][0]["stars"], 3);
    EXPECT_EQ(json["rooms"][4]["stars"], 1);
    // Rooms that were not played are listed too, with score 0.
    EXPECT_EQ(json["rooms"][1]["score"], 0);
    // The label is checked against a maze generated here, which relies on Generate giving the same
    // maze for the same stage. Room numbers count from 1 in MazeManager but from 0 in the JSON, so
    // rooms[4] is room 5.
    MazeManager maze;
    maze.Generate(3);
    maze.GenerateMazeLevelNum();
    EXPECT_EQ(json["rooms"][4]["label"], maze.GetMazeRoomNum(5));
    ASSERT_EQ(json["achievements"].size(), 62u);
    EXPECT_EQ(json["achievements"][0]["earned"], true) << "stage 3 means the first one is done";
    EXPECT_EQ(json["achievements"][13]["name"], "AC_BLOW_UP_1000_LAVA_BOMBS");
    EXPECT_FLOAT_EQ(json["achievements"][13]["progress"].get<float>(), 0.25f);
    EXPECT_EQ(json["achievements"][6]["open"], false);

    ASSERT_EQ(RunCommand({"profile", "show"}, &out), 0);
    EXPECT_NE(out.find("Ada (" + id + ")"), std::string::npos) << out;
    EXPECT_NE(out.find("Total:        score 4200, stars 4"), std::string::npos) << out;
    EXPECT_NE(out.find("2 of 34 rooms played"), std::string::npos) << out;
    EXPECT_NE(out.find("AC_BLOW_UP_1000_LAVA_BOMBS  25.00%"), std::string::npos) << out;

    EXPECT_EQ(Text(AppPreferences::Shared().Store().File()), preferences) << "show writes nothing";
    EXPECT_FALSE(std::filesystem::exists(SaveFile::Path()));
}

TEST_F(ProgressCommandsTest, ProfileShowSeesTheSaveFileWhenThePreferencesAreGone) {
    const std::string id = PlayTwoRooms();
    // Removed after SavePlayer and before Restart, so the new run finds only the save file.
    std::filesystem::remove(AppPreferences::Shared().Store().File());
    Restart();
    std::string out;
    ASSERT_EQ(RunCommand({"profile", "show", "--json"}, &out), 0);
    const nlohmann::json json = nlohmann::json::parse(out);
    EXPECT_EQ(json["player"]["id"], id);
    EXPECT_EQ(json["totalScore"], 4200);
    EXPECT_EQ(json["rooms"][0]["stars"], 3);
    EXPECT_EQ(json["achievements"][0]["earned"], true);
    // Restoring happens in memory: showing the profile does not write the preferences back.
    EXPECT_FALSE(std::filesystem::exists(AppPreferences::Shared().Store().File()));

    // A missing subcommand and an unknown flag are both usage errors.
    EXPECT_EQ(RunCommand({"profile"}), 2);
    EXPECT_EQ(RunCommand({"profile", "show", "--bogus"}), 2);
}

TEST_F(ProgressCommandsTest, ProfileShowSaysWhyAFileIsNotUsed) {
    PlayTwoRooms();
    const std::filesystem::path preferences = AppPreferences::Shared().Store().File();
    const std::string save = Text(SaveFile::Path());
    // Both files are cut short: the JSON ends inside a string and the save file keeps only its
    // first half. The temporary streams close at the end of their statements, so the bytes are on
    // disk before Restart.
    std::ofstream(preferences, std::ios::trunc) << "{\"cut";
    std::ofstream(SaveFile::Path(), std::ios::trunc) << save.substr(0, save.size() / 2);
    Restart();

    ::testing::internal::CaptureStderr();
    // Two unusable files do not make the command fail; it returns 0 and gives the reason for each
    // on stderr.
    EXPECT_EQ(RunCommand({"profile", "show"}), 0);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(preferences.string() + ": the file is not valid JSON"), std::string::npos) << err;
    // The two files are treated differently: the preferences are renamed with a .bad- suffix,
    // while the save file stays where it is, byte for byte.
    EXPECT_NE(err.find("; moved aside to " + preferences.string() + ".bad-"), std::string::npos) << err;
    EXPECT_NE(err.find(SaveFile::Path().string() + ": the file does not decrypt"), std::string::npos) << err;
    EXPECT_EQ(Text(SaveFile::Path()), save.substr(0, save.size() / 2)) << "the damaged save file is kept";

    // A data folder that is a file is an error, not a new profile.
    Paths::SetDataFolder(SaveFile::Path());
    ::testing::internal::CaptureStderr();
    // The command line itself is well formed, so the code is 1 for a failed run and not 2 for
    // wrong usage.
    EXPECT_EQ(RunCommand({"profile", "show"}), 1);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("is not a folder"), std::string::npos);
}

// Found by fuzzing: a preference file that links to itself once stopped `profile show` with a
// file system error. It is unreadable like any other, set aside, and the save file restores.
TEST_F(ProgressCommandsTest, AProfileWhosePreferenceFileLinksToItselfRestoresFromTheSaveFile) {
    const std::string id = PlayTwoRooms();
    const std::filesystem::path preferences = AppPreferences::Shared().Store().File();
    std::filesystem::remove(preferences);
    // The target is the bare file name, which is resolved in the link's own folder and so leads
    // back to the link. The real file has to be removed first, because create_symlink fails on an
    // existing path.
    std::filesystem::create_symlink(preferences.filename(), preferences);
    Restart();
    std::string out;
    ::testing::internal::CaptureStderr();
    ASSERT_EQ(RunCommand({"profile", "show", "--json"}, &out), 0);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(preferences.string() + ": the file cannot be read; moved aside"), std::string::npos)
        << err;
    const nlohmann::json json = nlohmann::json::parse(out);
    EXPECT_EQ(json["player"]["id"], id);
    EXPECT_EQ(json["totalScore"], 4200);
    EXPECT_EQ(json["rooms"][0]["stars"], 3);
}

// A "preferencesFile" setting naming the save file read each file as the other, and the
// profile showed as new; the game's own files and their copies are refused, and nothing moves.
TEST_F(ProgressCommandsTest, APreferenceFileNamedLikeTheGamesOwnFilesIsRefused) {
    PlayTwoRooms();
    const std::string save = Text(SaveFile::Path());
    const std::filesystem::path config = folder / "config.json";
    // The second name is the save file with a temporary suffix, so a check for the exact names
    // alone would not pass.
    for (const char* name : {"qm7save.dat", "qm7save.dat.tmp-123-0", "debug.log", "keymaze.lock"}) {
        SCOPED_TRACE(name);
        std::ofstream(config, std::ios::trunc) << nlohmann::json{{"preferencesFile", name}}.dump();
        Settings::LoadOverrides(config);
        try {
            AppPreferences::ResetForTests(folder); // as the program opens them after --config
            // Reached only when nothing was thrown. It records the failure without leaving the
            // loop, so the remaining names are still tried.
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("\"preferencesFile\" must not name the game's own file"),
                      std::string::npos)
                << e.what();
        }
        // The override is global; left in place, it would apply to whatever opens the preferences
        // next.
        Settings::Reset();
    }
    EXPECT_EQ(Text(SaveFile::Path()), save);
    EXPECT_TRUE(std::filesystem::exists(folder / "preferences.json"));
}

// The profile and its managers still held when the program exits once went after the component
// registry (a heap use after free at the exit of every `profile show`, seen by AddressSanitizer).
TEST_F(ProgressCommandsTest, ProfileShowExitsCleanly) {
    PlayTwoRooms();
    Restart();
    // In this style the child process starts the test program afresh and runs this test from SetUp
    // up to the EXPECT_EXIT statement, so its static objects are built as in a normal start.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // std::exit runs the destructors of static objects, which is the part under test; a crash
    // there ends the child with something other than code 0. The empty pattern accepts any stderr
    // text.
    EXPECT_EXIT(
        {
            const int code = RunCommandLine({"--data-dir", folder.string(), "profile", "show"});
            std::exit(code);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(ProgressCommandsTest, MazeDrawsTheStoredOrTheGeneratedMaze) {
    std::string out;
    ASSERT_EQ(RunCommand({"maze", "--stage", "1"}, &out), 0);
    EXPECT_NE(out.find("Stage 1: 30 rooms, 30 on the main path, 0 dead end(s) (generated)"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("IN --1"), std::string::npos) << out;
    EXPECT_NE(out.find("--OUT"), std::string::npos) << out;
    EXPECT_NE(out.find("Dead ends: (none)"), std::string::npos) << out;

    ASSERT_EQ(RunCommand({"maze", "--stage", "12"}, &out), 0);
    MazeManager maze;
    maze.Generate(12);
    maze.GenerateMazeLevelNum();
    for (int room = 1; room <= MazeManager::GetTotalRooms(12); ++room) {
        EXPECT_NE(out.find(maze.GetMazeRoomNum(room)), std::string::npos) << "room " << room;
    }

    TQStorage::SetInt(MazeManager::kMazePathLevel, 12);
    // The steps join end to end: 0,3 to 1,3 enters room 1a, 1,3 to 1,2 goes down to 1b, and 1,2 to
    // 2,2 leaves it, which is the drawing expected below.
    TQStorage::SetString(MazeManager::kMazePathString, "0,3,1,3;1,3,1,2;1,2,2,2");
    TQStorage::SetInt(MazeManager::kMazeShortestPath, 1);
    // Without the save, Restart would drop the maze and the command would generate one.
    TQStorage::Save();
    Restart();
    ASSERT_EQ(RunCommand({"maze", "--stage", "12"}, &out), 0);
    EXPECT_NE(out.find("(the stored maze)"), std::string::npos) << out;
    EXPECT_NE(out.find("IN --1a\n     |\n     1b --OUT"), std::string::npos) << out;
    EXPECT_NE(out.find("Main path: 1a 1b"), std::string::npos) << out;

    // Stages start at 1, and --stage has no default.
    EXPECT_EQ(RunCommand({"maze", "--stage", "0"}), 2);
    EXPECT_EQ(RunCommand({"maze"}), 2);
}

} // namespace
} // namespace km
