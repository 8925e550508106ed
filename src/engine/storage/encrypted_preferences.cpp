/*
 * Encrypts preference values and hides their names before they reach the PreferenceStore.
 * TextCipher turns password and salt into a master key, splits that into a cipher key for
 * AES-256-GCM and a hash key for entry names, and keeps only those two. EncryptedPreferences
 * stores a value under its hashed name and binds it to the plain name as associated data, so a
 * value moved to another entry does not decrypt. On construction a check entry shows whether the
 * store fits the key material; if not, the store is set aside and reset. Reading existing data
 * therefore depends on unchanged password, salt, round count and labels.
 */
#include "engine/storage/encrypted_preferences.h"

#include "engine/core/log.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <array>
#include <memory>
#include <stdexcept>

namespace km {

namespace {

// PBKDF2 rounds: enough to make guessing the password from a stolen file costly, few enough
// that start-up (one derivation per process) stays well under a frame's budget.
constexpr int kPbkdf2Iterations = 10000;
// 32 bytes is both the AES-256 key size and the SHA-256 output size, so an HMAC result serves as a
// key without cutting or stretching.
constexpr size_t kKeyBytes = 32;
constexpr size_t kNonceBytes = 12;
constexpr size_t kTagBytes = 16;
// Labels that split the derived master key into independent cipher and hash keys.
constexpr std::string_view kCipherKeyLabel = "keymaze preferences cipher key";
// Changing this label would make stored values unfindable, and the check entry would not notice:
// it has a fixed name and uses only the cipher key.
constexpr std::string_view kHashKeyLabel = "keymaze preferences name hash key";

// The check entry: a known text encrypted under the store's key material.
constexpr std::string_view kCheckStoredKey = "e:check";
constexpr std::string_view kCheckText = "keymaze preferences v1";
// Hashed names follow this prefix as 64 hex digits, so none can equal "e:check".
constexpr std::string_view kStoredKeyPrefix = "e:";

using Key = std::array<unsigned char, kKeyBytes>;

struct CipherContextDeleter {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter>;

// The owning pointer frees the context on each way out, including when a later step throws.
CipherContext NewCipherContext() {
    CipherContext ctx(EVP_CIPHER_CTX_new());
    if (!ctx) {
        throw std::runtime_error("TextCipher: cannot create a cipher context");
    }
    return ctx;
}

const unsigned char* Bytes(std::string_view text) {
    return reinterpret_cast<const unsigned char*>(text.data());
}

// The length check makes sure that the whole key was filled, not just a part of it.
Key Hmac(const Key& key, std::string_view text) {
    Key out{};
    unsigned int length = 0;
    if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), Bytes(text), text.size(), out.data(),
              &length) ||
        length != out.size()) {
        throw std::runtime_error("TextCipher: HMAC-SHA256 failed");
    }
    return out;
}

constexpr std::string_view kBase64Alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Turns the sealed bytes into plain ASCII text for the store, four characters for each three
// bytes, with the last group padded by "=".
std::string Base64Encode(const std::string& bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    // Written as i + 2 < size because size - 2 would wrap round for inputs shorter than two bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        // The casts to unsigned char keep bytes from 0x80 up from being sign-extended over the
        // other bits of the group.
        const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                           (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                           static_cast<unsigned char>(bytes[i + 2]);
        out += kBase64Alphabet[(v >> 18) & 63];
        out += kBase64Alphabet[(v >> 12) & 63];
        out += kBase64Alphabet[(v >> 6) & 63];
        out += kBase64Alphabet[v & 63];
    }
    // One or two bytes are left over. The single byte 0x4d gives v = 0x4d0000, whose top two
    // digits are 19 and 16, so the output is "TQ==".
    if (i < bytes.size()) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        const bool two = i + 1 < bytes.size();
        if (two) {
            v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        }
        out += kBase64Alphabet[(v >> 18) & 63];
        out += kBase64Alphabet[(v >> 12) & 63];
        out += two ? kBase64Alphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Strict decoding: padded, canonical, nothing but the alphabet.
std::optional<std::string> Base64Decode(std::string_view text) {
    // Empty text passes this test and decodes to an empty string; Decrypt then rejects it by its
    // size.
    if (text.size() % 4 != 0) {
        return std::nullopt;
    }
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        unsigned v = 0;
        int padding = 0;
        for (size_t j = 0; j < 4; ++j) {
            const char c = text[i + j];
            unsigned digit = 0;
            if (c == '=') {
                // Padding only in the last group's last two places.
                if (i + 4 != text.size() || j < 2) {
                    return std::nullopt;
                }
                ++padding;
            } else {
                // A digit after padding, as in "TQ=A", is refused.
                if (padding > 0) {
                    return std::nullopt;
                }
                const size_t at = kBase64Alphabet.find(c);
                if (at == std::string_view::npos) {
                    return std::nullopt;
                }
                digit = static_cast<unsigned>(at);
            }
            // Padding shifts in six zero bits, so the real bytes keep their places. "TQ==" gives v
            // = 0x4d0000 with two paddings, and only the byte 0x4d is written out.
            v = (v << 6) | digit;
        }
        out += static_cast<char>((v >> 16) & 0xff);
        if (padding < 2) {
            out += static_cast<char>((v >> 8) & 0xff);
        }
        if (padding < 1) {
            out += static_cast<char>(v & 0xff);
        }
    }
    return out;
}

} // namespace

// The two derived keys stay together in one heap object, which the destructor wipes.
struct TextCipher::Keys {
    Key cipherKey{};
    Key hashKey{};
};

TextCipher::TextCipher(const KeyMaterial& material) : keys(std::make_unique<Keys>()) {
    Key master{};
    // The slow derivation runs once per TextCipher; afterwards each operation uses the finished
    // keys.
    if (PKCS5_PBKDF2_HMAC(material.password.data(), static_cast<int>(material.password.size()),
                          Bytes(material.salt), static_cast<int>(material.salt.size()), kPbkdf2Iterations,
                          EVP_sha256(), static_cast<int>(master.size()), master.data()) != 1) {
        throw std::runtime_error("TextCipher: key derivation (PBKDF2-HMAC-SHA256) failed");
    }
    // Two HMACs of one master key under different labels give unrelated keys, so neither the
    // cipher nor the name hash uses the other's key.
    keys->cipherKey = Hmac(master, kCipherKeyLabel);
    keys->hashKey = Hmac(master, kHashKeyLabel);
    // An ordinary memset of a buffer that is about to go out of scope may be optimised away;
    // OPENSSL_cleanse is not.
    OPENSSL_cleanse(master.data(), master.size());
}

TextCipher::~TextCipher() {
    OPENSSL_cleanse(keys->cipherKey.data(), keys->cipherKey.size());
    OPENSSL_cleanse(keys->hashKey.data(), keys->hashKey.size());
}

// The sealed bytes are nonce (12), ciphertext (as long as the text) and tag (16), then Base64. A
// 5-byte value makes 33 bytes and 44 characters. The random nonce makes the result differ from
// call to call, even for equal input.
std::string TextCipher::Encrypt(std::string_view plain, std::string_view associatedData) const {
    std::string sealed(kNonceBytes + plain.size() + kTagBytes, '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(sealed.data());
    auto* body = nonce + kNonceBytes;
    // Reusing a nonce under one key breaks GCM, so no fallback when randomness fails.
    if (RAND_bytes(nonce, static_cast<int>(kNonceBytes)) != 1) {
        throw std::runtime_error("TextCipher: no random bytes for the nonce");
    }
    CipherContext ctx = NewCipherContext();
    int length = 0;
    // The cipher is chosen first without a key, because the nonce length has to be set before key
    // and nonce are handed over.
    bool ok =
        EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kNonceBytes), nullptr) == 1 &&
        EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, keys->cipherKey.data(), nonce) == 1;
    // With a null output pointer the data is authenticated but not written anywhere, so Decrypt
    // must be given the same bytes again. It has to go in before the text.
    if (ok && !associatedData.empty()) {
        ok = EVP_EncryptUpdate(ctx.get(), nullptr, &length, Bytes(associatedData),
                               static_cast<int>(associatedData.size())) == 1;
    }
    int written = 0;
    if (ok && !plain.empty()) {
        ok = EVP_EncryptUpdate(ctx.get(), body, &length, Bytes(plain), static_cast<int>(plain.size())) == 1;
        // `length` was also set by the associated data and is set again by the final call, so the
        // body's own count is kept apart; it stays 0 for an empty text.
        written = length;
    }
    ok = ok && EVP_EncryptFinal_ex(ctx.get(), body + written, &length) == 1;
    // The tag exists only after the final call. GCM adds no padding, so the tag's place is exactly
    // plain.size() bytes into the body.
    ok = ok && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagBytes),
                                   body + plain.size()) == 1;
    if (!ok) {
        throw std::runtime_error("TextCipher: AES-256-GCM encryption failed");
    }
    return Base64Encode(sealed);
}

// Malformed text, another key, a changed byte and different associated data all give nothing,
// without telling which it was. A cipher context that cannot be created still throws.
std::optional<std::string> TextCipher::Decrypt(std::string_view cipherText,
                                               std::string_view associatedData) const {
    auto sealed = Base64Decode(cipherText);
    // 28 bytes is the sealed form of an empty text; with fewer, the body size computed below would
    // wrap round.
    if (!sealed || sealed->size() < kNonceBytes + kTagBytes) {
        return std::nullopt;
    }
    const auto* nonce = reinterpret_cast<const unsigned char*>(sealed->data());
    const auto* body = nonce + kNonceBytes;
    const size_t bodySize = sealed->size() - kNonceBytes - kTagBytes;
    // Copied because the control call below takes a non-const pointer, while the sealed bytes are
    // only read.
    std::string tag = sealed->substr(kNonceBytes + bodySize);
    std::string plain(bodySize, '\0');
    auto* out = reinterpret_cast<unsigned char*>(plain.data());

    CipherContext ctx = NewCipherContext();
    int length = 0;
    bool ok =
        EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kNonceBytes), nullptr) == 1 &&
        EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, keys->cipherKey.data(), nonce) == 1;
    if (ok && !associatedData.empty()) {
        ok = EVP_DecryptUpdate(ctx.get(), nullptr, &length, Bytes(associatedData),
                               static_cast<int>(associatedData.size())) == 1;
    }
    int written = 0;
    if (ok && bodySize > 0) {
        ok = EVP_DecryptUpdate(ctx.get(), out, &length, body, static_cast<int>(bodySize)) == 1;
        written = length;
    }
    ok = ok &&
         EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagBytes), tag.data()) == 1;
    // Final checks the tag: any change to nonce, text, tag or associated data fails here.
    ok = ok && EVP_DecryptFinal_ex(ctx.get(), out + written, &length) == 1;
    // `plain` already holds decrypted bytes at this point, but they are unverified until the tag
    // has matched, so they are dropped on failure.
    if (!ok) {
        return std::nullopt;
    }
    return plain;
}

// Unlike Encrypt, this gives the same result for the same text, which lets a name be found again.
// The 64 lower-case hex digits become part of stored names, so another format would orphan
// existing entries.
std::string TextCipher::KeyedHash(std::string_view text) const {
    static constexpr std::string_view kHex = "0123456789abcdef";
    const Key digest = Hmac(keys->hashKey, text);
    std::string hex;
    hex.reserve(digest.size() * 2);
    for (unsigned char byte : digest) {
        hex += kHex[byte >> 4];
        hex += kHex[byte & 15];
    }
    return hex;
}

EncryptedPreferences::EncryptedPreferences(PreferenceStore& store, const KeyMaterial& material)
    : store(store), cipher(material) {
    // A store without a check entry is not set aside; it simply gets one below.
    if (const auto check = store.Get(kCheckStoredKey)) {
        // Failed decryption yields an empty optional, which compares unequal to the text, so a
        // damaged check entry is handled like foreign key material.
        if (cipher.Decrypt(*check, kCheckStoredKey) == kCheckText) {
            return;
        }
        store.SetAsideAndReset("the preferences were written with other key material");
    }
    WriteCheck();
}

void EncryptedPreferences::WriteCheck() {
    // An entry that is present is kept; encrypting it again would only change its nonce.
    if (!store.HasKey(kCheckStoredKey)) {
        store.Set(kCheckStoredKey, cipher.Encrypt(kCheckText, kCheckStoredKey));
    }
}

std::string EncryptedPreferences::StoredKey(std::string_view key) const {
    return std::string(kStoredKeyPrefix) + cipher.KeyedHash(key);
}

// Gives nothing both for an absent entry and for one that cannot be decrypted; only the second is
// logged and recorded.
std::optional<std::string> EncryptedPreferences::Get(std::string_view key) const {
    const auto stored = store.Get(StoredKey(key));
    if (!stored) {
        return std::nullopt;
    }
    // The plain name must be the same associated data that Set used, or the tag does not match.
    auto plain = cipher.Decrypt(*stored, key);
    if (!plain) {
        // The name is fine to log; the value is not.
        TQDebug::LogWarning("EncryptedPreferences: the value of \"" + std::string(key) +
                            "\" cannot be decrypted; reading it as absent");
        // Recorded although Get is const, so a read can change this object's state.
        undecryptable.emplace(key);
    }
    return plain;
}

// The value is encrypted afresh each time, so setting an unchanged value still changes the stored
// text.
void EncryptedPreferences::Set(std::string_view key, std::string_view value) {
    store.Set(StoredKey(key), cipher.Encrypt(value, key));
}

// Looks only for the entry and does not decrypt it, so this can be true where Get returns nothing.
bool EncryptedPreferences::HasKey(std::string_view key) const {
    return store.HasKey(StoredKey(key));
}

// Needs only the hashed name, so an entry whose value cannot be decrypted can be deleted too. A
// name already in `undecryptable` stays there.
void EncryptedPreferences::DeleteKey(std::string_view key) {
    store.DeleteKey(StoredKey(key));
}

} // namespace km
