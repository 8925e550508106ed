/*
 * Signs players in by name and password, creates an account on a name's first use, and issues and
 * checks the expiring tokens that stand for a sign-in. An account is two rows of one table: one
 * under "N:" plus the lower-case name holds the hash, one under "I:" plus the account id leads
 * back to the name. SignIn checks the form of its input, then the attempt windows, then the hash,
 * and ends in Token; Verify rebuilds a token to compare it, and Renew builds on Verify. The
 * windows live in memory under the mutex, which is not held while a password is hashed.
 */
#include "backend/accounts.h"

#include "backend/identity_sessions.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace km::backend {

namespace {

constexpr std::size_t kHashBytes = 32;
constexpr const char* kTokenVersion = "k1";

// The lambda takes an unsigned char because std::tolower is undefined for the negative values a
// plain char may hold.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Writes the high half of each byte first, so 0x3f becomes "3f" and 32 bytes become 64 digits.
std::string Hex(const unsigned char* bytes, std::size_t size) {
    static const char* digits = "0123456789abcdef";
    std::string hex;
    for (std::size_t i = 0; i < size; ++i) {
        hex += digits[bytes[i] >> 4];
        hex += digits[bytes[i] & 15];
    }
    return hex;
}

// The salt goes in as its stored text, not decoded to bytes, so existing hashes depend on that
// form. A failed derivation throws, so no account is created or matched with an unfinished hash.
std::string Pbkdf2(const std::string& password, const std::string& salt, int iterations) {
    unsigned char out[kHashBytes];
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                          reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()),
                          iterations, EVP_sha256(), kHashBytes, out) != 1) {
        throw std::runtime_error("the password hash failed");
    }
    return Hex(out, kHashBytes);
}

// The sizes must match first, because CRYPTO_memcmp reads the same number of bytes from both. Its
// time does not depend on where the texts differ, unlike that of ==.
bool SameText(const std::string& a, const std::string& b) {
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

// Lower case makes "Fox" and "FOX" one account; the prefix keeps names apart from the ids in the
// same table.
std::string NameKey(const std::string& name) {
    return "N:" + Lower(name);
}

std::string IdKey(const std::string& id) {
    return "I:" + id;
}

// Rounds up and says at least one minute: 61 seconds give (61 + 59) / 60 = 2 minutes, 0 seconds
// give 1.
std::string Minutes(long long seconds) {
    const long long minutes = std::max(1LL, (seconds + 59) / 60);
    return std::to_string(minutes) + (minutes == 1 ? " minute" : " minutes");
}

} // namespace

Accounts::Accounts(TableStore& t, AccountSettings s) : tables(t), settings(std::move(s)) {
    // Tokens signed with a random secret stop verifying when the process ends, and no other
    // process accepts them.
    if (settings.secret.empty()) {
        settings.secret = IdentitySessions::RandomHex(32);
    }
    settings.iterations = std::max(settings.iterations, 1);
}

bool Accounts::ValidName(const std::string& name) {
    return name.size() >= 3 && name.size() <= 32 &&
           std::all_of(name.begin(), name.end(),
                       [](unsigned char c) { return std::isalnum(c) || c == '.' || c == '_' || c == '-'; });
}

// Needs the mutex held. The full walk over both maps runs only once they hold 10000 keys together.
void Accounts::Forget(std::time_t now) {
    // Windows that have run out are dropped, so that many names or addresses cost no memory.
    if (failuresByAccount.size() + attemptsByAddress.size() < kForgetAbove) {
        return;
    }
    auto prune = [now](std::map<std::string, std::deque<std::time_t>>& windows, long long seconds) {
        for (auto it = windows.begin(); it != windows.end();) {
            // Attempts are appended as they come, so when the last one has aged out the whole
            // window has. erase returns the next element, which keeps the loop's iterator valid.
            it = it->second.empty() || it->second.back() <= now - seconds ? windows.erase(it) : std::next(it);
        }
    };
    prune(failuresByAccount, settings.accountWindowSeconds);
    prune(attemptsByAddress, settings.addressWindowSeconds);
}

// Drops what has aged out and tells whether one more attempt fits; adding it is left to the
// caller. With a limit of 10, ten live entries refuse the eleventh.
bool Accounts::Within(std::deque<std::time_t>& window, int limit, long long seconds, std::time_t now) {
    while (!window.empty() && window.front() <= now - seconds) {
        window.pop_front();
    }
    return static_cast<int>(window.size()) < limit;
}

// Id and expiry are both inside the signed text, so changing either one breaks the mac. The same
// input must give the same token, since Verify compares against a rebuilt one.
std::string Accounts::Token(const std::string& accountId, std::time_t expiresAt) const {
    const std::string body = std::string(kTokenVersion) + "." + accountId + "." + std::to_string(expiresAt);
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), settings.secret.data(), static_cast<int>(settings.secret.size()),
         reinterpret_cast<const unsigned char*>(body.data()), body.size(), mac, &length);
    return body + "." + Hex(mac, length);
}

SignInResult Accounts::SignIn(const std::string& name, const std::string& password,
                              const std::string& address, std::time_t now) {
    SignInResult r;
    if (!ValidName(name)) {
        r.error = "an account name is 3 to 32 letters, digits, \".\", \"_\" or \"-\"";
        return r;
    }
    if (password.size() < kMinPassword || password.size() > kMaxPassword) {
        r.error = "a password is " + std::to_string(kMinPassword) + " to " + std::to_string(kMaxPassword) +
                  " characters";
        return r;
    }
    const std::string key = NameKey(name);
    {
        std::lock_guard lock(mutex);
        Forget(now);
        if (!address.empty()) {
            auto& window = attemptsByAddress[address];
            if (!Within(window, settings.addressAttempts, settings.addressWindowSeconds, now)) {
                r.error = "too many sign-in attempts from this address; try again in " +
                          Minutes(window.front() + settings.addressWindowSeconds - now);
                return r;
            }
            // Counted before the password is looked at, so good sign-ins use up the address's
            // limit too. A refused attempt is not added and does not lengthen the wait.
            window.push_back(now);
        }
        auto& failures = failuresByAccount[key];
        // Only wrong passwords fill this window, and a good sign-in does not clear it. If the
        // oldest failure is 100 seconds old, 900 - 100 = 800 seconds are left and the text says 14
        // minutes.
        if (!Within(failures, settings.accountFailures, settings.accountWindowSeconds, now)) {
            r.error = "too many failed sign-ins for this account; try again in " +
                      Minutes(failures.front() + settings.accountWindowSeconds - now);
            return r;
        }
    }
    std::optional<Item> account = tables.Get(kAccountsTable, key);
    if (account) {
        const int iterations = static_cast<int>(account->value("Iterations", 0LL));
        // The account's own iteration count is used, as the stored hash can be reproduced with no
        // other. The max only keeps the call valid: a count of zero or less is refused below
        // whatever the hash.
        const std::string hash =
            Pbkdf2(password, account->value("Salt", std::string()), std::max(iterations, 1));
        if (iterations <= 0 || !SameText(hash, account->value("Hash", std::string()))) {
            std::lock_guard lock(mutex);
            failuresByAccount[key].push_back(now);
            r.error = "wrong password for the account \"" + name + "\"";
            return r;
        }
    } else {
        const std::string salt = IdentitySessions::RandomHex(16);
        // Built before the lock is taken, because hashing is slow; that is why the name is looked
        // up again under the lock.
        Item created = {{"AccountKey", key},
                        {"AccountId", "KA" + IdentitySessions::RandomHex(12)},
                        {"Name", name},
                        {"Salt", salt},
                        {"Iterations", settings.iterations},
                        {"Hash", Pbkdf2(password, salt, settings.iterations)},
                        {"CreatedAt", static_cast<long long>(now)}};
        std::lock_guard lock(mutex);
        // Two first sign-ins of one name: the first one creates it, the other must match it.
        if (tables.Get(kAccountsTable, key)) {
            r.error = "the account \"" + name + "\" was just created elsewhere; sign in again";
            return r;
        }
        tables.Put(kAccountsTable, created);
        // Verify, Renew and Remove start from the id. Without this row the new token would be
        // refused as belonging to an account that no longer exists.
        tables.Put(kAccountsTable, {{"AccountKey", IdKey(created["AccountId"])}, {"Name", name}});
        account = created;
        r.created = true;
    }
    r.ok = true;
    r.accountId = account->value("AccountId", std::string());
    // The stored spelling is answered: an account created as "Fox" stays "Fox" when "FOX" signs
    // in.
    r.accountName = account->value("Name", name);
    r.expiresAt = now + settings.tokenSeconds;
    r.token = Token(r.accountId, r.expiresAt);
    return r;
}

// Checks form, signature, expiry and account in that order, so the table is read only for tokens
// with a good signature.
std::optional<std::string> Accounts::Verify(const std::string& token, std::time_t now, std::string* error) {
    auto fail = [error](const char* why) -> std::optional<std::string> {
        if (error != nullptr) {
            *error = why;
        }
        return std::nullopt;
    };
    // k1.<id>.<expiry>.<mac>
    const auto a = token.find('.');
    // A missing dot is carried on as npos, so the one test of the third position covers all three.
    const auto b = a == std::string::npos ? a : token.find('.', a + 1);
    const auto c = b == std::string::npos ? b : token.find('.', b + 1);
    if (c == std::string::npos || token.substr(0, a) != kTokenVersion) {
        return fail("the sign-in token is missing or malformed");
    }
    const std::string id = token.substr(a + 1, b - a - 1);
    long long expiresAt = 0;
    try {
        std::size_t used = 0;
        expiresAt = std::stoll(token.substr(b + 1, c - b - 1), &used);
        // stoll stops at the first character that is no digit: "123x" uses 3 of 4 characters and
        // is refused.
        if (used != c - b - 1) {
            return fail("the sign-in token is missing or malformed");
        }
    } catch (const std::exception&) {
        return fail("the sign-in token is missing or malformed");
    }
    // Comparing the whole rebuilt token also refuses other spellings of the expiry: "0100" parses
    // to 100 but is rebuilt as "100".
    if (!SameText(Token(id, expiresAt), token)) {
        return fail("the sign-in token was not issued by this server");
    }
    if (expiresAt <= now) {
        return fail("the sign-in has expired; sign in again");
    }
    if (!tables.Get(kAccountsTable, IdKey(id))) {
        return fail("the account no longer exists");
    }
    return id;
}

// The old token is not withdrawn; it stays usable until its own expiry.
SignInResult Accounts::Renew(const std::string& token, std::time_t now) {
    SignInResult r;
    const auto id = Verify(token, now, &r.error);
    if (!id) {
        return r;
    }
    const auto item = tables.Get(kAccountsTable, IdKey(*id));
    r.ok = true;
    r.accountId = *id;
    r.accountName = item ? item->value("Name", std::string()) : std::string();
    r.expiresAt = now + settings.tokenSeconds;
    r.token = Token(*id, r.expiresAt);
    return r;
}

void Accounts::Remove(const std::string& accountId) {
    const auto item = tables.Get(kAccountsTable, IdKey(accountId));
    if (!item) {
        return;
    }
    const std::string key = NameKey(item->value("Name", std::string()));
    // The name row goes only if it still carries this id, so another account under the same name
    // is left alone.
    if (const auto account = tables.Get(kAccountsTable, key);
        account && account->value("AccountId", std::string()) == accountId) {
        tables.Delete(kAccountsTable, key);
    }
    // Removing the id row also ends the account's live tokens, because Verify looks for it.
    tables.Delete(kAccountsTable, IdKey(accountId));
}

} // namespace km::backend
