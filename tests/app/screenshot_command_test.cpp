// `keymaze screenshot` end to end: the Demo scene rendered headless, and its errors.
#include "app/command_line.h"
#include "app/demo_scene.h"
#include "engine/core/application.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace km {
namespace {

// Parses and runs one command line the way main does: usage errors give 2.
int RunCommand(const std::vector<std::string>& args) {
    return RunCommandLine(args);
}

class ScreenshotCommandTest : public ::testing::Test {
protected:
    void SetUp() override { Application::ResetForTests(); }
    void TearDown() override {
        Application::ResetForTests();
        // The refused commands leave no picture behind; removing a path that does not exist is not
        // an error.
        std::filesystem::remove(file);
    }
    // One file per test and process: ctest runs the cases side by side.
    std::filesystem::path file =
        std::filesystem::temp_directory_path() /
        ("keymaze_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
         std::to_string(::getpid()) + ".png");
};

TEST_F(ScreenshotCommandTest, DemoSceneIsNotBlank) {
    // The fixed seed and frame count keep the picture repeatable, so the colour thresholds below
    // do not depend on chance.
    ASSERT_EQ(RunCommand({"screenshot", "--scene", DemoScene::kName, "--out", file.string(), "--size",
                          "180x320", "--frames", "20", "--seed", "3"}),
              0);
    SDL_Surface* loaded = IMG_Load(file.string().c_str());
    ASSERT_NE(loaded, nullptr) << IMG_GetError();
    // IMG_Load picks the pixel format from the file. After the conversion every pixel is 32 bits
    // with red in bits 16 to 23, as the loop below assumes.
    SDL_Surface* picture = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->w, 180);
    EXPECT_EQ(picture->h, 320);

    std::set<std::uint32_t> colours;
    int saturated = 0; // tile colours, far from the dark blue-grey backdrop
    for (int y = 0; y < picture->h; ++y) {
        // pitch is the length of a row in bytes and may include padding, so the row is found on a
        // byte pointer before the cast to pixels.
        const auto* row =
            reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(picture->pixels) +
                                                   static_cast<std::ptrdiff_t>(y) * picture->pitch);
        for (int x = 0; x < picture->w; ++x) {
            // Alpha is masked off, so colours are told apart by red, green and blue alone.
            const std::uint32_t p = row[x] & 0xFFFFFFu;
            colours.insert(p);
            const int r = static_cast<int>(p >> 16), g = static_cast<int>((p >> 8) & 0xff),
                      b = static_cast<int>(p & 0xff);
            // The spread between the strongest and weakest channel stands for saturation: (200,
            // 60, 40) gives 160 and counts, (40, 45, 60) gives 20 and does not.
            saturated += (std::max({r, g, b}) - std::min({r, g, b}) > 100) ? 1 : 0;
        }
    }
    SDL_FreeSurface(picture);
    EXPECT_GT(colours.size(), 500u);
    // 180 * 320 / 30 is 1920, so more than one pixel in thirty must be strongly coloured.
    EXPECT_GT(saturated, 180 * 320 / 30) << "the coloured tiles show";
}

TEST_F(ScreenshotCommandTest, BadScenesAndFlagsAreRefused) {
    EXPECT_EQ(RunCommand({"screenshot", "--scene", "NoSuchScene", "--out", file.string()}), 2)
        << "an unknown scene is a usage error";
    EXPECT_FALSE(std::filesystem::exists(file));
    // Covers a missing half, a third number, hexadecimal, a negative, plain words, and 9000x100,
    // which is well formed but too large.
    for (const char* size : {"12", "0x10", "10x", "x10", "10x10x10", "-4x5", "9000x100", "abcxdef"}) {
        EXPECT_EQ(
            RunCommand({"screenshot", "--scene", DemoScene::kName, "--out", file.string(), "--size", size}),
            2)
            << size;
    }
    EXPECT_EQ(
        RunCommand({"screenshot", "--scene", DemoScene::kName, "--out", file.string(), "--frames", "0"}), 2);
    EXPECT_EQ(RunCommand({"screenshot", "--out", file.string()}), 2) << "--scene is required";
    // All the commands above name the same output path, so this one check covers every refusal.
    EXPECT_FALSE(std::filesystem::exists(file));
}

} // namespace
} // namespace km
