// Start-up as the game runs it: the loading scene brings the services up in order behind its
// progress bar, refreshes or restores the save file and hands over to the main menu, which
// shows the player's totals. Started with an empty, a restored and a damaged data folder.
#include "engine/core/game_object.h"
#include "engine/storage/app_preferences.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "progress/player.h"
#include "progress/save_file.h"
#include "shell/loading.h"
#include "shell/main_scene.h"
#include "shell/view_director.h"
#include "shell_fixture.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace km::test {
namespace {

class StartUpTest : public ShellFixture {
protected:
    struct Run {
        bool firstLaunchNote = false;
        bool reachedMenu = false;
        std::vector<float> bar; // the bar's value, frame by frame
        std::string scoreText;
    };

    // Starts the program's loading scene and runs until the main menu shows its totals.
    Run StartGame() {
        Run run;
        SceneManager::LoadScene(ViewDirector::kLoadingScene);
        Frames(2);
        if (GameObject* note = SceneManager::FindObject("FirstTimeLoadingText", true)) {
            run.firstLaunchNote = note->activeSelf();
        }
        for (int i = 0; i < 600 && !IsLoaded(ViewDirector::kMainMenuScene); ++i) {
            if (GameObject* bar = SceneManager::FindObject(Loading::kProgressBarName)) {
                run.bar.push_back(bar->GetComponent<Slider>()->value());
            }
            Frames(1);
        }
        run.reachedMenu = IsLoaded(ViewDirector::kMainMenuScene);

        Frames(2);
        if (MainScene* menu = FindObjectOfType<MainScene>(); menu && menu->totalScore) {
            run.scoreText = menu->totalScore->text;
        }
        return run;
    }
    std::vector<std::filesystem::path> SetAside() const {
        std::vector<std::filesystem::path> found;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (entry.path().filename().string().find(".bad-") != std::string::npos) {
                found.push_back(entry.path());
            }
        }
        return found;
    }
    static void Write(const std::filesystem::path& file, const std::string& text) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    }
};

TEST_F(StartUpTest, AnEmptyDataFolderStartsANewPlayerThroughTheLoadingScreen) {
    const Run run = StartGame();
    EXPECT_TRUE(run.firstLaunchNote);
    ASSERT_TRUE(run.reachedMenu);
    EXPECT_EQ(ViewDirector::Instance()->GetCurrentStateName(), ViewDirector::fsmMainMenu);
    EXPECT_EQ(Loading::StartedServices(), (std::vector<std::string>{"Player", "GameParams", "SaveFile"}));
    ASSERT_GE(run.bar.size(), 50u) << "0.02 a frame";
    for (std::size_t i = 1; i < run.bar.size(); ++i) {
        EXPECT_GE(run.bar[i], run.bar[i - 1]);
        EXPECT_LE(run.bar[i] - run.bar[i - 1], Loading::kProgressSpeed + 1e-4f);
    }
    EXPECT_NEAR(run.bar.back(), 1.0f, 1e-4f) << "full before the menu shows";
    EXPECT_NE(run.scoreText.find("Score"), std::string::npos) << run.scoreText;
    EXPECT_NE(run.scoreText.find(">0<"), std::string::npos) << run.scoreText;
    EXPECT_TRUE(SetAside().empty());

    // While the cloud client is busy both totals say that they are being refreshed.
    MainScene::SetCloudBusy([] { return true; });
    Frames(1);
    MainScene* menu = FindObjectOfType<MainScene>();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->totalScore->text, "Refreshing…");
    EXPECT_EQ(menu->totalStar->text, "Refreshing…");
    MainScene::SetCloudBusy(nullptr);
    Frames(1);
    EXPECT_NE(menu->totalScore->text.find("Score"), std::string::npos);

    // The next launch is not the first.
    Restart();
    EXPECT_FALSE(StartGame().firstLaunchNote);
}

TEST_F(StartUpTest, AProfileLostFromThePreferencesComesBackFromTheSaveFile) {
    {
        Player* player = Player::Instance();
        player->currentStage = 3;
        player->LevelCompleted({1250000, 2, 3});
        player->WriteOrRestoreSaveFile();
    }
    ASSERT_TRUE(std::filesystem::exists(folder / SaveFile::kFileName));
    TQStorage::Save();
    const std::filesystem::path preferences = AppPreferences::Shared().Store().File();
    Open();
    std::filesystem::remove(preferences);
    AppPreferences::ResetForTests(folder);

    const Run run = StartGame();
    ASSERT_TRUE(run.reachedMenu);
    EXPECT_EQ(Player::Instance()->totalScore, 1250000);
    EXPECT_NE(run.scoreText.find("1,250,000"), std::string::npos) << run.scoreText;
}

TEST_F(StartUpTest, DamagedFilesAreSetAsideAndTheGameStillStarts) {
    TQStorage::Save();
    const std::filesystem::path preferences = AppPreferences::Shared().Store().File();
    Write(preferences, "{ this is not the store");
    Write(folder / SaveFile::kFileName, "garbage");
    Open();

    const Run run = StartGame();
    ASSERT_TRUE(run.reachedMenu);
    EXPECT_EQ(Player::Instance()->totalScore, 0);
    EXPECT_GE(SetAside().size(), 1u) << "nothing damaged is deleted";
    EXPECT_NE(run.scoreText.find(">0<"), std::string::npos) << run.scoreText;
}

} // namespace
} // namespace km::test
