// Every scene and dialog of the shell comes up headless through `keymaze screenshot`, in any of
// the languages, and the names the command does not know are refused.
#include "app/command_line.h"
#include "app/command_names.h"
#include "engine/core/application.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace km {
namespace {

// Shot runs one screenshot command in this process and returns the picture's bytes, so the tests
// can compare whole pictures for equality. The small size and two frames keep the many runs short.
class ShellScreenshots : public ::testing::Test {
protected:
    void SetUp() override {
        Application::ResetForTests();
        std::filesystem::create_directories(folder);
    }
    void TearDown() override {
        Application::ResetForTests();
        std::filesystem::remove_all(folder);
    }
    // The PNG's bytes, empty when the command failed.
    std::string Shot(std::vector<std::string> args, int expectedCode = 0) {
        // A new name for every shot, so a command that writes nothing cannot be mistaken for
        // success through an earlier picture.
        const std::filesystem::path file = folder / ("shot" + std::to_string(++shots) + ".png");
        args.insert(args.begin(), "screenshot");
        args.insert(args.end(), {"--out", file.string(), "--size", "90x160", "--frames", "2"});
        // After the insert, args[2] is the value of the caller's first flag, such as MainMenu in
        // {"screenshot", "--scene", "MainMenu"}. Callers must therefore pass at least a flag and
        // its value.
        EXPECT_EQ(RunCommandLine(args), expectedCode) << args[2];
        std::ifstream in(file, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("keymaze-shell-shots-" + std::to_string(::getpid()));
    int shots = 0;
};

TEST_F(ShellScreenshots, EverySceneAndDialogComesUp) {
    for (const std::string& scene : CommandNames::Scenes()) {
        EXPECT_FALSE(Shot({"--scene", scene}).empty()) << scene;
    }
    // The plain menu is the reference for the comparisons below. The language is fixed so that a
    // dialog's picture differs through the dialog and not through its texts.
    const std::string menu = Shot({"--scene", "MainMenu", "--lang", "EN"});
    for (const std::string& dialog : CommandNames::Dialogs()) {
        const std::string shot = Shot({"--scene", "MainMenu", "--dialog", dialog, "--lang", "EN"});
        EXPECT_FALSE(shot.empty()) << dialog;
        EXPECT_NE(shot, menu) << dialog << " shows over the menu";
    }
    EXPECT_NE(Shot({"--scene", "MainMenu", "--lang", "ja"}), menu) << "the texts change with the language";
    // Shows that the language code ignores case, and that the same scene renders to the same bytes
    // twice, without which the inequality checks would prove nothing.
    EXPECT_EQ(Shot({"--scene", "MainMenu", "--lang", "en"}), menu);
}

TEST_F(ShellScreenshots, UnknownNamesAreRefused) {
    EXPECT_TRUE(Shot({"--scene", "MainMenu", "--lang", "it"}, 2).empty());
    EXPECT_TRUE(Shot({"--scene", "MainMenu", "--dialog", "NoSuchDialog"}, 2).empty());
    // Both names are known, so parsing succeeds and the command fails later with 1, unlike the
    // unknown names above, which give 2.
    EXPECT_TRUE(Shot({"--scene", "Demo", "--dialog", "ExitDialog"}, 1).empty())
        << "a dialog wants a game scene";
    EXPECT_EQ(RunCommandLine({"play", "--lang", "xx"}), 2);
}

} // namespace
} // namespace km
