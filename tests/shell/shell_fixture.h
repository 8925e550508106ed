// A data folder and a fresh engine for each shell test, with every shell scene registered and
// frames run without a window (1/60 s each).
#pragma once

#include "engine/core/application.h"
#include "engine/core/paths.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/storage/app_preferences.h"
#include "foundation/tq_storage.h"
#include "shell/loading.h"
#include "shell/shell_dialogs.h"
#include "shell/shell_scenes.h"
#include "shell/tq_localization_manager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>

namespace km::test {

class ShellFixture : public ::testing::Test {
protected:
    static constexpr float kStep = 1.0f / 60.0f;

    void SetUp() override {
        folder = std::filesystem::temp_directory_path() /
                 ("keymaze-shell-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        Paths::SetDataFolder(folder);
        Open();
    }
    void TearDown() override {
        Application::ResetForTests();
        TQStorage::Use(nullptr);
        TQLocalizationManager::SetLanguageOverride({});
        std::filesystem::remove_all(folder);
    }
    // A fresh engine over the data folder, as a new run of the program starts.
    void Open() {
        Application::ResetForTests();
        TQStorage::Use(nullptr);
        AppPreferences::ResetForTests(folder);
        ShellScenes::RegisterAll();
        ExitDialog::showing = false;
        ShellScreenFlags::onlyShowRoom = false;
        ShellScreenFlags::showPage = 0;
        Loading::ResetStartedServicesForTests();
        TQLocalizationManager::SetLanguageOverride("EN");
        Time::SetTimeScale(1.0f);
        Input::InstallFrameHook();
    }
    void Restart() {
        TQStorage::Save();
        Open();
    }

    static void Frames(int count) {
        for (int i = 0; i < count; ++i) {
            Application::RunFrame(kStep);
        }
    }
    // Runs frames until `done` (checked before each frame); false when it never came.
    static bool FramesUntil(const std::function<bool()>& done, int maxFrames = 600) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) {
                return true;
            }
            Application::RunFrame(kStep);
        }
        return done();
    }
    static bool IsLoaded(const std::string& scene) { return SceneManager::GetSceneByName(scene) != nullptr; }
    static void PressKey(Key key) {
        Input::InjectKey(key);
        Frames(1);
    }

    std::filesystem::path folder;
};

} // namespace km::test
