// The game's start-up with the app's services: the loading scene brings the profile, the room
// parameters and the server parameters up in that order, then the save file, and reaches the
// main menu with the room to play on chosen.
#include "app/command_names.h"
#include "engine/core/application.h"
#include "engine/core/paths.h"
#include "engine/core/scene_manager.h"
#include "engine/storage/app_preferences.h"
#include "foundation/tq_storage.h"
#include "progress/player.h"
#include "shell/loading.h"
#include "shell/tq_localization_manager.h"
#include "shell/view_director.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace km {
namespace {

TEST(StartUpOrder, TheServicesComeUpInOrderBeforeTheMainMenu) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("keymaze-start-up-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    Paths::SetDataFolder(folder);
    Application::ResetForTests();
    TQStorage::Use(nullptr);
    AppPreferences::ResetForTests(folder);
    Loading::ResetStartedServicesForTests();
    TQLocalizationManager::SetLanguageOverride("EN");
    CommandNames::RegisterScenes();

    SceneManager::LoadScene(ViewDirector::kLoadingScene);
    for (int i = 0; i < 600 && !SceneManager::GetSceneByName(ViewDirector::kMainMenuScene); ++i) {
        Application::RunFrame(1.0f / 60.0f);
    }
    EXPECT_NE(SceneManager::GetSceneByName(ViewDirector::kMainMenuScene), nullptr);
    EXPECT_EQ(Loading::StartedServices(),
              (std::vector<std::string>{"Player", "GameParams", "QM7_Params", "TQAdManager", "SaveFile"}));
    EXPECT_FALSE(Player::Instance()->gameLevelRoomNum.empty()) << "the starting room, with its maze label";

    Application::ResetForTests();
    TQStorage::Use(nullptr);
    TQLocalizationManager::SetLanguageOverride({});
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace km
