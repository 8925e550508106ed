// Texts by key: the table file format, look-ups (on demand, missing keys marked and logged
// once), the language chosen from the run, the profile, the stored code or the device, and
// numbers with the language's separators.
#include "engine/render/text_layout.h"
#include "foundation/log_capture.h"
#include "foundation/tq_storage.h"
#include "progress/player.h"
#include "shell/tq_localization_manager.h"
#include "shell_fixture.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace km::test {
namespace {

// Sets locale variables for one test and puts the old values back.
class LocaleEnvironment {
public:
    // Remembers the four variables and removes them, so the locale of the machine running the
    // tests cannot decide a result.
    LocaleEnvironment() {
        for (const char* name : kNames) {
            // getenv returns a pointer into the environment that unsetenv may invalidate, so the
            // value is copied into a string before the variable is removed.
            const char* value = std::getenv(name);
            saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
            ::unsetenv(name);
        }
    }
    // Being a destructor, it also runs when a failed ASSERT leaves the test early.
    ~LocaleEnvironment() {
        for (const auto& [name, value] : saved) {
            // No value means the variable did not exist and is removed again; setting it to an
            // empty string would not be the same state.
            if (value) {
                ::setenv(name, value->c_str(), 1);
            } else {
                ::unsetenv(name);
            }
        }
    }
    void Set(const char* name, const char* value) { ::setenv(name, value, 1); }
    void Clear() {
        for (const char* name : kNames) {
            ::unsetenv(name);
        }
    }

private:
    // Only these names are saved and restored. A test that calls Set with another name would leave
    // it behind for the tests that follow.
    static constexpr const char* kNames[] = {"LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"};
    std::vector<std::pair<const char*, std::optional<std::string>>> saved;
};

using TQLocalizationManagerTest = ShellFixture;

// Parsing gives back a table or nothing; when it gives nothing, `error` has to say what was wrong
// in words the test can find.
TEST(LanguageFile, IsReadTrimmedAndRefusedWhenBroken) {
    std::string error;
    const auto table = TQLocalizationManager::ParseLanguageFile(
        R"({"items": [{"key": " MMStage ", "value": "  Stage \n"}, {"key": "CMBtnBack", "value": "Back"}]})",
        error);
    ASSERT_TRUE(table.has_value()) << error;
    EXPECT_EQ(table->size(), 2u);
    // The key " MMStage " is found as "MMStage". The \n in the raw string is a JSON escape, so the
    // value is trimmed after decoding, when it has become a real line break.
    EXPECT_EQ(table->at("MMStage"), "Stage");

    // Pairs of a bad text and a part of its message. In the last one "A" and " A" differ as
    // written but are the same key once trimmed, so duplicates are judged on trimmed keys.
    const std::pair<const char*, const char*> broken[] = {
        {"not json", "not valid JSON"},
        {R"({"entries": []})", "no \"items\" array"},
        {R"({"items": [{"key": "A"}]})", "items[0]"},
        {R"({"items": [{"key": "A", "value": 3}]})", "items[0]"},
        {R"({"items": [{"key": "A", "value": "x"}, {"key": " A", "value": "y"}]})", "appears twice"},
    };
    for (const auto& [text, says] : broken) {
        // Cleared each time, so a message left by the previous text cannot satisfy the search.
        error.clear();
        EXPECT_FALSE(TQLocalizationManager::ParseLanguageFile(text, error).has_value()) << text;
        EXPECT_NE(error.find(says), std::string::npos) << text << ": " << error;
    }
}

TEST_F(TQLocalizationManagerTest, LooksUpOnDemandAndMarksAMissingKeyLoggedOnce) {
    TQLocalizationManager* texts = TQLocalizationManager::Instance();
    // No table is loaded yet and the test does not load one: the first look-up does it, after
    // which IsReady() is true.
    EXPECT_FALSE(texts->IsReady());
    EXPECT_EQ(texts->GetLocalizedValue("CMBtnBack"), "Back");
    EXPECT_TRUE(texts->IsReady());
    EXPECT_EQ(TQLocalizationManager::Format("MMVersion", {"1.2"}), "Version 1.2");

    LogCapture log;
    EXPECT_EQ(texts->GetLocalizedValue("NoSuchKey"), "??NoSuchKey??");
    EXPECT_EQ(texts->GetLocalizedValue("NoSuchKey"), "??NoSuchKey??");
    EXPECT_TRUE(TQLocalizationManager::IsMissing(texts->GetLocalizedValue("NoSuchKey")));
    // NoSuchKey is looked up three times above, and just one log line may mention it.
    int reports = 0;
    for (const std::string& line : log.lines) {
        reports += line.find("NoSuchKey") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(texts->GetLocalizedValue("cmbtnback"), "??cmbtnback??") << "keys are case-sensitive";
}

// Walks down the order of sources: a run override, then the stored code, then the device's locale.
// Each change is followed by LoadLocalizedText, which chooses the language anew.
TEST_F(TQLocalizationManagerTest, TheLanguageComesFromTheRunTheProfileTheStoreOrTheDevice) {
    LocaleEnvironment environment;
    // Given in lower case and reported as "JA", so the code is brought to upper case on the way.
    TQLocalizationManager::SetLanguageOverride("ja");
    TQLocalizationManager* texts = TQLocalizationManager::Instance();
    texts->LoadLocalizedText();
    EXPECT_EQ(texts->languageCode(), "JA");
    EXPECT_TRUE(TextMeasurer::PreferCjkFont()) << "Japanese is drawn with the CJK font";

    // A stored code outside the eleven never reaches a path.
    TQLocalizationManager::SetLanguageOverride({});
    TQStorage::SetString(Player::kPreferredLanguage, "../../etc/passwd");
    texts->LoadLocalizedText();
    // The unknown code falls back to English, and the font preference left by Japanese must go
    // back with it.
    EXPECT_EQ(texts->languageCode(), "EN");
    EXPECT_FALSE(TextMeasurer::PreferCjkFont());
    // The path is built from a known code in lower case: "ZHT" gives "zht", and an unknown code
    // gives the English path.
    EXPECT_EQ(TQLocalizationManager::ResourcePathFor("../x"), "Localization/en");
    EXPECT_EQ(TQLocalizationManager::ResourcePathFor("ZHT"), "Localization/zht");

    TQStorage::SetString(Player::kPreferredLanguage, "RU");
    texts->LoadLocalizedText();
    EXPECT_EQ(texts->languageCode(), "RU");

    // First launch: the device's language becomes the profile's.
    TQStorage::SetString(Player::kPreferredLanguage, "");
    environment.Set("LANG", "de_DE.UTF-8");
    texts->LoadLocalizedText();
    // LANG "de_DE.UTF-8" gives "DE", and the load also writes it into the profile.
    EXPECT_EQ(texts->languageCode(), "DE");
    EXPECT_EQ(Player::Instance()->preferredLanguage, "DE");
}

TEST(DeviceLanguage, PicksTheCodeFromTheLocaleWithBothChineseScripts) {
    LocaleEnvironment environment;
    // Encoding and modifier are dropped, as in "fr_CA@euro" to FR. For Chinese, the regions TW, HK
    // and MO and the script Hant give ZHT, while CN, SG and a bare "zh" give ZHS. Italian, C and
    // POSIX end at EN.
    const std::pair<const char*, const char*> cases[] = {
        {"zh_TW.UTF-8", "ZHT"},
        {"zh_HK", "ZHT"},
        {"zh_MO.UTF-8", "ZHT"},
        {"zh-Hant", "ZHT"},
        {"zh_CN.UTF-8", "ZHS"},
        {"zh_SG", "ZHS"},
        {"zh", "ZHS"},
        {"it_IT.UTF-8", "EN"},
        {"pt_BR.UTF-8", "PT"},
        {"ja_JP.UTF-8", "JA"},
        {"ko_KR", "KO"},
        {"pl_PL", "PL"},
        {"C", "EN"},
        {"POSIX", "EN"},
        {"C.UTF-8", "EN"},
        {"fr_CA@euro", "FR"},
    };
    for (const auto& [locale, code] : cases) {
        environment.Clear();
        environment.Set("LANG", locale);
        EXPECT_EQ(TQLocalizationManager::Get2LetterISOCodeFromSystemLanguage(), code) << locale;
    }
    // From here the variables pile up on purpose: LANG stays set when LC_MESSAGES is added, and
    // both stay when LC_ALL is, so each new answer shows which one wins.
    environment.Clear();
    environment.Set("LANG", "ru_RU.UTF-8");
    environment.Set("LC_MESSAGES", "es_ES.UTF-8");
    EXPECT_EQ(TQLocalizationManager::Get2LetterISOCodeFromSystemLanguage(), "ES")
        << "LC_MESSAGES before LANG";
    environment.Set("LC_ALL", "ko_KR.UTF-8");
    EXPECT_EQ(TQLocalizationManager::Get2LetterISOCodeFromSystemLanguage(), "KO") << "LC_ALL before both";
}

TEST_F(TQLocalizationManagerTest, NumbersTakeTheLanguagesSeparators) {
    // Russian and French group with U+00A0, a no-break space, which keeps a number from being
    // split across two lines. An ordinary space in the output would fail here.
    const std::pair<const char*, const char*> cases[] = {
        {"EN", "1,250,000"}, {"DE", "1.250.000"},           {"RU", "1\u00a0250\u00a0000"},
        {"JA", "1,250,000"}, {"FR", "1\u00a0250\u00a0000"}, {"PT", "1.250.000"},
    };
    for (const auto& [code, text] : cases) {
        // The override comes first because the load below is what picks the language up.
        TQLocalizationManager::SetLanguageOverride(code);
        TQLocalizationManager::Instance()->LoadLocalizedText();
        EXPECT_EQ(TQLocalizationManager::Number(1250000), text) << code;
    }
}

} // namespace
} // namespace km::test
