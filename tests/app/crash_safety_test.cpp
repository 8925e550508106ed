// Crash safety: a game process saving its profile, settings, save file, saved board and cached
// leaderboard is killed (SIGKILL) at random moments, again and again; after every kill a start
// on the folder loads a complete profile that lost at most the save in progress, sets no file
// aside, and the temporary files of writes cut short do not pile up.
#include "app/player_session.h"
#include "engine/core/application.h"
#include "engine/core/paths.h"
#include "engine/storage/app_preferences.h"
#include "engine/storage/encrypted_preferences.h"
#include "foundation/tq_storage.h"
#include "online/aws_manager.h"
#include "progress/player.h"
#include "progress/save_file.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace km {
namespace {

// What a start sees of the folder; the saver announces each state before saving it ("will")
// and again once the save returned ("done").
struct State {
    long long gamePlayed = 0;
    long long totalScore = 0;
    int movedStep = 0;
    bool boardSaved = false;
    int volumeTenths = 0;
    int boardTopPlayer = 0; // the cached leaderboard's "TopPlayer", 0 when there is none

    std::string Text() const {
        std::ostringstream out;
        out << gamePlayed << ' ' << totalScore << ' ' << movedStep << ' ' << boardSaved << ' ' << volumeTenths
            << ' ' << boardTopPlayer;
        return out.str();
    }
    static State FromText(const std::string& text) {
        State s;
        std::istringstream in(text);
        in >> s.gamePlayed >> s.totalScore >> s.movedStep >> s.boardSaved >> s.volumeTenths >>
            s.boardTopPlayer;
        return s;
    }
};

// A room in progress as the board saves it.
const std::string kBoard = [] {
    std::ifstream in(std::string(KEYMAZE_SOURCE_DIR) + "/fuzz/board_string/corpus/stage1_room1.txt");
    std::stringstream text;
    text << in.rdbuf();
    std::string board = text.str();
    while (!board.empty() && (board.back() == '\n' || board.back() == '\r')) {
        board.pop_back();
    }
    return board;
}();

constexpr int kMovesPerRoom = 3;

class CrashSafetyTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder =
            std::filesystem::temp_directory_path() / ("keymaze-crash-safety-" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        ASSERT_FALSE(kBoard.empty());
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // A start of the game on the folder, as main opens it.
    static Player& Start(const std::filesystem::path& folder) {
        Application::ResetForTests();
        TQStorage::Use(nullptr);
        Paths::SetDataFolder(folder);
        AppPreferences::ResetForTests(folder);
        return PlayerSession::Open();
    }

    static State Observe(Player& player) {
        State s;
        s.gamePlayed = player.gamePlayed;
        s.totalScore = player.totalScore;
        s.movedStep = player.levelMovedStep;
        s.boardSaved = !player.levelBoardString.empty();
        s.volumeTenths = static_cast<int>(std::lround(player.musicVolume() * 10.0f));
        AWSManager* aws = AWSManager::Instance();
        aws->ReadAllLBDataFromFile();
        const auto& board = aws->Board(LB_SPAN::ALLTIME);
        s.boardTopPlayer = board ? board->TopPlayer : 0;
        return s;
    }

    // The saver: starts on the folder, then saves for ever, one save at a time, each announced
    // on `out` before it begins and after it returned.
    [[noreturn]] static void Saver(const std::filesystem::path& folder, int out) {
        Player& player = Start(folder);
        State state = Observe(player);
        auto say = [&](const char* what) {
            const std::string line = std::string(what) + ' ' + state.Text() + '\n';
            if (::write(out, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
                ::_exit(3);
            }
        };
        say("done");
        for (long long round = 0;; ++round) {
            for (int move = 1; move <= kMovesPerRoom; ++move) {
                // The board's save after a move: the room in progress and the profile.
                state.movedStep = move;
                state.boardSaved = true;
                say("will");
                player.levelMovedStep = move;
                player.levelScore = 100 * move;
                player.levelBoardString = kBoard;
                player.dirtyFlag = true;
                if (!player.SavePlayer()) {
                    ::_exit(4);
                }
                say("done");
                // A setting changed, saved as the settings dialog saves it when it closes.
                state.volumeTenths = (state.volumeTenths + 3) % 11;
                say("will");
                player.SetMusicVolume(static_cast<float>(state.volumeTenths) / 10.0f);
                if (!player.SavePlayer()) {
                    ::_exit(4);
                }
                say("done");
                // A leaderboard downloaded and cached.
                state.boardTopPlayer = state.boardTopPlayer % 1000 + 1;
                say("will");
                const nlohmann::json board = {
                    {"TopPlayer", state.boardTopPlayer},
                    {"TopScoreList", nlohmann::json::array({{{"N", "Ann"}, {"V", 900}, {"ID", "a"}}})},
                    {"RangeScoreList", nlohmann::json::array({{{"R", 100}, {"C", 5}}})}};
                if (!AWSManager::Instance()->WriteLBDataToFile(board.dump(),
                                                               AWSManager::FileName(LB_SPAN::ALLTIME))) {
                    ::_exit(5);
                }
                say("done");
            }
            // The room won and booked: the room table, the totals and the save file.
            const int room = static_cast<int>(round % 30);
            const int best = player.cachedStageScore[room];
            const int score = 1000 + static_cast<int>(round);
            player.gameLevel = room;
            player.levelScore = score;
            state.gamePlayed += 1;
            state.totalScore += score > best ? score - best : 0;
            state.movedStep = 0;
            state.boardSaved = false;
            say("will");
            if (!player.LevelCompleted(CompletedRoom{score, 1, 1}).saved) {
                ::_exit(6);
            }
            say("done");
        }
    }

    // A start after the kill, in a process of its own: what it loaded, and what is wrong with
    // the folder ("" when nothing).
    static void Loader(const std::filesystem::path& folder, int out) {
        std::string problems;
        Player& player = Start(folder);
        const State state = Observe(player);
        // The profile is whole: the totals agree with the room table they were booked from.
        long long tableScore = 0;
        std::istringstream table(player.CurrentStageLevelInfo());
        std::string field;
        for (int i = 0; std::getline(table, field, '|'); ++i) {
            if (i % 2 == 0 && !field.empty()) {
                tableScore += std::stoll(field);
            }
        }
        if (tableScore != player.totalScore) {
            problems += " the total score " + std::to_string(player.totalScore) +
                        " is not the room table's " + std::to_string(tableScore) + ";";
        }
        const EncryptedPreferences* store = TQStorage::Store();
        const SaveFile::ReadResult saved =
            store == nullptr ? SaveFile::ReadResult{} : SaveFile::Read(store->Cipher());
        // A profile without a score has no save file yet.
        const bool noneYet = saved.status == SaveFile::Status::MISSING && player.totalScore == 0;
        if (!noneYet && (saved.status != SaveFile::Status::OK || saved.data.TotalScore != player.totalScore ||
                         saved.data.StageLevelInfo != player.CurrentStageLevelInfo())) {
            problems += " the save file does not hold the profile (" + saved.error + ");";
        }
        // A kill may leave the temporary file of the write it cut short (the next write of that
        // file removes it); more than one per file means they pile up with every crash.
        std::map<std::string, int> temporaries;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            if (name.find(".bad-") != std::string::npos) {
                problems += " " + name + " was set aside;";
            }
            if (const auto tmp = name.find(".tmp");
                tmp != std::string::npos && ++temporaries[name.substr(0, tmp)] == 2) {
                problems += " temporary files of " + name.substr(0, tmp) + " pile up;";
            }
        }
        const std::string line = state.Text() + "|" + problems + "\n";
        ::_exit(::write(out, line.data(), line.size()) == static_cast<ssize_t>(line.size()) ? 0 : 3);
    }

    // Runs `child(folder, fd)` in a forked process and returns everything it wrote; kills it
    // with SIGKILL `killAfterUs` microseconds after its first line when that is >= 0.
    std::string Child(void (*child)(const std::filesystem::path&, int), long killAfterUs, int* status) {
        int fds[2];
        EXPECT_EQ(::pipe(fds), 0);
        std::fflush(nullptr);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(fds[0]);
            child(folder, fds[1]);
            ::_exit(0);
        }
        ::close(fds[1]);
        std::string text;
        char buffer[4096];
        bool killed = killAfterUs < 0;
        for (;;) {
            if (!killed && text.find('\n') != std::string::npos) {
                ::usleep(static_cast<useconds_t>(killAfterUs));
                ::kill(pid, SIGKILL);
                killed = true;
            }
            const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
            if (n <= 0) {
                break;
            }
            text.append(buffer, static_cast<std::size_t>(n));
        }
        ::close(fds[0]);
        ::waitpid(pid, status, 0);
        return text;
    }

    std::filesystem::path folder;
};

TEST_F(CrashSafetyTest, EveryStartAfterAKillLoadsTheProfileLosingAtMostTheSaveInProgress) {
    std::mt19937 random(std::random_device{}());
    // From within the first saves to well into the run (a sanitizer build saves slower).
    std::uniform_int_distribution<long> delay(0, 40000);
    constexpr int kKills = 60;
    long long longestRun = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        const long after = delay(random);
        int status = 0;
        const std::string said = Child(&CrashSafetyTest::Saver, after, &status);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the saver stopped by itself (status " << status << ") after: " << said.substr(0, 400);
        // The last save that returned, and the one that was under way when the kill came.
        std::string done;
        std::string underWay;
        std::istringstream lines(said);
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("done ", 0) == 0) {
                done = line.substr(5);
                underWay.clear();
            } else if (line.rfind("will ", 0) == 0) {
                underWay = line.substr(5);
            }
        }
        ASSERT_FALSE(done.empty()) << "the saver was killed before its start ended";
        longestRun = std::max(longestRun, static_cast<long long>(std::count(said.begin(), said.end(), '\n')));

        const std::string loaded = Child(&CrashSafetyTest::Loader, -1, &status);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the start failed: " << loaded;
        const std::size_t bar = loaded.find('|');
        ASSERT_NE(bar, std::string::npos) << loaded;
        const std::string state = loaded.substr(0, bar);
        const std::string problems = loaded.substr(bar + 1, loaded.find('\n') - bar - 1);
        EXPECT_EQ(problems, "") << "kill " << kill << " after " << after << " us";
        EXPECT_TRUE(state == done || (!underWay.empty() && state == underWay))
            << "kill " << kill << " after " << after << " us: the start loaded " << state
            << "; the last save was " << done << (underWay.empty() ? "" : ", the one under way " + underWay);
        // The next saver goes on from what this start loaded.
        ASSERT_EQ(State::FromText(state).Text(), state);
    }
    // The kills came in the middle of saving, not only before it began.
    EXPECT_GT(longestRun, 4 * kMovesPerRoom);
}

} // namespace
} // namespace km
