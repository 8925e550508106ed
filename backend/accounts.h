// Keymaze accounts: an account name and a password, held by the backend. The first sign-in of
// a name creates its account. Passwords are kept only as a salted PBKDF2-HMAC-SHA256 hash with a
// high iteration count (stored per account, so raising the setting keeps old accounts usable)
// and compared in constant time; they are never logged. Bursts of attempts are refused per
// account and per client address. A sign-in answers the account id and a token signed with the
// server's secret (a setting) that expires; the cloud functions accept a provider-4 id only
// together with a live token of that very account. Thread-safe.
#pragma once

#include "backend/stores.h"

#include <ctime>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace km::backend {

inline const TableSpec kAccountsTable{"KM_Accounts", "AccountKey"};

struct AccountSettings {
    std::string secret;               // signs the tokens; a random one for this process when empty
    long long tokenSeconds = 2592000; // 30 days
    int iterations = 600000;          // for new passwords
    // Refused beyond these: failed attempts on one account, attempts from one address.
    int accountFailures = 10;
    long long accountWindowSeconds = 900;
    int addressAttempts = 30;
    long long addressWindowSeconds = 60;
};

struct SignInResult {
    bool ok = false;
    std::string error; // why it was refused, for the player
    std::string accountId;
    std::string accountName;
    std::string token;
    std::time_t expiresAt = 0;
    bool created = false;
};

class Accounts {
public:
    Accounts(TableStore& tables, AccountSettings settings);

    // Signs `name` in with `password` from `address` (empty when unknown) at `now`.
    SignInResult SignIn(const std::string& name, const std::string& password, const std::string& address,
                        std::time_t now);
    // The account id of a token this server issued, still live, whose account still exists;
    // nothing otherwise (and `error` says why).
    std::optional<std::string> Verify(const std::string& token, std::time_t now,
                                      std::string* error = nullptr);
    // A new token for the account of a live token (silent sign-in), with its name.
    SignInResult Renew(const std::string& token, std::time_t now);
    // Removes the account of `accountId` (its name becomes free).
    void Remove(const std::string& accountId);

    // Names are 3-32 letters, digits, ".", "_" or "-"; compared without case.
    static bool ValidName(const std::string& name);
    static constexpr std::size_t kMinPassword = 8;
    static constexpr std::size_t kMaxPassword = 256;

    std::string Token(const std::string& accountId, std::time_t expiresAt) const;

private:
    // Counts an attempt in `window`; false when it would exceed `limit` within `seconds`.
    static bool Within(std::deque<std::time_t>& window, int limit, long long seconds, std::time_t now);
    void Forget(std::time_t now);
    static constexpr std::size_t kForgetAbove = 10000;

    TableStore& tables;
    AccountSettings settings;
    std::mutex mutex;
    std::map<std::string, std::deque<std::time_t>> failuresByAccount;
    std::map<std::string, std::deque<std::time_t>> attemptsByAddress;
};

} // namespace km::backend
