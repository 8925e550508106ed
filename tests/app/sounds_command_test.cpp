// `keymaze sounds`: the named sounds written as WAV files; an unknown name or an unusable folder
// is named and fails with 1, writing nothing more.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace km {
namespace {

TEST(SoundsCommandTest, WritesTheNamedSoundsAndNamesWhatItCannotDo) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("keymaze_sounds_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);

    ::testing::internal::CaptureStdout();
    EXPECT_EQ(
        RunCommandLine({"sounds", "--out", (dir / "new").string(), "--name", "CoinGet", "--name", "Tick"}),
        0);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("CoinGet "), std::string::npos) << out;
    EXPECT_EQ(std::filesystem::directory_iterator(dir / "new")->path().extension(), ".wav");
    // 44 header bytes and 16-bit samples: a 0.04 s tick is 1764 frames.
    EXPECT_EQ(std::filesystem::file_size(dir / "new" / "Tick.wav"), 44u + 2u * 1764u);
    EXPECT_GT(std::filesystem::file_size(dir / "new" / "CoinGet.wav"), 44u);

    ::testing::internal::CaptureStderr();
    EXPECT_EQ(RunCommandLine({"sounds", "--out", (dir / "other").string(), "--name", "NoSuchSound"}), 1);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("\"NoSuchSound\""), std::string::npos) << err;
    EXPECT_FALSE(std::filesystem::exists(dir / "other"));

    std::ofstream(dir / "file") << "x";
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(RunCommandLine({"sounds", "--out", (dir / "file" / "sub").string(), "--name", "Tick"}), 1);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find((dir / "file" / "sub").string()),
              std::string::npos);
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace km
