// The one door to small persistent values (settings, profile, maze, achievements, online
// bookkeeping): static typed getters and setters over the engine's encrypted preferences.
// Numbers are kept as invariant text ("." as decimal point, whatever the locale), booleans as
// 1 / 0, vectors as "x|y|z|". A key without an encrypted entry falls back to an unencrypted
// entry of the same name, which is then moved to an encrypted one. Reads never throw: a value
// that does not parse gives the caller's default and one log line. Values reach the file on
// Save (or the engine's own flush). Main thread only.
#pragma once

#include "engine/core/vector.h"

#include <optional>
#include <string>
#include <string_view>

namespace km {

class EncryptedPreferences;

class TQStorage {
public:
    // The store every call works on: the process's shared preferences in the data folder
    // (AppPreferences::Shared), unless a test sets its own (not owned; null goes back to the
    // shared one). When the shared ones cannot be opened, reads give defaults and writes are
    // dropped, each with a log line.
    static void Use(EncryptedPreferences* preferences);
    static EncryptedPreferences* Store();

    static void SetInt(std::string_view key, int value);
    static int GetInt(std::string_view key);
    static int GetInt(std::string_view key, int defaultValue);

    static void SetFloat(std::string_view key, float value);
    static float GetFloat(std::string_view key);
    static float GetFloat(std::string_view key, float defaultValue);

    static void SetString(std::string_view key, std::string_view value);
    static std::string GetString(std::string_view key);

    // Stored as the integers 1 and 0; reads true exactly for 1.
    static void SetBool(std::string_view key, bool value);
    static bool GetBool(std::string_view key);
    static bool GetBool(std::string_view key, bool defaultValue);

    static void SetVector3(std::string_view key, Vector3 value);
    // Accepts "," as decimal point too; missing or bad components read 0 (logged).
    static Vector3 GetVector3(std::string_view key);

    // Removes the encrypted entry and any unencrypted one of the same name.
    static void DeleteKey(std::string_view key);
    static bool HasKey(std::string_view key);
    // Writes the store to its file; false (logged by the store) when that failed.
    static bool Save();

    // Invariant number texts, shared with the owners that store lists of numbers.
    static std::string FormatFloat(float value);
    static std::optional<float> ParseFloat(std::string_view text);
    static std::optional<int> ParseInt(std::string_view text);

private:
    static std::optional<std::string> Read(std::string_view key);
    static void Write(std::string_view key, std::string_view value);
};

} // namespace km
