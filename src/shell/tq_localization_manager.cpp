/*
 * Chooses the language, loads its table of texts from a JSON resource and answers look-ups by key.
 * CurrentCode picks the code, LoadTable reads and checks the file through ParseLanguageFile, and
 * LoadLocalizedText falls back to kFallbackLanguage when that fails. The first look-up loads the
 * table if nothing has done so yet. loadedCode names the table really in use, and the font choice
 * and number format follow it and not the language asked for.
 */
#include "shell/tq_localization_manager.h"

#include "engine/core/log.h"
#include "engine/core/number_format.h"
#include "engine/core/platform_services.h"
#include "engine/core/resources.h"
#include "engine/render/text_layout.h"
#include "foundation/tq_storage.h"
#include "progress/player.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>

namespace km {

namespace {

std::string& Override() {
    static std::string code;
    return code;
}

std::string Lower(std::string_view text) {
    std::string lower(text);
    // std::tolower is undefined for negative values other than EOF, so each character goes in as
    // unsigned char.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r\n");
    // For two blanks, "ab" and one blank, first is 2 and last is 3, so two characters are kept.
    return text.substr(first, last - first + 1);
}

} // namespace

std::string TQLocalizationManager::ResourcePathFor(std::string_view code) {
    return kResourceFolder + Lower(Player::ValidLanguageCode(std::string(code)));
}

std::string TQLocalizationManager::MissingText(std::string_view key) {
    return kMissingMark + std::string(key) + kMissingMark;
}

bool TQLocalizationManager::IsMissing(std::string_view text) {
    // Text of four characters or fewer does not count as missing, even when it begins and ends
    // with the mark.
    return text.size() > 4 && text.starts_with(kMissingMark) && text.ends_with(kMissingMark);
}

bool TQLocalizationManager::UsesCjkFont(std::string_view code) {
    const std::string valid = Player::ValidLanguageCode(std::string(code));
    return valid == "JA" || valid == "KO" || valid == "ZHS" || valid == "ZHT";
}

std::string TQLocalizationManager::Get2LetterISOCodeFromSystemLanguage() {
    const std::string code = Player::LanguageCodeForDevice(PlatformServices::DeviceLocale());
    TQDebug::Log("System Language detected: <color=green>" + code + "</color>");
    return code;
}

// An empty code removes the override. The loaded table stays as it is until LoadLocalizedText runs
// again.
void TQLocalizationManager::SetLanguageOverride(std::string code) {
    Override() = code.empty() ? std::string() : Player::ValidLanguageCode(code);
}

const std::string& TQLocalizationManager::LanguageOverride() {
    return Override();
}

// The order is the override, the player's choice, the stored choice, then the device's language.
// An empty value at one step passes on to the next.
std::string TQLocalizationManager::CurrentCode() const {
    if (!Override().empty()) {
        return Override();
    }
    // Before the profile is up (the loading screen) the stored choice counts, else the device's.
    if (const Player* player = Player::ExistingInstance(); player && !player->preferredLanguage.empty()) {
        return Player::ValidLanguageCode(player->preferredLanguage);
    }
    const std::string stored = TQStorage::GetString(Player::kPreferredLanguage);
    return stored.empty() ? Get2LetterISOCodeFromSystemLanguage() : Player::ValidLanguageCode(stored);
}

std::optional<std::map<std::string, std::string, std::less<>>>
TQLocalizationManager::ParseLanguageFile(std::string_view text, std::string& error) {
    // With exceptions turned off, bad JSON comes back as a discarded value, which is tested next.
    const nlohmann::json file = nlohmann::json::parse(text, nullptr, false);
    if (file.is_discarded()) {
        error = "not valid JSON";
        return std::nullopt;
    }
    // The order matters: reading a missing member of a const object is undefined in this library,
    // so contains comes before the index.
    if (!file.is_object() || !file.contains("items") || !file["items"].is_array()) {
        error = "no \"items\" array";
        return std::nullopt;
    }
    // The transparent comparison lets GetLocalizedValue search by string_view without building a
    // string.
    std::map<std::string, std::string, std::less<>> table;
    std::size_t index = 0;
    for (const nlohmann::json& item : file["items"]) {
        // One bad item rejects the whole file, and the message gives its position counted from 0.
        if (!item.is_object() || !item.contains("key") || !item["key"].is_string() ||
            !item.contains("value") || !item["value"].is_string()) {
            error = "items[" + std::to_string(index) + "] wants string members \"key\" and \"value\"";
            return std::nullopt;
        }
        std::string key = Trim(item["key"].get<std::string>());
        // Keys are compared after trimming, so "play" and "play " clash. emplace does not
        // overwrite, and its false result reveals the duplicate.
        if (!table.emplace(key, Trim(item["value"].get<std::string>())).second) {
            error = "items[" + std::to_string(index) + "]: key \"" + key + "\" appears twice";
            return std::nullopt;
        }
        ++index;
    }
    return table;
}

bool TQLocalizationManager::LoadTable(const std::string& code) {
    const std::string path = ResourcePathFor(code);
    const std::optional<std::string> text = Resources::LoadText(path);
    if (!text) {
        TQDebug::LogError("TQLocalizationManager: the language table " + path + " is missing");
        return false;
    }
    std::string error;
    auto table = ParseLanguageFile(*text, error);
    if (!table) {
        TQDebug::LogError("TQLocalizationManager: " + path + ": " + error);
        return false;
    }
    // Reached after the whole file has passed, so a failed load leaves the table and loadedCode as
    // they were.
    localizedText = std::move(*table);
    loadedCode = Player::ValidLanguageCode(code);
    return true;
}

void TQLocalizationManager::LoadLocalizedText() {
    const std::string code = CurrentCode();
    TQDebug::Log("Player preferred language was set to: <color=green>" + Lower(code) + "</color>");
    // Cleared before loading, so that if both loads fail, look-ups give the missing mark and not
    // texts of the previous language.
    localizedText.clear();
    reportedMissing.clear();
    // The fallback is not tried again when it was itself the language that failed.
    if (!LoadTable(code) && code != kFallbackLanguage) {
        LoadTable(kFallbackLanguage);
    }
    TextMeasurer::SetPreferCjkFont(UsesCjkFont(loadedCode));
    TQDebug::Log("Localization data loaded, dictionary contains: " + std::to_string(localizedText.size()) +
                 " entries");
    // Set even when nothing could be loaded, or each look-up would read the files again.
    isReady = true;
}

std::string TQLocalizationManager::GetLocalizedValue(std::string_view key) {
    if (!isReady) {
        LoadLocalizedText();
    }
    if (auto it = localizedText.find(key); it != localizedText.end()) {
        return it->second;
    }
    // The set accepts a key once, so a missing text drawn every frame is logged a single time
    // until the next load.
    if (reportedMissing.emplace(key).second) {
        TQDebug::LogWarning("Localization key value:<color=red>" + std::string(key) + "</color> not found");
    }
    return MissingText(key);
}

std::string TQLocalizationManager::Text(std::string_view key) {
    return Instance()->GetLocalizedValue(key);
}

std::string TQLocalizationManager::Number(std::int64_t value) {
    TQLocalizationManager* manager = Instance();
    if (!manager->isReady) {
        manager->LoadLocalizedText();
    }
    // Passes the first two letters in lower case: "ZHS" becomes "zh".
    return FormatNumber(value, Lower(manager->loadedCode).substr(0, 2));
}

// Puts the first argument in place of %1, the second in place of %2 and so on: "%1 of %2" with "3"
// and "10" gives "3 of 10". A mark may occur several times; one without an argument stays in the
// text.
std::string TQLocalizationManager::Format(std::string_view key, const std::vector<std::string>& arguments) {
    std::string text = Text(key);
    int n = 1;
    for (const std::string& argument : arguments) {
        const std::string mark = "%" + std::to_string(n++);
        // The search goes on behind the inserted argument; otherwise an argument that contains its
        // own mark would be replaced without end.
        for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark, at + argument.size())) {
            text.replace(at, mark.size(), argument);
        }
    }
    return text;
}

} // namespace km
