// A data folder of its own for each test, opened the way the game opens it: the shared
// preferences in Paths::DataFolder(), the engine fresh. Restart() flushes and opens everything
// again, as the next run of the program would.
#pragma once

#include "engine/core/application.h"
#include "engine/core/paths.h"
#include "engine/storage/app_preferences.h"
#include "foundation/tq_storage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace km::test {

class ProgressFixture : public ::testing::Test {
protected:
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() /
                 ("keymaze-progress-" + std::to_string(::getpid()) + "-" +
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
        std::filesystem::remove_all(folder);
    }
    // Drops every live object and singleton and reopens the preference file.
    void Open() {
        Application::ResetForTests();
        TQStorage::Use(nullptr);
        AppPreferences::ResetForTests(folder);
    }
    void Restart() {
        TQStorage::Save();
        Open();
    }
    static std::string ReadText(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static void WriteText(const std::filesystem::path& file, const std::string& text) {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << text;
    }

    std::filesystem::path folder;
};

} // namespace km::test
