// keymaze board --saved: a room started from the saved-board string of another run is the same
// board, and a string that does not fit starts the room fresh.
#include "app/command_line.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <vector>

namespace km {
namespace {

int RunBoard(std::vector<std::string> args, std::string& out) {
    args.insert(args.begin(), {"board", "--stage", "1", "--room", "2", "--json"});
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const int code = RunCommandLine(args);
    out = ::testing::internal::GetCapturedStdout();
    ::testing::internal::GetCapturedStderr();
    return code;
}

TEST(BoardSavedCommand, ASavedBoardComesBackAsItWas) {
    std::string out;
    ASSERT_EQ(RunBoard({"--seed", "4", "--swap", "3,3,up", "--swap", "4,4,left"}, out), 0);
    const auto first = nlohmann::json::parse(out);
    const std::string saved = first["saved"];
    EXPECT_EQ(std::count(saved.begin(), saved.end(), '~'), 216);
    ASSERT_EQ(RunBoard({"--seed", "77", "--saved", saved}, out), 0);
    const auto again = nlohmann::json::parse(out);
    EXPECT_EQ(again["state"], "fsmWaitForTouch");
    EXPECT_EQ(again["saved"], saved);
    EXPECT_EQ(again["cells"], first["cells"]);

    ASSERT_EQ(RunBoard({"--seed", "77", "--saved", "1~2~3"}, out), 0);
    const auto fresh = nlohmann::json::parse(out);
    EXPECT_EQ(fresh["state"], "fsmWaitForTouch");
    EXPECT_NE(fresh["cells"], first["cells"]);
}

} // namespace
} // namespace km
