// `keymaze levels verify` on files that are missing or broken: each is named, the rest are still
// checked, and the run fails with 1.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace km {
namespace {

// Parses and runs one command line the way main does: usage errors give 2.
int RunCommand(const std::vector<std::string>& args) {
    return RunCommandLine(args);
}

TEST(LevelsCommandTest, VerifyNamesEveryFileItCannotUseAndFails) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("keymaze_levels_verify_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string missing = (dir / "Missing.json").string();
    const std::string broken = (dir / "Broken.json").string();
    std::ofstream(broken) << "{\"layers\": [";

    ::testing::internal::CaptureStderr();
    EXPECT_EQ(RunCommand({"levels", "verify", missing, broken}), 1);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(missing + ": cannot be read"), std::string::npos) << err;
    EXPECT_NE(err.find(broken + ": not JSON"), std::string::npos) << err;
    EXPECT_EQ(RunCommand({"levels", "verify"}), 2) << "no file named is a usage error";
    std::filesystem::remove_all(dir);
}

TEST(LevelsCommandTest, VerifyReportsFixedTilesThatAlreadyMatch) {
    // A shipped room whose three layout coins stood in one column: it could never be set up.
    const std::string file =
        (std::filesystem::path(KEYMAZE_TEST_FIXTURES) / "levels" / "coin_column.json").string();
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(RunCommand({"levels", "verify", file}), 1);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find(file + ": room 1: rule 12: 12. fixed tiles form a ready-made match"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find(file + ": 0 of 1 rooms accepted"), std::string::npos) << out;
}

} // namespace
} // namespace km
