// The programs remember the player: `keymaze autoplay --data-dir D` books the rooms it won into
// the profile in D (the same profile with any --jobs), the Game scene books a won room of the
// profile, and the maze's main path leads from room to room.
#include "app/command_line.h"
#include "app/player_session.h"
#include "board/game_layer.h"
#include "board/game_scene.h"
#include "engine/core/application.h"
#include "engine/core/paths.h"
#include "engine/core/random.h"
#include "engine/core/resources.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/headless/headless_platform.h"
#include "engine/storage/app_preferences.h"
#include "engine/storage/data_folder_lock.h"
#include "foundation/tq_storage.h"
#include "progress/achievement_manager.h"
#include "progress/maze_manager.h"
#include "progress/player.h"
#include "rules/game_constants.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace km {
namespace {

// Follows a player's saved progress across several program runs imitated in one process. Restart
// drops the state in memory and opens a data folder afresh, so what is read next comes from disk;
// Run does this before a command, and Profile uses Run to read the result back as JSON. Other
// tests let a bot play the Game scene, walk the profile from room to room by hand, or question the
// maze's path rules directly. Session switches and hooks belong to the whole process, so TearDown
// clears them before it deletes the test's folder.
class PlayerProgressTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together keep both parallel programs and neighbouring tests
        // apart. The folder is removed before use in case an earlier process with the same id left
        // one.
        base = std::filesystem::temp_directory_path() /
               ("keymaze-player-progress-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(base);
        std::filesystem::create_directories(base);
    }
    void TearDown() override {
        PlayerSession::SetPlaysProfileRoom(false);
        Player::Hooks() = {};
        Time::SetTimeScale(1.0f);
        Application::ResetForTests();
        TQStorage::Use(nullptr);
        std::filesystem::remove_all(base);
    }
    // A new run of the program on `folder`.
    static void Restart(const std::filesystem::path& folder) {
        Player::SetReadOnly(false); // `profile show` sets it for its run
        // The order matters: the old run's state and storage go first, then the data folder is
        // set, and the preferences are opened on it last. Fetch Player and AchievementManager
        // again after a restart, since references from before belong to the run that ended.
        Application::ResetForTests();
        TQStorage::Use(nullptr);
        Paths::SetDataFolder(folder);
        AppPreferences::ResetForTests(folder);
    }
    // Parses and runs one command line as main does, --data-dir included; `out` gets stdout.
    static int Run(const std::filesystem::path& folder, std::vector<std::string> args, std::string* out) {
        // Restarting ahead of the capture keeps anything it prints out of the command's output,
        // and the command starts without what an earlier one held in memory.
        Restart(folder);
        ::testing::internal::CaptureStdout();
        const int code = RunCommandLine(args);
        *out = ::testing::internal::GetCapturedStdout();
        return code;
    }
    // This restarts the program too, so changes not yet stored are lost and `folder` becomes the
    // current one. The folder path and the identity are taken out so that profiles from two
    // folders can be compared whole.
    static nlohmann::json Profile(const std::filesystem::path& folder) {
        std::string out;
        EXPECT_EQ(Run(folder, {"profile", "show", "--json"}, &out), 0);
        nlohmann::json json = nlohmann::json::parse(out);
        // Each new profile draws its own identity.
        json.erase("dataFolder");
        json.erase("player");
        return json;
    }
    std::filesystem::path base;
};

TEST_F(PlayerProgressTest, AutoplayBooksItsWonRoomsOnceEachAndTheSameWithAnyJobs) {
    const std::filesystem::path one = base / "jobs1";
    const std::filesystem::path three = base / "jobs3";
    // Filled in run order: entries 0 and 1 are the two runs with one job, 2 and 3 those with
    // three. Entries 0 and 2 are thus the first runs on fresh folders.
    std::vector<std::string> statistics;
    for (const auto& [folder, jobs] : {std::pair{one, "1"}, std::pair{three, "3"}}) {
        for (int run = 0; run < 2; ++run) {
            std::string out;
            ASSERT_EQ(Run(folder,
                          {"autoplay", "--stage", "1", "--rooms", "1-3", "--max-moves", "0", "--jobs", jobs,
                           "--data-dir", folder.string()},
                          &out),
                      0);
            // The printed lines stay as they are: three statistics lines, then the summary.
            const std::string lines = out.substr(0, out.find("autoplay: rooms=3 finished=3 "));
            // If the summary is missing, find returns npos and substr yields the whole output, so
            // equal sizes mean that it was not printed.
            ASSERT_NE(lines.size(), out.size()) << out;
            statistics.push_back(lines);
        }
    }
    EXPECT_EQ(statistics[0], statistics[2]);

    const nlohmann::json profile = Profile(one);
    EXPECT_EQ(profile["newProfile"], false);
    EXPECT_EQ(profile["currentStage"], 1);
    // Booked rooms 1a, 1b and 2a: on to the next room of the maze, not one already won.
    EXPECT_EQ(profile["gameLevel"], 3);
    // gameLevel counts from zero: indices 0, 1 and 2 are 1a, 1b and 2a, so index 3 is the maze's
    // fourth room, labelled 3a.
    EXPECT_EQ(profile["gameLevelRoomNum"], "3a");
    EXPECT_EQ(profile["rooms"][3]["score"], 0);
    EXPECT_EQ(profile["gamePlayed"], 6) << "two runs of three won rooms";
    long long scores = 0;
    int stars = 0;
    for (int room = 0; room < 3; ++room) {
        EXPECT_GT(profile["rooms"][room]["score"].get<int>(), 0) << room;
        EXPECT_GT(profile["rooms"][room]["stars"].get<int>(), 0) << room;
        scores += profile["rooms"][room]["score"].get<long long>();
        stars += profile["rooms"][room]["stars"].get<int>();
    }
    EXPECT_EQ(profile["rooms"][3]["score"], 0);
    // The total adds up rooms, not plays: six plays were counted above, yet each of the three
    // scores enters once.
    EXPECT_EQ(profile["totalScore"], scores) << "the second run replays the same rooms: no gain";
    EXPECT_EQ(profile["totalStar"], stars);
    EXPECT_EQ(profile["thisWeekScore"], scores);
    EXPECT_EQ(Profile(three), profile) << "--jobs 3 books the same profile as --jobs 1";

    // The room times and the blasts of the rooms reached the achievements.
    Restart(one);
    // Taken after the restart, so the figures come from the files. The restart was also needed
    // because Profile had just switched to the other folder.
    AchievementManager& achievements = AchievementManager::Instance();
    EXPECT_GT(achievements.totalGameTime, 0);
    EXPECT_GT(achievements.blast_smallbomb, 0);
    EXPECT_GT(achievements.blast_linebomb, 0);
    EXPECT_GT(achievements.blast_colorbomb, 0);
    EXPECT_GT(achievements.blast_randombomb, 0);
    EXPECT_EQ(achievements.crack_ice, 0) << "these rooms hold no frozen tiles";
}

// Two programs on one data folder once lost each other's updates. While one game holds the
// folder, a second one (here autoplay booking into it) is refused, and the files stay as they were.
TEST_F(PlayerProgressTest, ASecondGameOnTheDataFolderIsRefusedAndChangesNothing) {
    const std::filesystem::path folder = base / "shared";
    std::string out;
    const std::vector<std::string> booking = {"autoplay",     "--stage", "1",      "--rooms", "1",
                                              "--max-moves",  "0",       "--jobs", "1",       "--data-dir",
                                              folder.string()};
    ASSERT_EQ(Run(folder, booking, &out), 0);
    const std::string preferences = ReadFileText(folder / "preferences.json").value_or("");
    const std::string save = ReadFileText(folder / "qm7save.dat").value_or("");
    // An empty save would let the comparison after the refused run pass although nothing had ever
    // been stored.
    ASSERT_FALSE(save.empty());

    // The first game: another process that holds the folder until told to go.
    DataFolderLock::ReleaseAllForTests();
    // Two pipes keep the processes in step. The child writes to `ready` once it holds the folder,
    // then blocks on `release` until the parent writes there. Without the first signal the parent
    // could start its run before the folder is taken.
    int ready[2];
    int release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    // This process gave up its own hold from the first booking just before, so the child starts
    // without it and can take the folder itself.
    const pid_t first = ::fork();
    ASSERT_GE(first, 0);
    if (first == 0) {
        DataFolderLock::HoldForRun(folder);
        char c = 0;
        [[maybe_unused]] ssize_t n = ::write(ready[1], "r", 1);
        n = ::read(release[0], &c, 1);
        // Ends the child at once, without exit handlers or destructors, so the copied test program
        // does not go on to run tests or clean up the shared folder.
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);

    ::testing::internal::CaptureStderr();
    // Run captures stdout only, so a stderr capture around it does not clash.
    EXPECT_EQ(Run(folder, booking, &out), 1);
    const std::string err = ::testing::internal::GetCapturedStderr();
    // The refusal has to name the process that holds the folder, which is the child's id as fork
    // returned it.
    EXPECT_NE(err.find("keymaze: the data folder " + folder.string() +
                       " is in use by another keymaze (process " + std::to_string(first) + ")"),
              std::string::npos)
        << err;
    EXPECT_EQ(out.find("STAGE,"), std::string::npos) << "refused before any room is played";
    EXPECT_EQ(ReadFileText(folder / "preferences.json").value_or(""), preferences);
    EXPECT_EQ(ReadFileText(folder / "qm7save.dat").value_or(""), save);

    // This byte lets the child's read return and the child exit. waitpid then makes sure that it
    // is gone before the last run, which needs the folder free.
    [[maybe_unused]] const ssize_t n = ::write(release[1], "x", 1);
    int status = 0;
    ::waitpid(first, &status, 0);
    for (int fd : {ready[0], ready[1], release[0], release[1]}) {
        ::close(fd);
    }
    EXPECT_EQ(Run(folder, booking, &out), 0) << "free again once the first game has gone";
}

TEST_F(PlayerProgressTest, AutoplayWithoutADataFolderLeavesTheProfileAlone) {
    const std::filesystem::path folder = base / "own";
    std::string out;
    // Restart has already made this the current data folder, but the command line names none.
    // Booking has to be asked for with --data-dir and must not happen just because a folder is
    // set.
    ASSERT_EQ(Run(folder, {"autoplay", "--stage", "1", "--rooms", "1", "--max-moves", "0"}, &out), 0);
    EXPECT_FALSE(std::filesystem::exists(folder / "preferences.json"));
    EXPECT_FALSE(std::filesystem::exists(folder / "qm7save.dat"));
}

TEST_F(PlayerProgressTest, TheGameSceneBooksAWonRoomOfTheProfileAndMovesOn) {
    const std::filesystem::path folder = base / "game";
    Restart(folder);
    Random::InitState(3);
    Player& player = PlayerSession::Open();
    // A new player starts beside the maze's entrance: 1b on the first stage.
    PlayerSession::EnterStartingRoom(player);
    // Both fields name the same room: the index counts from zero, so 1 is the second room of the
    // stage, labelled 1b. Its score is read at index 1 of cachedStageScore below.
    ASSERT_EQ(player.gameLevel, 1);
    ASSERT_EQ(player.gameLevelRoomNum, "1b");
    PlayerSession::SetPlaysProfileRoom(true);
    GameScene::SetRoom(player.currentStage, player.gameLevel);
    // Builds the profile's own game scene and turns the bot on before the first frame. The raised
    // time scale gets through the room in fewer frames, and TearDown sets it back.
    SceneManager::RegisterScene("GameProfileBot", [](Scene& scene) {
        GameLayer* layer = PlayerSession::BuildGameScene(scene, false);
        layer->bot.autoPlay = true;
        layer->bot.autoPlayMoveLimit = 0;
        Time::SetTimeScale(GameConstants::DEBUG_AUTO_PLAY_TIMESCALE);
    });
    HeadlessPlatform platform;
    Application::SetPlatform(&platform);
    SceneManager::LoadScene("GameProfileBot");
    // gamePlayed leaves zero when the win is booked, so it ends the loop as well as proving the
    // booking. The limit stops a room that is never won.
    for (int i = 0; i < 40000 && player.gamePlayed == 0; ++i) {
        platform.RunFrames(1);
    }
    Application::SetPlatform(nullptr);
    ASSERT_EQ(player.gamePlayed, 1) << "the won room is booked";
    const int score = player.cachedStageScore[1];
    EXPECT_GT(score, 0);
    EXPECT_EQ(player.totalScore, score);
    EXPECT_TRUE(std::filesystem::exists(folder / "qm7save.dat"));

    // The completion screen's turn: on to the next room of the main path (1b 1a 2a ...), with
    // its label, kept on disk.
    ASSERT_TRUE(GameScene::NextRoom().requestLevelCompleteDialog);
    // Called by hand in place of the completion screen. It moves the profile to the next room and
    // stores it, and the restart that follows shows that the move reached the disk and was not
    // just held in memory.
    GameScene::NextRoom().requestLevelCompleteDialog();
    Restart(folder);
    Player& again = *Player::Instance();
    EXPECT_EQ(again.currentStage, 1);
    EXPECT_EQ(again.totalScore, score);
    EXPECT_EQ(again.gamePlayed, 1);
    EXPECT_EQ(again.cachedStageScore[1], score);
    // The index drops from 1 to 0 because the path leads from 1b back to 1a. The next room follows
    // the maze and not the numbering.
    EXPECT_EQ(again.gameLevel, 0);
    EXPECT_EQ(again.gameLevelRoomNum, "1a");
}

TEST_F(PlayerProgressTest, ARoomsTimeCountsToItsEndThoughTheAppLostFocusAfterTheKey) {
    const std::filesystem::path folder = base / "focus";
    Restart(folder);
    Random::InitState(3);
    Player& player = PlayerSession::Open();
    PlayerSession::EnterStartingRoom(player);
    AchievementManager& achievements = AchievementManager::Instance();
    // Unlocked before the room begins, so there is one achievement for the start of the room to
    // record. The checks on the level-start fields below rest on it.
    achievements.achievementUnlocked[AC_COMPLETE_THE_1ST_LEVEL] = true;
    PlayerSession::SetPlaysProfileRoom(true);
    SceneManager::RegisterScene("GameProfileBot", [](Scene& scene) {
        GameLayer* layer = PlayerSession::BuildGameScene(scene, false);
        layer->bot.autoPlay = true;
        layer->bot.autoPlayMoveLimit = 0;
        Time::SetTimeScale(GameConstants::DEBUG_AUTO_PLAY_TIMESCALE);
    });
    HeadlessPlatform platform;
    Application::SetPlatform(&platform);
    SceneManager::LoadScene("GameProfileBot");
    // Negative means not seen yet for both times.
    float start = -1.0f;
    float atFocusLoss = -1.0f;
    // The total stays at zero until the room's time is booked, which is what ends the loop.
    for (int i = 0; i < 40000 && achievements.totalGameTime == 0; ++i) {
        platform.RunFrames(1);
        const GameLayer* layer = GameLayer::Instance();
        if (layer != nullptr && layer->fsm.IsStateActive(GameLayer::fsmGameInProgress)) {
            // Read anew in each frame of play, so the value that remains is the one the room ended
            // with.
            start = layer->goals.gameStartTime;
            if (layer->goals.acquiredKey && atFocusLoss < 0.0f) {
                // The app is left in the bonus phase and comes back.
                atFocusLoss = static_cast<float>(Time::time()) - start;
                // Focus goes and returns between two frames, and only once, since atFocusLoss is
                // no longer negative. Whatever is stored at that moment must not settle the room's
                // time.
                Application::SetFocus(false);
                Application::SetFocus(true);
            }
        }
    }
    Application::SetPlatform(nullptr);
    ASSERT_GT(atFocusLoss, 0.0f) << "the key came down";
    ASSERT_GT(achievements.totalGameTime, 0) << "the room ended";
    EXPECT_EQ(achievements.achievementUnlockedForLevelStart, 1) << "the room start was told";
    EXPECT_TRUE(achievements.levelStartAchievementUnlocked[AC_COMPLETE_THE_1ST_LEVEL]);
    // No frame has run since the loop ended, so the clock still stands at the frame in which the
    // time was booked.
    const float roomSeconds = static_cast<float>(Time::time()) - start;
    // One second of tolerance allows for the total being kept in whole seconds. A time booked at
    // focus loss and again at the end would overshoot it.
    EXPECT_NEAR(achievements.totalGameTime, roomSeconds, 1.0f) << "the whole room, counted once";
    // For example, focus lost at 40.7 seconds is cut to 40, so the total has to be at least 42.
    EXPECT_GE(achievements.totalGameTime, static_cast<int>(atFocusLoss) + 2) << "not the time at focus loss";
}

TEST_F(PlayerProgressTest, PastTheLastLevelFileAResumedRoomPlaysTheStageFileItWasSavedOn) {
    const std::filesystem::path folder = base / "past1000";
    // The stage file a room of stage 1001 draws, and whether the room came from a saved board.
    auto playUntilInProgress = [&](std::uint64_t seed, bool loseFocus) {
        // The seed decides which stage file is drawn, unless the saved room already names one.
        // Passing different seeds is what lets the two cases be told apart.
        Random::InitState(seed);
        Player& player = PlayerSession::Open();
        // Set before the starting room is entered, because that room is looked up in the maze of
        // the current stage.
        player.currentStage = 1001;
        PlayerSession::EnterStartingRoom(player);
        PlayerSession::SetPlaysProfileRoom(true);
        SceneManager::RegisterScene("GameProfile",
                                    [](Scene& scene) { PlayerSession::BuildGameScene(scene, false); });
        SceneManager::LoadScene("GameProfile");
        GameLayer* layer = nullptr;
        for (int i = 0; i < 400 && !(layer && layer->fsm.IsStateActive(GameLayer::fsmGameInProgress)); ++i) {
            // Frames are stepped directly, without a platform. At 0.05 seconds each, the wait ends
            // after 400 * 0.05 = 20 seconds at the latest.
            Application::RunFrame(0.05f);
            layer = GameLayer::Instance();
        }
        EXPECT_TRUE(layer && layer->fsm.IsStateActive(GameLayer::fsmGameInProgress));
        // Taken before the focus loss. The -1 for a missing layer lies outside the range from 100
        // to 999 accepted below, so it cannot pass for a drawn stage.
        const std::pair<int, bool> drawn{layer ? layer->player.levelSubstituteStage : -1,
                                         layer ? layer->gameLoaded : false};
        if (layer && loseFocus) {
            layer->player.dirtyFlag = true; // as after a move
            // Losing focus is what stores the room in play for the next run to resume.
            Application::SetFocus(false);
        }
        return drawn;
    };
    Restart(folder);
    const auto [saved, savedLoaded] = playUntilInProgress(11, true);
    // The substitute has to be one of stages 100 to 999, although the player is on stage 1001.
    EXPECT_GE(saved, 100);
    EXPECT_LE(saved, 999);
    EXPECT_FALSE(savedLoaded);
    Restart(folder);
    // Checked before a scene is built, so the number can only have come from the stored profile.
    EXPECT_EQ(Player::Instance()->levelSubstituteStage, saved) << "stored with the room";
    const auto [resumed, resumedLoaded] = playUntilInProgress(12, false);
    EXPECT_TRUE(resumedLoaded) << "the saved board is restored";
    // Seed 12 by itself leads to another file, as the last part of the test shows, so a match
    // means that the stored number was used and not a new draw.
    EXPECT_EQ(resumed, saved);

    // A room started anew draws again (seed 12 draws another stage file).
    Restart(folder);
    // Drops the room in progress, so the next game finds no board to restore and has to draw its
    // stage file again.
    Player::Instance()->ResetGameLevel();
    const auto [fresh, freshLoaded] = playUntilInProgress(12, false);
    EXPECT_FALSE(freshLoaded);
    EXPECT_NE(fresh, saved);
}

// What `keymaze maze` prints as the main path, as room labels.
std::vector<std::string> PrintedMainPath(const std::string& out) {
    const auto at = out.find("Main path: ");
    // The 11 is the length of "Main path: ". The text from there to the end of the line is split
    // at blanks, so "Main path: 1b 1a 2a" gives 1b, 1a and 2a. The output must contain that line.
    std::istringstream in(out.substr(at + 11, out.find('\n', at) - at - 11));
    std::vector<std::string> labels;
    for (std::string label; in >> label;) {
        labels.push_back(label);
    }
    return labels;
}

TEST_F(PlayerProgressTest, APlayerWalksTheMainPathTheMazeCommandPrintsAndThenTheNextStage) {
    for (const int stage : {1, 5}) {
        SCOPED_TRACE("stage " + std::to_string(stage));
        const std::filesystem::path folder = base / ("walk" + std::to_string(stage));
        std::string out;
        ASSERT_EQ(Run(folder, {"maze", "--stage", std::to_string(stage)}, &out), 0);
        const std::vector<std::string> printed = PrintedMainPath(out);
        ASSERT_FALSE(printed.empty()) << out;

        Restart(folder);
        Player& player = PlayerSession::Open();
        player.currentStage = stage;
        PlayerSession::EnterStartingRoom(player);
        std::vector<std::string> played;
        // Winning the last room of the path changes the stage, which ends the walk. The size limit
        // stops a path that runs in circles, and the comparison below then fails.
        while (player.currentStage == stage && played.size() <= 70) {
            played.push_back(player.gameLevelRoomNum);
            player.levelScore = 100;
            // Completing the room books the score set above, and only then is the next room
            // chosen. Moving on first would book the score to the wrong room.
            player.LevelCompleted();
            PlayerSession::MoveOnAfterWin(player);
        }
        EXPECT_EQ(played, printed) << "every room of the main path, in order, and no dead end";
        EXPECT_EQ(player.currentStage, stage + 1) << "the exit completes the stage";
        // A second maze generated for the same stage, independent of the player's, gives the
        // expected label. Its rooms are numbered after it is generated, since labels are looked up
        // by those numbers.
        MazeManager next;
        next.Generate(stage + 1);
        next.GenerateMazeLevelNum();
        // Room number 0 stands for the entrance, so this asks for the first room behind it.
        EXPECT_EQ(player.gameLevelRoomNum, next.GetMazeRoomNum(PlayerSession::NextRoomOnMainPath(next, 0)))
            << "the next stage starts beside its entrance";
    }
}

TEST_F(PlayerProgressTest, TheStartingRoomIsOneTheMazeShowsAndNotYetWon) {
    MazeManager maze;
    maze.Generate(1);
    maze.GenerateMazeLevelNum();
    // Stage 1 numbers its rooms 1a = 1, 1b = 2, 2a = 3, 3a = 4, 3b = 5; the path runs 1b 1a 2a 3a.
    PlayerSession::RoomScores none{};
    PlayerSession::RoomScores wonThree{};
    // Scores are indexed from zero, so these three are rooms 1, 2 and 3: 1a, 1b and 2a. A score
    // above zero counts as won.
    wonThree[0] = wonThree[1] = wonThree[2] = 50;
    struct Case {
        const char* what;
        // Refers to one of the two score tables above, which must outlive the cases.
        const PlayerSession::RoomScores& scores;
        // Counts from zero while `room` counts from one: gameLevel 2 is room 3, or 2a. As that
        // room is won and has no board in progress, the player goes on to room 4, or 3a.
        int gameLevel;
        bool boardInProgress;
        int room;
    } cases[] = {
        {"a new profile (room index 0: 1a, not shown yet)", none, 0, false, 2},
        {"the room beside the entrance", none, 1, false, 2},
        {"a room not shown is not played from a saved board", none, 4, true, 2},
        {"after 1a 1b 2a were won, 2a is not replayed", wonThree, 2, false, 4},
        {"a won room with its board in progress is resumed", wonThree, 1, true, 2},
        {"a shown room not yet won stays", wonThree, 3, false, 4},
        {"a room index outside the maze", none, 60, false, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlayerSession::StartingRoom(maze, c.scores, c.gameLevel, c.boardInProgress), c.room)
            << c.what;
    }
}

TEST_F(PlayerProgressTest, TheMainPathLeadsFromTheEntranceToTheExitAndBackOutOfDeadEnds) {
    for (const int stage : {1, 7, 30}) {
        MazeManager maze;
        maze.Generate(stage);
        maze.GenerateMazeLevelNum();
        std::set<int> path;
        // The walk starts at the entrance, which is not a room to play and so never enters `path`.
        int room = MazeManager::kEntranceLevelNum;
        while (path.size() <= 70) {
            room = PlayerSession::NextRoomOnMainPath(maze, room);
            if (room == maze.mazeExitLevelNum) {
                break;
            }
            // insert reports a room that is already in the set, so a path that loops fails at the
            // first repeat.
            ASSERT_TRUE(path.insert(room).second) << "stage " << stage << " room " << room;
        }
        ASSERT_EQ(room, maze.mazeExitLevelNum) << stage;
        // The set holds the rooms between entrance and exit, with neither end counted. Matching
        // the shortest path's length shows that the walk makes no detour.
        EXPECT_EQ(static_cast<int>(path.size()), maze.mazeShortestPath) << stage;
        // A room off the path is followed by a room of the path (or the exit).
        const int rooms = MazeManager::GetTotalRooms(stage);
        int offPath = 0;
        for (int r = 1; r <= rooms; ++r) {
            // A negative position marks a room number with no place in this maze, and such numbers
            // are skipped.
            if (path.count(r) == 0 && maze.GetMazeRoomPosition(r).x >= 0) {
                ++offPath;
                // From a dead end, a single step has to be enough to get back to the main path or
                // to the exit.
                const int next = PlayerSession::NextRoomOnMainPath(maze, r);
                EXPECT_TRUE(path.count(next) != 0 || next == maze.mazeExitLevelNum) << stage << " " << r;
            }
        }
        // Makes sure that the loop above met at least one dead end, since it would also pass
        // without checking any. Stage 1 is not held to this.
        if (stage > 1) {
            EXPECT_GT(offPath, 0) << "stage " << stage << " has dead ends";
        }
    }
}

} // namespace
} // namespace km
