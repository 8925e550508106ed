/*
 * Checks typed storage of numbers, texts, flags and vectors on top of an encrypted preference
 * file. The fixture stacks a PreferenceStore on a real file, puts EncryptedPreferences over it and
 * hands that to TQStorage, which is global and works on whatever it was last given. Restart saves
 * and rebuilds the stack, so values read afterwards must have come from the file. Some tests go
 * directly to the lower layers, to plant unencrypted entries or to see in which form an entry is
 * held.
 */
#include "foundation/tq_storage.h"

#include "engine/core/settings.h"
#include "engine/storage/app_preferences.h"
#include "engine/storage/encrypted_preferences.h"
#include "engine/storage/preference_store.h"
#include "foundation/log_capture.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <locale>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace km {
namespace {

using test::LogCapture;

const KeyMaterial kMaterial{"test password", "test salt"};

// A real preference file in a folder of its own; Restart closes it and opens it
// again, as a new run of the program would.
class TQStorageTest : public ::testing::Test {
protected:
    // The folder carries the test's name, so tests do not share files. It is deleted first because
    // an interrupted run may have left one behind.
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() /
                 ("keymaze-tqstorage-" +
                  std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        Open(kMaterial);
    }
    void TearDown() override {
        Close();
        std::filesystem::remove_all(folder);
    }
    // The order follows the dependencies: the preferences are built on the store, and TQStorage
    // receives a plain pointer to the preferences.
    void Open(const KeyMaterial& material) {
        store = std::make_unique<PreferenceStore>(File());
        preferences = std::make_unique<EncryptedPreferences>(*store, material);
        TQStorage::Use(preferences.get());
    }
    // Takes the stack down from the top. TQStorage has to drop its pointer before the preferences
    // are destroyed, and they go before the store they refer to.
    void Close() {
        TQStorage::Use(nullptr);
        preferences.reset();
        store.reset();
    }
    // Reading the values back takes the same key material as before, hence the default. A failed
    // save returns from this helper alone; the calling test carries on with the stack still open.
    void Restart(const KeyMaterial& material = kMaterial) {
        ASSERT_TRUE(TQStorage::Save());
        Close();
        Open(material);
    }
    std::filesystem::path File() const { return folder / "prefs.json"; }
    // Reads the raw bytes on disk, bypassing the storage classes, to show what the file itself
    // reveals.
    std::string FileText() const {
        std::ifstream in(File(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::filesystem::path folder;
    std::unique_ptr<PreferenceStore> store;
    std::unique_ptr<EncryptedPreferences> preferences;
};

TEST_F(TQStorageTest, ValuesSurviveARestart) {
    TQStorage::SetInt("totalScore", -123456);
    TQStorage::SetInt("maxInt", INT_MAX);
    TQStorage::SetFloat("musicVolume", 0.1f);
    TQStorage::SetFloat("tiny", -2.5e-7f);
    TQStorage::SetFloat("huge", 1e20f);
    TQStorage::SetString("playerName", "Zoë|x;y,z");
    TQStorage::SetString("empty", "");
    TQStorage::SetBool("soundOn", true);
    TQStorage::SetBool("vibrate", false);
    TQStorage::SetVector3("camera", {1.5f, -2.0f, 0.0f});
    Restart();

    EXPECT_EQ(TQStorage::GetInt("totalScore"), -123456);
    EXPECT_EQ(TQStorage::GetInt("maxInt"), INT_MAX);
    // Floats are compared exactly, not within a tolerance: the stored text must have enough digits
    // to give back the same value, for tiny and huge numbers too.
    EXPECT_EQ(TQStorage::GetFloat("musicVolume"), 0.1f);
    EXPECT_EQ(TQStorage::GetFloat("tiny"), -2.5e-7f);
    EXPECT_EQ(TQStorage::GetFloat("huge"), 1e20f);
    EXPECT_EQ(TQStorage::GetString("playerName"), "Zoë|x;y,z");
    // An empty text is a stored value. Only HasKey tells it from a missing key, for which
    // GetString also returns an empty text.
    EXPECT_TRUE(TQStorage::HasKey("empty"));
    EXPECT_EQ(TQStorage::GetString("empty"), "");
    EXPECT_TRUE(TQStorage::GetBool("soundOn"));
    // The default is true, so a false result shows that the stored value was found.
    EXPECT_FALSE(TQStorage::GetBool("vibrate", true));
    EXPECT_EQ(TQStorage::GetVector3("camera"), Vector3(1.5f, -2.0f, 0.0f));

    // Neither key names nor values are readable in the file.
    const std::string text = FileText();
    for (const char* clear : {"totalScore", "-123456", "playerName", "Zoë", "camera", "1.5|"}) {
        EXPECT_EQ(text.find(clear), std::string::npos) << clear;
    }

    // The restart after the deletion shows that the removal reaches the file and not just memory.
    TQStorage::DeleteKey("totalScore");
    Restart();
    EXPECT_FALSE(TQStorage::HasKey("totalScore"));
    EXPECT_EQ(TQStorage::GetInt("totalScore", 5), 5);
    EXPECT_EQ(TQStorage::GetString("missing"), "");
}

// All types share one text form, so a value written as one type can be read as another. A flag is
// stored as "1", and GetBool is true only for the number 1, so 2 reads as false.
TEST_F(TQStorageTest, EncodingsAreSharedText) {
    LogCapture log;
    TQStorage::SetBool("flag", true);
    EXPECT_EQ(TQStorage::GetInt("flag"), 1);
    EXPECT_EQ(TQStorage::GetString("flag"), "1");
    TQStorage::SetInt("two", 2);
    EXPECT_FALSE(TQStorage::GetBool("two"));
    TQStorage::SetFloat("half", 1.5f);
    EXPECT_EQ(TQStorage::GetString("half"), "1.5");

    TQStorage::SetVector3("v", {1.5f, -2.0f, 0.0f});
    // Each component is followed by a bar, the last one included.
    EXPECT_EQ(TQStorage::GetString("v"), "1.5|-2|0|");
    EXPECT_TRUE(log.Contains("SetVector3 value=1.5|-2|0|"));
    // A vector component may use a comma as its decimal sign, so "1,5" reads as 1.5 here, whereas
    // GetFloat rejects the same text.
    TQStorage::SetString("v", "1,5|2|3|");
    EXPECT_EQ(TQStorage::GetVector3("v"), Vector3(1.5f, 2.0f, 3.0f));
    // Signs and exponents are accepted, and -1.25e2 gives -125. Parts after the third are ignored.
    TQStorage::SetString("v", "-1.25e2|+0.5|3|extra|");
    EXPECT_EQ(TQStorage::GetVector3("v"), Vector3(-125.0f, 0.5f, 3.0f));
}

TEST_F(TQStorageTest, TextsThatDoNotParseGiveTheDefault) {
    struct Case {
        std::string text;
        int asInt;     // GetInt with default 7
        float asFloat; // GetFloat with default 2.5
        bool intParses;
        bool floatParses;
    };
    // The whole text has to be a number, apart from spaces around it, so "12abc" gives the default
    // and not 12. 2147483648 is one more than a 32-bit int can hold: the integer read falls back
    // to 7 while the float read succeeds.
    const std::vector<Case> cases = {
        {"abc", 7, 2.5f, false, false},
        {"12abc", 7, 2.5f, false, false},
        {" 42 ", 42, 42.0f, true, true},
        {"+5", 5, 5.0f, true, true},
        {"1.5", 7, 1.5f, false, true},
        {"1e3", 7, 1000.0f, false, true},
        {"2147483648", 7, 2147483648.0f, false, true},
        {"", 7, 2.5f, false, false},
        {"1,5", 7, 2.5f, false, false},
        {"--1", 7, 2.5f, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("\"" + c.text + "\"");
        TQStorage::SetString("value", c.text);
        LogCapture log;
        EXPECT_EQ(TQStorage::GetInt("value", 7), c.asInt);
        EXPECT_EQ(TQStorage::GetFloat("value", 2.5f), c.asFloat);
        EXPECT_EQ(TQStorage::GetInt("value"), c.intParses ? c.asInt : 0);
        // GetBool goes through the integer form. Text that is no integer gives the default, here
        // true; an integer other than 1, such as 42, gives false.
        EXPECT_EQ(TQStorage::GetBool("value", true), c.intParses ? c.asInt == 1 : true);
        // The value is read three times as an integer, twice by GetInt and once by GetBool, and
        // once as a float; a failed read logs one line. "1.5" therefore gives 3 lines, "abc" gives
        // 4 and " 42 " none.
        const std::size_t expectedLines = (c.intParses ? 0 : 3) + (c.floatParses ? 0 : 1);
        EXPECT_EQ(log.StartingWith("TQStorage: the value of value is not").size(), expectedLines);
    }
    // A missing key is an ordinary case: it gives the default without a log line, unlike text that
    // does not parse.
    LogCapture log;
    EXPECT_EQ(TQStorage::GetInt("absent", 7), 7);
    EXPECT_EQ(TQStorage::GetFloat("absent"), 0.0f);
    EXPECT_FALSE(TQStorage::GetBool("absent"));
    EXPECT_TRUE(TQStorage::GetBool("absent", true));
    EXPECT_TRUE(log.lines.empty());
}

// A missing or unreadable component becomes 0 and the others keep their values: "x|2|3|" gives (0,
// 2, 3). One line is logged per read, even for "4", where two components are missing.
TEST_F(TQStorageTest, BadVectorComponentsReadZero) {
    struct Case {
        std::string text;
        Vector3 expected;
    };
    const std::vector<Case> cases = {
        {"1|2", {1, 2, 0}}, {"x|2|3|", {0, 2, 3}}, {"1||3|", {1, 0, 3}}, {"", {0, 0, 0}}, {"4", {4, 0, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE("\"" + c.text + "\"");
        TQStorage::SetString("v", c.text);
        LogCapture log;
        EXPECT_EQ(TQStorage::GetVector3("v"), c.expected);
        EXPECT_EQ(log.StartingWith("TQStorage: the value of v is not").size(), 1u);
    }
    LogCapture log;
    EXPECT_EQ(TQStorage::GetVector3("absent"), Vector3());
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(TQStorageTest, PlainEntriesAreReadOnceAndMovedToEncrypted) {
    // As an older version left them: plain key, plain value, straight in the
    // store.
    store->Set("legacyScore", "42");
    store->Set("legacyName", "old");
    Restart();

    EXPECT_TRUE(TQStorage::HasKey("legacyScore"));
    EXPECT_EQ(TQStorage::GetInt("legacyScore"), 42);
    // The reads above were enough to move the entry: its plain form is gone and the encrypted one
    // is present.
    EXPECT_FALSE(preferences->HasPlainKey("legacyScore"));
    EXPECT_TRUE(preferences->HasKey("legacyScore"));
    // A write replaces the plain entry without reading it.
    TQStorage::SetString("legacyName", "new");
    EXPECT_FALSE(preferences->HasPlainKey("legacyName"));
    Restart();

    EXPECT_EQ(TQStorage::GetInt("legacyScore"), 42);
    EXPECT_EQ(TQStorage::GetString("legacyName"), "new");
    // Both keys begin with "legacy", so one search covers them after the second save.
    EXPECT_EQ(FileText().find("legacy"), std::string::npos);

    // A plain entry planted beside an encrypted one is never read, and goes with
    // DeleteKey.
    store->Set("legacyScore", "999");
    // Once the encrypted entry exists it wins, and the planted 999 is ignored.
    EXPECT_EQ(TQStorage::GetInt("legacyScore"), 42);
    TQStorage::DeleteKey("legacyScore");
    // Had only the encrypted entry been deleted, the plain one would now show through as the
    // value.
    EXPECT_FALSE(TQStorage::HasKey("legacyScore"));
}

// A file written with other key material can't be read, so storage starts empty and the old file
// is moved aside instead of being overwritten. The second restart shows that the new file works
// normally with the new material.
TEST_F(TQStorageTest, OtherKeyMaterialStartsEmptyAndKeepsTheOldFile) {
    TQStorage::SetInt("totalScore", 77);
    Restart(KeyMaterial{"another password", "another salt"});

    EXPECT_FALSE(TQStorage::HasKey("totalScore"));
    EXPECT_EQ(TQStorage::GetInt("totalScore", 7), 7);
    // This has to be a fatal check, because the next line dereferences the optional path.
    ASSERT_TRUE(store->MovedAside().has_value());
    EXPECT_TRUE(std::filesystem::exists(*store->MovedAside()));

    TQStorage::SetInt("totalScore", 5);
    Restart(KeyMaterial{"another password", "another salt"});
    EXPECT_EQ(TQStorage::GetInt("totalScore"), 5);
}

// A decimal comma in the program's locale must not leak into stored numbers.
TEST_F(TQStorageTest, NumbersIgnoreTheLocale) {
    struct CommaDecimal : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
    };
    // The locale takes ownership of the facet created with new. The call returns the former global
    // locale, which is kept so that it can be put back.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
    TQStorage::SetFloat("half", 1.5f);
    TQStorage::SetVector3("v", {0.25f, 2.0f, -3.5f});
    TQStorage::SetString("quarter", "2.25");
    const std::string half = TQStorage::GetString("half");
    const std::string vector = TQStorage::GetString("v");
    const float quarter = TQStorage::GetFloat("quarter");
    // The results are collected first and compared after the locale is restored, so the comma
    // setting does not reach the checks or later tests.
    std::locale::global(previous);
    EXPECT_EQ(half, "1.5");
    EXPECT_EQ(vector, "0.25|2|-3.5|");
    EXPECT_EQ(quarter, 2.25f);
}

TEST_F(TQStorageTest, WithoutOverrideUsesTheSharedPreferences) {
    // With no override in place, TQStorage falls back to the encrypted store of the shared
    // AppPreferences.
    TQStorage::Use(nullptr);
    Settings::Set("cipherPassword", "shared password");
    Settings::Set("cipherSalt", "shared salt");
    AppPreferences& shared = AppPreferences::ResetForTests(folder / "shared");
    EXPECT_EQ(TQStorage::Store(), &shared.Encrypted());
    TQStorage::SetInt("totalScore", 3);
    EXPECT_EQ(shared.Encrypted().Get("totalScore"), "3");
    // Replaced again (as another test would): followed, not kept from before.
    AppPreferences& fresh = AppPreferences::ResetForTests(folder / "fresh");
    // The shared instance has been replaced, so its store must be looked up again; a pointer
    // remembered from the first call would be out of date.
    EXPECT_EQ(TQStorage::Store(), &fresh.Encrypted());
    EXPECT_FALSE(TQStorage::HasKey("totalScore"));
    // Settings are global, so the two values set here are removed again for later tests.
    Settings::Reset();
}

} // namespace
} // namespace km
