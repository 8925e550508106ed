// The encrypted layer over the preference store: neither key names nor values are readable in
// the file. Values are AES-256-GCM with a fresh nonce each write; key names are replaced by a
// keyed hash, so lookups stay possible without storing names. The cipher key is derived from a
// password and a salt that are settings (never built into code); every read must use the key
// material of the writes. A store written with other key material is detected when opened,
// moved aside and started empty, with a log line.
#pragma once

#include "engine/storage/preference_store.h"

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace km {

struct KeyMaterial {
    std::string password;
    std::string salt;
};

// Text encryption with the same cipher, for files such as the save file. Ciphertext is
// base64 text; Decrypt returns nothing for text that was not made with this key material.
class TextCipher {
public:
    explicit TextCipher(const KeyMaterial& material);
    ~TextCipher();
    TextCipher(const TextCipher&) = delete;
    TextCipher& operator=(const TextCipher&) = delete;

    // Throws std::runtime_error only when the system has no randomness for a nonce.
    std::string Encrypt(std::string_view plain, std::string_view associatedData = {}) const;
    std::optional<std::string> Decrypt(std::string_view cipherText,
                                       std::string_view associatedData = {}) const;
    // Keyed hash (HMAC-SHA256, hex) under a key derived from the same material.
    std::string KeyedHash(std::string_view text) const;

private:
    struct Keys;
    std::unique_ptr<Keys> keys;
};

class EncryptedPreferences {
public:
    EncryptedPreferences(PreferenceStore& store, const KeyMaterial& material);

    // Encrypted entry for a plain key name. A value that fails to decrypt reads as absent (logged);
    // HasKey still reports its entry, so a later Set replaces it.
    std::optional<std::string> Get(std::string_view key) const;
    void Set(std::string_view key, std::string_view value);
    bool HasKey(std::string_view key) const;
    void DeleteKey(std::string_view key);
    // Names whose stored value failed to decrypt when read since the store was opened, so a
    // caller can tell the user which settings were read as unset (a damaged value).
    const std::set<std::string, std::less<>>& UndecryptableKeys() const { return undecryptable; }

    // Unencrypted entries of the underlying store, read by older versions' fallbacks.
    std::optional<std::string> GetPlain(std::string_view key) const { return store.Get(key); }
    bool HasPlainKey(std::string_view key) const { return store.HasKey(key); }
    void DeletePlainKey(std::string_view key) { store.DeleteKey(key); }

    // Writes the store (see PreferenceStore::Save), with the entry that identifies the key material.
    bool Save() {
        WriteCheck();
        return store.Save();
    }
    PreferenceStore& Store() { return store; }
    const TextCipher& Cipher() const { return cipher; }

private:
    std::string StoredKey(std::string_view key) const;
    // Puts back the key-material check if something cleared the underlying store.
    void WriteCheck();
    PreferenceStore& store;
    TextCipher cipher;
    mutable std::set<std::string, std::less<>> undecryptable;
};

} // namespace km
