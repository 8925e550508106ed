// Every text the player reads, looked up by key in the table of the player's language
// ("Localization/" + the code in lower case: a JSON object {"items": [{"key", "value"}, ...]}).
// The language is the profile's preferredLanguage (or the stored one before the profile is up,
// or the device's on the first launch), unless a run overrides it (--lang). A code outside the
// game's eleven is "EN" before any path is built from it. A missing key answers with the key
// marked ("??Key??") and is logged once. Main thread only.
#pragma once

#include "engine/core/singleton_component.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace km {

class TQLocalizationManager : public SingletonComponent<TQLocalizationManager> {
public:
    static constexpr const char* kResourceFolder = "Localization/";
    static constexpr const char* kFallbackLanguage = "EN";
    static constexpr const char* kMissingMark = "??";

    std::map<std::string, std::string, std::less<>> localizedText;
    bool isReady = false;

    // (Re)loads the table of the current language; a missing or broken table is logged and the
    // English one is taken instead, so the game still reads.
    void LoadLocalizedText();
    // The text of `key`, or the key marked as missing. Loads the table first when none is.
    std::string GetLocalizedValue(std::string_view key);
    bool IsReady() const { return isReady; }
    // The code of the loaded table ("EN", "JA", ...); empty before the first load.
    const std::string& languageCode() const { return loadedCode; }

    // Shorthands for Instance()->GetLocalizedValue and for whole numbers with the loaded
    // language's thousands separator.
    static std::string Text(std::string_view key);
    static std::string Number(std::int64_t value);
    // `key`'s text with "%1", "%2"... replaced by the arguments in order.
    static std::string Format(std::string_view key, const std::vector<std::string>& arguments);

    // The language code for the device's locale (LC_ALL, LC_MESSAGES, LANG); logged.
    static std::string Get2LetterISOCodeFromSystemLanguage();
    // For this run only (keymaze --lang): the code wins over the profile's. Empty: none.
    // Takes effect at the next load; an unknown code is "EN".
    static void SetLanguageOverride(std::string code);
    static const std::string& LanguageOverride();
    // "Localization/ja" for "JA" (and for "ja"); "Localization/en" for anything unknown.
    static std::string ResourcePathFor(std::string_view code);
    // The marked form of a missing key, and whether a text is one.
    static std::string MissingText(std::string_view key);
    static bool IsMissing(std::string_view text);
    // Parses a language file; nothing (and `error` says what and where) when it is not one.
    static std::optional<std::map<std::string, std::string, std::less<>>>
    ParseLanguageFile(std::string_view text, std::string& error);
    // JA, KO, ZHS and ZHT are drawn with the CJK font.
    static bool UsesCjkFont(std::string_view code);

private:
    std::string CurrentCode() const;
    bool LoadTable(const std::string& code);

    std::string loadedCode;
    std::set<std::string, std::less<>> reportedMissing;
};

} // namespace km
