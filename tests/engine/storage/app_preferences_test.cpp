#include "engine/storage/app_preferences.h"

#include "engine/core/settings.h"
#include "engine/storage/storage_test_support.h"

#include <gtest/gtest.h>

namespace km {
namespace {

using test::TempFolder;

class AppPreferencesTest : public ::testing::Test {
protected:
    void SetUp() override { Settings::Reset(); }
    void TearDown() override { Settings::Reset(); }
    TempFolder folder;
};

TEST_F(AppPreferencesTest, OpensTheSettingsFileInTheFolderWithTheSettingsKeys) {
    AppPreferences& prefs = AppPreferences::ResetForTests(folder.path);
    EXPECT_EQ(&AppPreferences::Shared(), &prefs);
    EXPECT_EQ(prefs.Store().File(), folder.path / "preferences.json");
    prefs.Encrypted().Set("totalScore", "12");
    ASSERT_TRUE(prefs.Encrypted().Save());

    // Reopened with the same settings the value reads back; with another password it is set aside.
    EXPECT_EQ(AppPreferences::ResetForTests(folder.path).Encrypted().Get("totalScore"), "12");
    Settings::Set("cipherPassword", "changed");
    AppPreferences& changed = AppPreferences::ResetForTests(folder.path);
    EXPECT_TRUE(changed.Store().MovedAside());
    EXPECT_FALSE(changed.Encrypted().Get("totalScore"));
}

TEST_F(AppPreferencesTest, RejectsMissingKeyMaterialAndFileNamesThatLeaveTheFolder) {
    struct Case {
        const char* key;
        const char* value;
        const char* expected;
    };
    const Case cases[] = {
        {"cipherPassword", "", "KEYMAZE_CIPHER_PASSWORD"},
        {"cipherSalt", "", "KEYMAZE_CIPHER_SALT"},
        {"preferencesFile", "../outside.json", "plain file name"},
        {"preferencesFile", "/etc/prefs.json", "plain file name"},
        {"preferencesFile", "", "plain file name"},
        // Once a NUL name hung setting a bad file aside; a long one leaves no room for its copies.
        {"preferencesFile", "\\0", "plain file name"},
        {"preferencesFile", "prefs\n.json", "plain file name"},
        {"preferencesFile", nullptr, "at most 200 characters"},
        // The game's own files: each would be read as the other.
        {"preferencesFile", "keymaze.lock", "game's own file \"keymaze.lock\""},
        {"preferencesFile", "reserved.dat", "game's own file \"reserved.dat\""},
        {"preferencesFile", "reserved.dat.tmp-12-3", "game's own file \"reserved.dat\""},
    };
    AppPreferences::ReserveFileName("reserved.dat");
    for (const Case& c : cases) {
        // nullptr: a name of 240 characters; "\0" stands for a name of one NUL character.
        const std::string value = c.value == nullptr              ? std::string(240, 'p')
                                  : std::string(c.value) == "\\0" ? std::string(1, '\0')
                                                                  : std::string(c.value);
        SCOPED_TRACE(std::string(c.key) + "=" + value);
        Settings::Reset();
        Settings::Set(c.key, value);
        try {
            AppPreferences::ResetForTests(folder.path);
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
        }
    }
    Settings::Reset();
    Settings::Set("preferencesFile", "reserved.dat2");
    EXPECT_EQ(AppPreferences::ResetForTests(folder.path).Store().File(), folder.path / "reserved.dat2")
        << "only the name itself and its copies are refused";
}

} // namespace
} // namespace km
