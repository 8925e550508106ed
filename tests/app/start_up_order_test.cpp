// The game's start-up with the app's services: the loading scene brings the profile, the room
// parameters and the server parameters up in that order, then the save file, and reaches the
// main menu with the room to play on chosen.
#include "app/command_names.h"
#include "engine/core/application.h"
#include "engine/core/paths.h"
#include "engine/core/scene_manager.h"
#include "engine/core/settings.h"
#include "engine/storage/app_preferences.h"
#include "foundation/log_capture.h"
#include "foundation/tq_storage.h"
#include "online/aws_manager.h"
#include "online/tq_sign_in_managers.h"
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

// Loads the loading scene and runs frames until the main menu scene exists, then checks what
// start-up left behind: the names of the services in the order they started, or the state of a
// silent sign-in that could not reach its server. Paths, storage, preferences, settings and the
// managers are shared by the whole process, so a test gives them a folder of its own and resets
// them before the scene loads, then resets again at the end. Scenes must be registered before the
// first one is loaded.
TEST(StartUpOrder, TheServicesComeUpInOrderBeforeTheMainMenu) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("keymaze-start-up-" + std::to_string(::getpid()));
    // The process id can come round again, so a folder left by an interrupted run is cleared
    // first; an old profile in it would change the start.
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
    // 600 frames of 1/60 s are ten seconds of game time; a start-up that hangs leaves the loop and
    // fails on the next check instead of blocking the run.
    for (int i = 0; i < 600 && !SceneManager::GetSceneByName(ViewDirector::kMainMenuScene); ++i) {
        Application::RunFrame(1.0f / 60.0f);
    }
    EXPECT_NE(SceneManager::GetSceneByName(ViewDirector::kMainMenuScene), nullptr);
    // The whole list is compared, so a missing, extra or swapped service fails.
    EXPECT_EQ(Loading::StartedServices(),
              (std::vector<std::string>{"Player", "GameParams", "QM7_Params", "TQAdManager", "SaveFile"}));
    EXPECT_FALSE(Player::Instance()->gameLevelRoomNum.empty()) << "the starting room, with its maze label";

    Application::ResetForTests();
    TQStorage::Use(nullptr);
    TQLocalizationManager::SetLanguageOverride({});
    std::filesystem::remove_all(folder);
}

// A linked account signs in silently at start-up with its stored token; offline, that fails
// and the link stays.
TEST(StartUpOrder, OfflineTheSilentSignInAtStartUpKeepsTheLinkedAccount) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("keymaze-start-up-silent-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    Paths::SetDataFolder(folder);
    Application::ResetForTests();
    TQStorage::Use(nullptr);
    AppPreferences::ResetForTests(folder);
    Loading::ResetStartedServicesForTests();
    AWSManager::ResetForTests();
    TQGooglePlayManager::ResetForTests();
    TQLocalizationManager::SetLanguageOverride("EN");
    // A closed port on this machine: every request fails at once.
    Settings::Set("cloudEnabled", "true");
    Settings::Set("cloudTimeoutSeconds", "2");
    for (const char* key :
         {"cloudIdentityEndpoint", "cloudFunctionsEndpoint", "cloudObjectsEndpoint", "cloudTableEndpoint"}) {
        Settings::Set(key, "http://127.0.0.1:9");
    }
    // Both must be stored before the scene loads, because the sign-in at start-up begins from
    // them; they are compared again at the end.
    TQStorage::SetString(Player::kGooglePlayerId, "KA1");
    TQStorage::SetString(AWSManager::kAccountToken, "k1.KA1.9.aa");
    test::LogCapture log;
    CommandNames::RegisterScenes();
    SceneManager::LoadScene(ViewDirector::kLoadingScene);
    for (int i = 0; i < 600 && !SceneManager::GetSceneByName(ViewDirector::kMainMenuScene); ++i) {
        Application::RunFrame(1.0f / 60.0f);
    }
    ASSERT_NE(TQGooglePlayManager::ExistingInstance(), nullptr);
    // The main menu may appear while the sign-in still runs. Waiting for requests lets the network
    // side finish, and the frame after it lets the game take the result; 600 turns of up to 0.05 s
    // give about 30 s, well beyond the two-second timeout.
    for (int i = 0; i < 600 && TQGooglePlayManager::isBusy; ++i) {
        AWSManager::Instance()->WaitForRequests(0.05);
        Application::RunFrame(1.0f / 60.0f);
    }
    EXPECT_EQ(TQGooglePlayManager::Instance()->lastStatus, SignInStatus::NetworkError);
    EXPECT_TRUE(log.Contains("OnSignInResult: *** Failed to authenticate with NetworkError"));
    EXPECT_EQ(Player::Instance()->googlePlayerId, "KA1");
    EXPECT_EQ(TQStorage::GetString(AWSManager::kAccountToken), "k1.KA1.9.aa");
    // The failure must not move the linked id to the backup key either.
    EXPECT_EQ(TQStorage::GetString(Player::kBkupGooglePlayerId), "");
    EXPECT_EQ(TQAppleIDManager::Instance()->appleBtnLoadingMessage, "Unsupported platform");

    Application::ResetForTests();
    Settings::Reset();
    TQStorage::Use(nullptr);
    TQLocalizationManager::SetLanguageOverride({});
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace km
