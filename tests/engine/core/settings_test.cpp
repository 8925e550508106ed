/*
 * Checks where a setting's value comes from and which config files are refused. A lookup takes a
 * value given by Set first, then the environment, then the loaded config file, then the built-in
 * default. Settings and environment variables are shared by the whole process, so the fixture
 * restores both around each test.
 */
#include "engine/core/settings.h"

#include "engine/storage/storage_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace km {
namespace {

using test::TempFolder;
using test::WriteText;

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override { Settings::Reset(); }
    void TearDown() override {
        // Done here and not only in the test body, because a variable left set would outrank the
        // config file in later tests.
        unsetenv("KEYMAZE_PREFERENCES_FILE");
        Settings::Reset();
    }
    TempFolder folder;
};

TEST_F(SettingsTest, DefaultsThenConfigFileThenEnvironmentThenSet) {
    EXPECT_EQ(Settings::Get("preferencesFile"), "preferences.json");
    EXPECT_FALSE(Settings::GetOr("cipherPassword", "").empty());
    EXPECT_FALSE(Settings::Get("noSuchSetting"));
    EXPECT_EQ(Settings::GetOr("noSuchSetting", "fallback"), "fallback");

    const auto defaultSalt = Settings::Get("cipherSalt");
    const auto config = folder.path / "config.json";
    WriteText(config, R"({"preferencesFile": "from-config.json"})");
    Settings::LoadOverrides(config);
    EXPECT_EQ(Settings::Get("preferencesFile"), "from-config.json");
    EXPECT_EQ(Settings::Get("cipherSalt"), defaultSalt) << "keys the file does not name keep their defaults";

    // The config file is still loaded at this point, so the new answer shows that the environment
    // outranks it, and that it is looked up after loading.
    setenv("KEYMAZE_PREFERENCES_FILE", "from-env.json", 1);
    EXPECT_EQ(Settings::Get("preferencesFile"), "from-env.json");

    Settings::Set("preferencesFile", "from-test.json");
    EXPECT_EQ(Settings::Get("preferencesFile"), "from-test.json");

    unsetenv("KEYMAZE_PREFERENCES_FILE");
    // Drops both the Set value and the loaded file. The variable has to be removed separately,
    // since Reset could not be seen to restore the default while it was set.
    Settings::Reset();
    EXPECT_EQ(Settings::Get("preferencesFile"), "preferences.json");
}

TEST_F(SettingsTest, BadConfigFilesAreRejectedNamingFileAndLine) {
    struct Case {
        const char* name;
        const char* text; // nullptr: no file at all
        const char* expected;
    };
    // A --config file nested 20,000 objects deep once overflowed the stack.
    std::string deep;
    for (int i = 0; i < 20000; ++i) {
        deep += "{\"a\": ";
    }
    // Closes each brace, which makes the text valid JSON. Only the depth limit can reject it.
    deep += "1" + std::string(20000, '}');
    const Case cases[] = {
        {"nested 20000 deep", deep.c_str(), "nested more than 200 objects deep"},
        {"missing", nullptr, "cannot read"},
        {"syntax error on line 3", "{\n  \"preferencesFile\": \"a.json\",\n  oops\n}", ":3:"},
        {"truncated", "{\n  \"preferencesFile\": \"a.j", ":2:"},
        {"not an object", "[1, 2]", "must be a JSON object"},
        // Once thrown past the handler as the library's own error, without the file's name.
        {"number too large for a double", R"({"debug": 1e999})", "not valid JSON"},
        {"list value", R"({"preferencesFile": ["a"]})", "\"preferencesFile\" must be"},
        {"unknown setting", R"({"cipherPasswrd": "x"})", "unknown setting \"cipherPasswrd\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case name becomes the file name, and the path appears in the message. An expected
        // text that also occurred in the name would therefore match without proving anything.
        const auto file = folder.path / (std::string(c.name) + ".json");
        if (c.text) {
            WriteText(file, c.text);
        }
        try {
            Settings::LoadOverrides(file);
            // Records the failure without throwing, so the loop goes on to the next case.
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(file.string()), std::string::npos) << message;
            EXPECT_NE(message.find(c.expected), std::string::npos) << message;
        }
        // A rejected file changes nothing.
        EXPECT_EQ(Settings::Get("preferencesFile"), "preferences.json");
    }
}

TEST_F(SettingsTest, NumbersReadAsTextAndKeysMapToEnvironmentNames) {
    const auto config = folder.path / "config.json";
    // The number is unquoted in the JSON but is read back as text.
    WriteText(config, R"({"preferencesFile": 42})");
    Settings::LoadOverrides(config);
    EXPECT_EQ(Settings::Get("preferencesFile"), "42");

    const std::pair<const char*, const char*> names[] = {
        {"cipherPassword", "KEYMAZE_CIPHER_PASSWORD"},
        {"preferencesFile", "KEYMAZE_PREFERENCES_FILE"},
        {"ads.bannerUnitId", "KEYMAZE_ADS_BANNER_UNIT_ID"},
        {"s3Bucket", "KEYMAZE_S3_BUCKET"},
    };
    for (const auto& [key, env] : names) {
        // A capital starts a new word and a dot becomes an underscore, while a digit does not
        // split: "ads.bannerUnitId" gives ADS_BANNER_UNIT_ID, but "s3Bucket" gives S3_BUCKET.
        EXPECT_EQ(Settings::EnvironmentName(key), env);
    }
}

} // namespace
} // namespace km
