// The process's preferences: the store file Paths::DataFolder()/<preferencesFile setting> with
// its encrypted layer, keyed by the cipher settings. Opened on first use and kept for the whole
// run; main thread only.
#pragma once

#include "engine/storage/encrypted_preferences.h"
#include "engine/storage/preference_store.h"

#include <filesystem>
#include <memory>
#include <string>

namespace km {

// Key material from the settings "cipherPassword" and "cipherSalt". Throws std::runtime_error
// naming the missing setting; a start-up fault, since guessing keys would lose the player's data.
KeyMaterial KeyMaterialFromSettings();

class AppPreferences {
public:
    // Opens the shared preferences on first call (see the file comment).
    static AppPreferences& Shared();
    // Replaces the shared preferences with fresh ones whose file is in `folder` (tests).
    static AppPreferences& ResetForTests(const std::filesystem::path& folder);

    // Another file the game keeps in the data folder: the "preferencesFile" setting may not name
    // it or its copies ("<name>.*"). Opening the preferences then throws std::runtime_error.
    static void ReserveFileName(std::string name);

    PreferenceStore& Store() { return *store; }
    EncryptedPreferences& Encrypted() { return *encrypted; }

    explicit AppPreferences(const std::filesystem::path& file, const KeyMaterial& material);
    AppPreferences(const AppPreferences&) = delete;
    AppPreferences& operator=(const AppPreferences&) = delete;

private:
    std::unique_ptr<PreferenceStore> store;
    std::unique_ptr<EncryptedPreferences> encrypted;
};

} // namespace km
