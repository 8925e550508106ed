/*
 * Exercises the text cipher by itself and then the preference layer that seals names and values
 * inside an ordinary PreferenceStore. The preference tests write a file in an inner scope, save
 * it, and open it again through new objects, so what they read has come from disk. Key material
 * that does not match sets the whole file aside, while a single damaged entry only reads as
 * absent.
 */
#include "engine/storage/encrypted_preferences.h"

#include "engine/storage/storage_test_support.h"
#include "foundation/log_capture.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <set>

namespace km {
namespace {

using test::ReadText;
using test::TempFolder;
using test::WriteText;

// The other two materials each differ from this one in a single part, so a failure shows whether
// the password or the salt was ignored.
const KeyMaterial kMaterial{"test password", "test salt"};
const KeyMaterial kOtherPassword{"other password", "test salt"};
const KeyMaterial kOtherSalt{"test password", "other salt"};

TEST(TextCipher, RoundTripsAnyTextWithAFreshNonceEachTime) {
    const TextCipher cipher(kMaterial);
    const std::string longText(10000, 'x');
    // The explicit length 12 keeps the text after the null byte: 7 bytes for the UTF-8 word, 1 for
    // the newline, 1 for the null and 3 for "nul". Without it the string would stop at the null.
    for (const std::string& plain : {std::string(), std::string("a"), std::string("{\"TotalScore\":12345}"),
                                     std::string("Grüße\n\0nul", 12), longText}) {
        const std::string first = cipher.Encrypt(plain, "aad");
        const std::string second = cipher.Encrypt(plain, "aad");
        // Equal output for equal input would reveal that two stored values are the same.
        EXPECT_NE(first, second);
        EXPECT_EQ(cipher.Decrypt(first, "aad"), plain);
        EXPECT_EQ(cipher.Decrypt(second, "aad"), plain);
        EXPECT_EQ(
            first.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
            std::string::npos);
    }
    // Text made by another instance with the same material reads back: nothing is per process.
    EXPECT_EQ(TextCipher(kMaterial).Decrypt(cipher.Encrypt("shared"), ""), "shared");
}

TEST(TextCipher, RejectsTamperedShortMalformedOrForeignText) {
    const TextCipher cipher(kMaterial);
    const std::string good = cipher.Encrypt("attack at dawn", "slot1");
    // The untouched text must open first, or the rejections below would prove nothing.
    ASSERT_TRUE(cipher.Decrypt(good, "slot1"));

    // Flip one bit in the nonce, the cipher text and the tag in turn.
    for (size_t at : {size_t{0}, size_t{16}, good.size() - 4}) {
        std::string tampered = good;
        // The character always changes but stays in the base64 alphabet, so the rejection must
        // come from the content and not from decoding. Starting four from the end also avoids any
        // '=' padding.
        tampered[at] = tampered[at] == 'A' ? 'B' : 'A';
        EXPECT_FALSE(cipher.Decrypt(tampered, "slot1")) << "changed at " << at;
    }
    // Base64 packs three bytes into four characters. Cutting four therefore leaves well-formed
    // text that is three bytes short, "AAAA" decodes to just three bytes, and dropping one
    // character breaks the grouping itself.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {good.substr(0, good.size() - 4), "truncated"}, {"", "empty"},
        {"AAAA", "shorter than nonce and tag"},         {good + "AAAA", "extended"},
        {"not base64 at all!", "bad base64"},           {good.substr(1), "misaligned base64"},
    };
    for (const auto& [text, name] : cases) {
        EXPECT_FALSE(cipher.Decrypt(text, "slot1")) << name;
    }
    EXPECT_FALSE(cipher.Decrypt(good, "slot2")) << "other associated data";
    EXPECT_FALSE(cipher.Decrypt(good)) << "no associated data";
    EXPECT_FALSE(TextCipher(kOtherPassword).Decrypt(good, "slot1")) << "other password";
    EXPECT_FALSE(TextCipher(kOtherSalt).Decrypt(good, "slot1")) << "other salt";
}

TEST(TextCipher, KeyedHashIsStableHexAndDependsOnTextAndMaterial) {
    const TextCipher cipher(kMaterial);
    const std::string hash = cipher.KeyedHash("totalScore");
    EXPECT_EQ(hash.size(), 64u);
    EXPECT_EQ(hash.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(TextCipher(kMaterial).KeyedHash("totalScore"), hash);
    // A set drops duplicates, so a size of 5 means that a trailing space, an empty text, another
    // password and another salt each gave a hash of their own.
    const std::set<std::string> distinct = {hash, cipher.KeyedHash("totalScore "), cipher.KeyedHash(""),
                                            TextCipher(kOtherPassword).KeyedHash("totalScore"),
                                            TextCipher(kOtherSalt).KeyedHash("totalScore")};
    EXPECT_EQ(distinct.size(), 5u);
}

TEST(EncryptedPreferences, RoundTripHidesNamesAndValuesInTheFile) {
    TempFolder folder;
    const auto file = folder.path / "prefs.json";
    {
        PreferenceStore store(file);
        // Written straight to the store, before the encrypted layer exists, to stand for an entry
        // that was never sealed.
        store.Set("legacyPlain", "old");
        EncryptedPreferences prefs(store, kMaterial);
        prefs.Set("totalScore", "987654321");
        prefs.Set("playerName", "Ladybird");
        prefs.Set("gone", "soon");
        prefs.DeleteKey("gone");
        ASSERT_TRUE(prefs.Save());
    }
    const std::string text = ReadText(file);
    // "gone" is in the list because a deleted key must not leave its name behind either.
    // "legacyPlain" is not, as plain entries stay readable.
    for (const char* secret : {"totalScore", "987654321", "playerName", "Ladybird", "gone"}) {
        EXPECT_EQ(text.find(secret), std::string::npos) << secret;
    }

    PreferenceStore store(file);
    EncryptedPreferences prefs(store, kMaterial);
    EXPECT_FALSE(store.MovedAside());
    EXPECT_EQ(prefs.Get("totalScore"), "987654321");
    EXPECT_EQ(prefs.Get("playerName"), "Ladybird");
    EXPECT_TRUE(prefs.HasKey("playerName"));
    EXPECT_FALSE(prefs.HasKey("gone"));
    EXPECT_FALSE(prefs.Get("legacyPlain")) << "plain entries are not encrypted entries";
    EXPECT_EQ(prefs.GetPlain("legacyPlain"), "old");
}

TEST(EncryptedPreferences, OtherKeyMaterialMovesTheFileAsideWithNothingLost) {
    for (const KeyMaterial& other : {kOtherPassword, kOtherSalt}) {
        SCOPED_TRACE(other.password + "/" + other.salt);
        TempFolder folder;
        const auto file = folder.path / "prefs.json";
        {
            PreferenceStore store(file);
            EncryptedPreferences prefs(store, kMaterial);
            prefs.Set("totalScore", "500");
            ASSERT_TRUE(prefs.Save());
        }
        // Kept to compare with the file set aside, which must match it byte for byte.
        const std::string written = ReadText(file);

        // The capture has to start before the store and the encrypted layer are built, because the
        // mismatch is reported while they open the file.
        test::LogCapture log;
        PreferenceStore store(file);
        EncryptedPreferences prefs(store, other);
        ASSERT_TRUE(store.MovedAside());
        EXPECT_TRUE(log.Contains("other key material"));
        EXPECT_NE(store.Problem().find("other key material"), std::string::npos) << store.Problem();
        EXPECT_FALSE(prefs.Get("totalScore"));
        EXPECT_EQ(ReadText(*store.MovedAside()), written);

        // After the move the store is usable at once, and its new file belongs to the other
        // material: reopening it with that material moves nothing aside.
        prefs.Set("totalScore", "7");
        ASSERT_TRUE(prefs.Save());
        {
            PreferenceStore again(file);
            EncryptedPreferences reopened(again, other);
            EXPECT_FALSE(again.MovedAside());
            EXPECT_EQ(reopened.Get("totalScore"), "7");
        }
        // The kept file still opens with the material that wrote it.
        PreferenceStore kept(*store.MovedAside());
        EXPECT_EQ(EncryptedPreferences(kept, kMaterial).Get("totalScore"), "500");
    }
}

TEST(EncryptedPreferences, ClearingTheStoreKeepsTheKeyMaterialCheck) {
    TempFolder folder;
    const auto file = folder.path / "prefs.json";
    {
        PreferenceStore store(file);
        EncryptedPreferences prefs(store, kMaterial);
        // This empties the underlying store behind the encrypted layer's back. The saved file must
        // still show which material it belongs to, or the wrong password below would open it
        // unnoticed.
        prefs.Store().DeleteAll();
        prefs.Set("totalScore", "1");
        ASSERT_TRUE(prefs.Save());
    }
    PreferenceStore store(file);
    EncryptedPreferences other(store, kOtherPassword);
    EXPECT_TRUE(store.MovedAside());
}

TEST(EncryptedPreferences, ValueThatFailsToDecryptReadsAbsentOthersStayReadable) {
    TempFolder folder;
    const auto file = folder.path / "prefs.json";
    {
        PreferenceStore store(file);
        EncryptedPreferences prefs(store, kMaterial);
        prefs.Set("a", "alpha");
        prefs.Set("b", "beta");
        prefs.Set("c", "gamma");
        ASSERT_TRUE(prefs.Save());
    }
    // Corrupt "a" and copy "b"'s sealed value into "c": the name binds the value.
    {
        PreferenceStore raw(file);
        const TextCipher cipher(kMaterial);
        // Stored names are "e:" followed by the keyed hash of the plain name, so the raw entries
        // can only be found with a cipher of the same material.
        const std::string a = "e:" + cipher.KeyedHash("a");
        const std::string b = "e:" + cipher.KeyedHash("b");
        const std::string c = "e:" + cipher.KeyedHash("c");
        raw.Set(a, "garbage");
        // This value is intact and made with the right key, yet it was sealed for "b", so reading
        // it as "c" has to fail.
        raw.Set(c, *raw.Get(b));
        ASSERT_TRUE(raw.Save());
    }
    test::LogCapture log;
    PreferenceStore store(file);
    EncryptedPreferences prefs(store, kMaterial);
    // Damage to single entries must not be taken for other key material, which would cost the
    // player the readable "b" as well.
    EXPECT_FALSE(store.MovedAside());
    EXPECT_FALSE(prefs.Get("a"));
    EXPECT_EQ(prefs.Get("b"), "beta");
    EXPECT_FALSE(prefs.Get("c"));
    // One line each for "a" and "c"; the good read of "b" logs nothing.
    EXPECT_EQ(log.lines.size(), 2u);
    EXPECT_TRUE(log.Contains("\"a\" cannot be decrypted"));
    EXPECT_FALSE(log.Contains("alpha"));
    EXPECT_EQ(prefs.UndecryptableKeys(), (std::set<std::string, std::less<>>{"a", "c"}));
}

} // namespace
} // namespace km
