// The command line as a user meets it: flags that must be refused naming themselves, help,
// scene names, and the debug switch.
#include "app/command_line.h"
#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/core/settings.h"
#include "engine/storage/app_preferences.h"
#include "foundation/tq_storage.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace km {
namespace {

// Runs whole command lines through RunCommandLine inside the test process and judges them as a
// user would, by exit code, stdout and stderr, which Run gathers into an Outcome. The fixture
// gives each test an empty data folder and resets the process-wide state before and after it. It
// resets nothing between two Run calls of one test, so files left by one command are still there
// for the next, and some checks depend on that order.
struct Outcome {
    int code = 0;
    std::string out;
    std::string err;
};

class CommandLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep test processes running side by side, and the tests
        // within one, out of each other's folders.
        folder = std::filesystem::temp_directory_path() /
                 ("keymaze-command-line-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids are reused, so a run that died before TearDown could have left files here
        // that would upset the checks that a file does not exist.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        // These settings belong to the process, not to the fixture: without these calls a test
        // would start with the data folder of the test before it.
        Paths::SetDataFolder(folder);
        Application::ResetForTests();
        TQStorage::Use(nullptr);
        AppPreferences::ResetForTests(folder);
    }
    void TearDown() override {
        Application::ResetForTests();
        Settings::Reset();
        // The debug test switches logging on. Undone here, and the log file let go before its
        // folder is deleted, so later tests start quiet.
        TQDebug::SetEnabled(false);
        TQDebug::SetLogFile({});
        std::filesystem::remove_all(folder);
    }
    // Takes the arguments without a program name. Calls cannot nest, because gtest allows one
    // capture per stream at a time; both captures are ended before returning so that the next call
    // can start its own.
    static Outcome Run(const std::vector<std::string>& args) {
        Outcome result;
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        result.code = RunCommandLine(args);
        result.err = ::testing::internal::GetCapturedStderr();
        result.out = ::testing::internal::GetCapturedStdout();
        return result;
    }
    // A missing file reads as "", so a search in the result fails with a message instead of
    // throwing.
    static std::string Text(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::filesystem::path folder;
};

TEST_F(CommandLineTest, ASeedIsAWholeNumberUpTo2To64Minus1InEveryCommand) {
    // Once "-5" was read as 2^64-5 and a seed past 2^64-1 was clamped to it, without a word.
    const std::vector<std::vector<std::string>> commands = {
        {"board", "--stage", "1", "--room", "1"},
        {"autoplay", "--stage", "1", "--rooms", "1"},
        {"screenshot", "--scene", "Demo", "--out", (folder / "x.png").string()},
        {"play", "--scene", "Demo"},
        {"levels", "generate", "--stages", "1-1", "--out", (folder / "levels").string()},
    };
    for (const auto& command : commands) {
        // 18446744073709551616 is 2^64, one past the largest seed; the rest are signs, an empty
        // value, other notations and stray spaces, which a lenient number parser could let
        // through.
        for (const char* seed :
             {"-5", "18446744073709551616", "99999999999999999999999", "+3", "", "1e3", "0x10", " 5", "5 "}) {
            SCOPED_TRACE(command[0] + " --seed \"" + seed + "\"");
            std::vector<std::string> args = command;
            // The seed goes last onto an otherwise complete command, which leaves it as the thing
            // to refuse.
            args.insert(args.end(), {"--seed", seed});
            const Outcome run = Run(args);
            EXPECT_EQ(run.code, kUsageExitCode);
            EXPECT_NE(run.err.find("--seed: wants a whole number from 0 to 18446744073709551615, got \"" +
                                   std::string(seed) + "\""),
                      std::string::npos)
                << run.err;
        }
    }
    // The exit code alone would not show that a command wrote output before refusing its seed.
    EXPECT_FALSE(std::filesystem::exists(folder / "x.png"));
    EXPECT_FALSE(std::filesystem::exists(folder / "levels"));

    // The largest seed must come back digit for digit. Passed through a double it would turn into
    // 18446744073709551616; the comma in the searched text also pins where the number ends.
    const Outcome largest =
        Run({"board", "--stage", "1", "--room", "1", "--json", "--seed", "18446744073709551615"});
    ASSERT_EQ(largest.code, 0) << largest.err;
    EXPECT_NE(largest.out.find("\"seed\": 18446744073709551615,"), std::string::npos)
        << largest.out.substr(0, 80);
}

TEST_F(CommandLineTest, HelpScenesAndSizesReadAsTheyShould) {
    const Outcome help = Run({"help"});
    EXPECT_EQ(help.code, 0) << help.err;
    EXPECT_EQ(help.out, Run({"--help"}).out) << "the same text as --help";
    EXPECT_NE(help.out.find("Subcommands:"), std::string::npos) << help.out;

    const Outcome generate = Run({"help", "levels", "generate"});
    EXPECT_EQ(generate.code, 0);
    EXPECT_NE(generate.out.find("Usage: keymaze levels generate"), std::string::npos) << generate.out;
    EXPECT_NE(generate.out.find("--stages"), std::string::npos) << generate.out;
    EXPECT_EQ(Run({"help", "nosuch"}).code, kUsageExitCode);

    // An unknown scene is a usage error listing the scenes, before a window is asked for.
    for (const char* command : {"play", "screenshot"}) {
        SCOPED_TRACE(command);
        std::vector<std::string> args = {command, "--scene", "Nope"};
        // With an output path given, the refusal cannot be about a missing --out.
        if (std::string(command) == "screenshot") {
            args.insert(args.end(), {"--out", (folder / "x.png").string()});
        }
        const Outcome unknown = Run(args);
        EXPECT_EQ(unknown.code, kUsageExitCode);
        // The start and the end of the scene list are checked separately, so scenes added between
        // them do not break the test.
        EXPECT_NE(unknown.err.find("--scene: unknown scene \"Nope\"; known scenes: Loading, MainMenu, "),
                  std::string::npos)
            << unknown.err;
        EXPECT_NE(unknown.err.find("Demo, Game, GameAutoPlay"), std::string::npos) << unknown.err;
        const Outcome listed = Run({command, "--help"});
        EXPECT_EQ(listed.code, 0);
        EXPECT_NE(listed.out.find("Demo, Game, GameAutoPlay"), std::string::npos) << listed.out;
    }

    // "0x0" has the right form but lies outside the range, while "1,2" below lacks its third part.
    const Outcome size = Run({"play", "--size", "0x0"});
    EXPECT_EQ(size.code, kUsageExitCode);
    EXPECT_NE(size.err.find("--size: wants WxH with sides 100..8192, got \"0x0\""), std::string::npos)
        << size.err;
    const Outcome swap = Run({"board", "--stage", "1", "--room", "1", "--swap", "1,2"});
    EXPECT_EQ(swap.code, kUsageExitCode);
    EXPECT_NE(swap.err.find("--swap: wants X,Y,DIR"), std::string::npos) << swap.err;
}

TEST_F(CommandLineTest, TheDebugFlagOrSettingWritesTheDebugLog) {
    const std::filesystem::path log = folder / "debug.log";
    const std::vector<std::string> room = {"autoplay", "--stage", "1", "--rooms", "1", "--jobs", "1"};
    // Puts the global flags ahead of the subcommand and its own flags.
    auto with = [&](std::vector<std::string> front) {
        front.insert(front.end(), room.begin(), room.end());
        return front;
    };

    // This has to run first, since the later runs create the log.
    ASSERT_EQ(Run(with({"--data-dir", folder.string()})).code, 0);
    EXPECT_FALSE(std::filesystem::exists(log)) << "off by default";

    const Outcome flag = Run(with({"--data-dir", folder.string(), "--debug"}));
    ASSERT_EQ(flag.code, 0) << flag.err;
    EXPECT_NE(Text(log).find(", STAGE,1,LEVEL,1,"), std::string::npos) << Text(log);
    EXPECT_NE(flag.err.find("STAGE,1,LEVEL,1,"), std::string::npos) << "the log goes to stderr too";
    // Otherwise the text left by the --debug run would satisfy the check on the config run.
    std::filesystem::remove(log);

    const std::filesystem::path config = folder / "debug.json";
    // The temporary stream closes at the end of the statement, so the file is complete before Run
    // reads it.
    std::ofstream(config) << R"({"debug": true})";
    ASSERT_EQ(Run(with({"--data-dir", folder.string(), "--config", config.string()})).code, 0);
    EXPECT_NE(Text(log).find(", STAGE,1,LEVEL,1,"), std::string::npos) << Text(log);

    std::ofstream(config, std::ios::trunc) << R"({"debug": "sometimes"})";
    const Outcome bad = Run(with({"--config", config.string()}));
    EXPECT_EQ(bad.code, 1);
    EXPECT_NE(bad.err.find("\"debug\" must be true or false, not \"sometimes\""), std::string::npos)
        << bad.err;
}

TEST_F(CommandLineTest, AutoplayPlaysAtTheBotsClockOrAtThePlayers) {
    // game_s / frames: 1/6 s of game time per frame at the bot's clock, 1/60 s at the player's.
    struct Case {
        // Empty means no --clock flag, which must give the same pace as "bot".
        std::vector<std::string> clock;
        double secondsPerFrame;
    };
    const std::vector<Case> cases = {
        {{}, 1.0 / 6.0}, {{"--clock", "bot"}, 1.0 / 6.0}, {{"--clock", "player"}, 1.0 / 60.0}};
    for (const Case& c : cases) {
        std::vector<std::string> args = {"autoplay", "--stage", "1", "--rooms", "1", "--jobs", "1"};
        args.insert(args.end(), c.clock.begin(), c.clock.end());
        SCOPED_TRACE(c.clock.empty() ? "default" : c.clock[1]);
        const Outcome run = Run(args);
        ASSERT_EQ(run.code, 0) << run.err;
        EXPECT_NE(run.out.find("STAGE,1,LEVEL,1,"), std::string::npos) << run.out;
        double game = 0.0;
        long frames = 0;
        const std::size_t summary = run.out.find("autoplay: rooms=1 ");
        ASSERT_NE(summary, std::string::npos) << run.out;
        // Both searches start at the summary, so a field of the same name printed earlier is not
        // picked up.
        const std::size_t g = run.out.find("game_s=", summary);
        const std::size_t f = run.out.find(" frames=", summary);
        ASSERT_NE(g, std::string::npos);
        ASSERT_NE(f, std::string::npos);
        // 7 and 8 are the lengths of "game_s=" and " frames="; the conversions stop at the first
        // character that is not part of the number.
        game = std::stod(run.out.substr(g + 7));
        frames = std::stol(run.out.substr(f + 8));
        // Rules out a division by zero and keeps rounding in the printed time small against the
        // total.
        ASSERT_GT(frames, 100);
        // The 2% margin accepts about 0.163 to 0.170 s for the bot's clock, far from the player's
        // 0.0167 s.
        EXPECT_NEAR(game / static_cast<double>(frames), c.secondsPerFrame, c.secondsPerFrame * 0.02)
            << run.out.substr(summary);
    }

    const Outcome bad = Run({"autoplay", "--stage", "1", "--rooms", "1", "--clock", "fast"});
    EXPECT_EQ(bad.code, kUsageExitCode);
    EXPECT_NE(bad.err.find("--clock"), std::string::npos) << bad.err;
    EXPECT_EQ(bad.out.find("autoplay: rooms="), std::string::npos) << "nothing played";
    const Outcome help = Run({"autoplay", "--help"});
    EXPECT_NE(help.out.find("--clock"), std::string::npos) << help.out;
}

} // namespace
} // namespace km
