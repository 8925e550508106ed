/*
 * Turns typed values into text and back on top of a key-to-text preference store. Setters format
 * the value and end in Write; getters go through Read, then parse, and fall back to a default when
 * the entry is missing or malformed. Read and Write also retire unencrypted entries, so even a
 * getter can change the store. The store is looked up again on each call, and the setters do not
 * call Save themselves.
 */
#include "foundation/tq_storage.h"

#include "engine/core/log.h"
#include "engine/storage/app_preferences.h"
#include "engine/storage/encrypted_preferences.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <exception>
#include <vector>

namespace km {

namespace {

// A function-local static handed out by reference, so that Use can assign it and Preferences can
// read it; null selects the shared preferences.
EncryptedPreferences*& Override() {
    static EncryptedPreferences* preferences = nullptr;
    return preferences;
}

// Asked afresh on every call rather than kept, since tests replace the shared preferences.
// `what` names the call for the log line when they cannot be opened.
EncryptedPreferences* Preferences(std::string_view what) {
    // The override is checked first, so the shared preferences are not opened while one is set.
    if (EncryptedPreferences* preferences = Override()) {
        return preferences;
    }
    try {
        return &AppPreferences::Shared().Encrypted();
    } catch (const std::exception& error) {
        // Start-up opens the preferences first and stops there; this is only reached when it
        // did not, and game code must not be thrown through.
        TQDebug::LogProblem("TQStorage: no preferences (" + std::string(what) + "): " + error.what());
        return nullptr;
    }
}

// The result is a view into the caller's text, so that text must outlive it; text of whitespace
// alone gives an empty view.
std::string_view Trim(std::string_view text) {
    constexpr std::string_view kSpace = " \t\r\n";
    const auto first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

// Whitespace around the number and a leading "+" are accepted, as number readers usually do.
std::string_view NumberPart(std::string_view text) {
    text = Trim(text);
    // std::from_chars takes a leading minus but no plus, so "+5" becomes "5". "+-5" and a lone "+"
    // keep their plus and are therefore rejected by the parsers instead of being read as something
    // else.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-') {
        text.remove_prefix(1);
    }
    return text;
}

void LogUnparsed(std::string_view key, std::string_view type) {
    TQDebug::Log("TQStorage: the value of " + std::string(key) + " is not " + std::string(type));
}

} // namespace

void TQStorage::Use(EncryptedPreferences* preferences) {
    Override() = preferences;
}

EncryptedPreferences* TQStorage::Store() {
    return Preferences("Store");
}

std::string TQStorage::FormatFloat(float value) {
    std::array<char, 64> buffer{};
    // Without a precision, to_chars writes the shortest text that reads back as the same float,
    // for example "0.1" for 0.1f. Such a text fits well within 64 characters, so the error code is
    // not examined.
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), result.ptr);
}

std::optional<float> TQStorage::ParseFloat(std::string_view text) {
    text = NumberPart(text);
    float value = 0.0f;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number has to fill the whole text: "12abc" stops at the "a" and is refused, as is a
    // value out of range for a float.
    if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<int> TQStorage::ParseInt(std::string_view text) {
    text = NumberPart(text);
    int value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // A fraction is refused, not truncated: "1.0" stops at the point, so an entry written by
    // SetFloat reads as an integer only when its text has no point or exponent.
    if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

void TQStorage::SetInt(std::string_view key, int value) {
    Write(key, std::to_string(value));
}

int TQStorage::GetInt(std::string_view key) {
    return GetInt(key, 0);
}

int TQStorage::GetInt(std::string_view key, int defaultValue) {
    const auto text = Read(key);
    if (!text) {
        return defaultValue;
    }
    const auto value = ParseInt(*text);
    if (!value) {
        LogUnparsed(key, "an integer");
        return defaultValue;
    }
    return *value;
}

void TQStorage::SetFloat(std::string_view key, float value) {
    Write(key, FormatFloat(value));
}

float TQStorage::GetFloat(std::string_view key) {
    return GetFloat(key, 0.0f);
}

float TQStorage::GetFloat(std::string_view key, float defaultValue) {
    const auto text = Read(key);
    if (!text) {
        return defaultValue;
    }
    const auto value = ParseFloat(*text);
    if (!value) {
        LogUnparsed(key, "a number");
        return defaultValue;
    }
    return *value;
}

void TQStorage::SetString(std::string_view key, std::string_view value) {
    Write(key, value);
}

std::string TQStorage::GetString(std::string_view key) {
    // A missing key and a stored empty string look the same here; HasKey tells them apart.
    return Read(key).value_or(std::string());
}

void TQStorage::SetBool(std::string_view key, bool value) {
    SetInt(key, value ? 1 : 0);
}

bool TQStorage::GetBool(std::string_view key) {
    return GetInt(key) == 1;
}

bool TQStorage::GetBool(std::string_view key, bool defaultValue) {
    // The default covers a missing or unparsable entry; a stored 2 is a valid integer and reads
    // false even when the default is true.
    return GetInt(key, defaultValue ? 1 : 0) == 1;
}

void TQStorage::SetVector3(std::string_view key, Vector3 value) {
    // Each component is closed by a bar, the last one too: (1, 2.5, 0) becomes "1|2.5|0|".
    const std::string text =
        FormatFloat(value.x) + "|" + FormatFloat(value.y) + "|" + FormatFloat(value.z) + "|";
    TQDebug::Log("SetVector3 value=" + text);
    Write(key, text);
}

Vector3 TQStorage::GetVector3(std::string_view key) {
    auto text = Read(key);
    if (!text) {
        return {};
    }
    // Bars separate the components, so a comma can only be a decimal point: "1,5|2|3|" is read as
    // "1.5|2|3|".
    std::replace(text->begin(), text->end(), ',', '.');
    std::array<float, 3> components{};
    bool complete = true;
    std::string_view rest = *text;
    for (float& component : components) {
        const auto bar = rest.find('|');
        // The text ran out early. "1|2" gives 1 and 2, then leaves nothing for the third
        // component, which keeps its 0. An empty part as in "1||3|" still has its bar, so it reads
        // 0 and the 3 stays in third place.
        if (bar == std::string_view::npos && rest.empty()) {
            complete = false;
            continue;
        }
        const auto value = ParseFloat(rest.substr(0, bar));
        complete = complete && value.has_value();
        component = value.value_or(0.0f);
        // A last part without a closing bar is accepted and ends the text; anything after the
        // third bar is ignored.
        rest = bar == std::string_view::npos ? std::string_view() : rest.substr(bar + 1);
    }
    if (!complete) {
        LogUnparsed(key, "a vector of three numbers; missing parts read 0");
    }
    return {components[0], components[1], components[2]};
}

void TQStorage::DeleteKey(std::string_view key) {
    if (EncryptedPreferences* preferences = Preferences(key)) {
        preferences->DeleteKey(key);
        // Had the plain entry stayed, the next Read would find it and bring the deleted key back.
        preferences->DeletePlainKey(key);
    }
}

bool TQStorage::HasKey(std::string_view key) {
    EncryptedPreferences* preferences = Preferences(key);
    // Looks at both kinds of entry without moving a plain one, unlike Read.
    return preferences != nullptr && (preferences->HasKey(key) || preferences->HasPlainKey(key));
}

bool TQStorage::Save() {
    EncryptedPreferences* preferences = Preferences("Save");
    return preferences != nullptr && preferences->Save();
}

std::optional<std::string> TQStorage::Read(std::string_view key) {
    EncryptedPreferences* preferences = Preferences(key);
    if (preferences == nullptr) {
        return std::nullopt;
    }
    // The encrypted entry wins; a plain one of the same name is then neither looked at nor
    // removed.
    if (auto value = preferences->Get(key)) {
        return value;
    }
    auto plain = preferences->GetPlain(key);
    if (plain) {
        // Left unencrypted by an older version (or planted in the clear): from now on it is
        // kept encrypted and the clear copy leaves the file.
        preferences->Set(key, *plain);
        preferences->DeletePlainKey(key);
        TQDebug::Log("TQStorage: moved the unencrypted entry " + std::string(key) + " to an encrypted one");
    }
    return plain;
}

void TQStorage::Write(std::string_view key, std::string_view value) {
    if (EncryptedPreferences* preferences = Preferences(key)) {
        preferences->Set(key, value);
        // A stale unencrypted entry would come back after a DeleteKey.
        preferences->DeletePlainKey(key);
    }
}

} // namespace km
