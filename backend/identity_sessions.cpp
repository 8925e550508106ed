/*
 * Creates identities and lends them one-hour signing credentials. NewIdentity stores an id in the
 * table, Issue accepts an id only when it finds it there, and Find then resolves the session token
 * of a later request. Sessions live in a map in this process under the mutex, so they end with it,
 * while identities stay in the table store.
 */
#include "backend/identity_sessions.h"

#include "backend/functions.h"
#include "cloud/utc_clock.h"

#include <openssl/rand.h>

#include <cstdio>
#include <stdexcept>

namespace km::backend {

std::string IdentitySessions::RandomHex(std::size_t bytes) {
    std::string raw(bytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), static_cast<int>(bytes)) != 1) {
        throw std::runtime_error("no random bytes");
    }
    std::string hex;
    for (const unsigned char c : raw) {
        char pair[3];
        // The unsigned byte gives exactly two digits, so 10 becomes 0a and the result is twice as
        // long as bytes.
        std::snprintf(pair, sizeof pair, "%02x", c);
        hex += pair;
    }
    return hex;
}

std::optional<std::string> IdentitySessions::NewIdentity(const std::string& pool) {
    if (pool.empty() || pool != poolId) {
        return std::nullopt;
    }
    // Sixteen random bytes give 32 hex digits, cut 8-4-4-4-12 behind the region.
    const std::string h = RandomHex(16);
    const std::string id = region + ":" + h.substr(0, 8) + "-" + h.substr(8, 4) + "-" + h.substr(12, 4) +
                           "-" + h.substr(16, 4) + "-" + h.substr(20, 12);
    tables.Put(kIdentitiesTable,
               {{"IdentityId", id}, {"PoolId", pool}, {"CreatedAt", UtcClock::Format(std::time(nullptr))}});
    return id;
}

std::optional<AwsCredentials> IdentitySessions::Issue(const std::string& identityId, std::time_t now) {
    if (identityId.empty() || identityId.size() > 128 || !tables.Get(kIdentitiesTable, identityId)) {
        return std::nullopt;
    }
    AwsCredentials c;
    c.accessKeyId = issuedKeyId;
    c.secretKey = RandomHex(20);
    c.sessionToken = RandomHex(32);
    // Credentials issued at 1000 work through 4599; at 4600 Find refuses them, because an expiry
    // equal to now counts as expired.
    c.expiresAtUnix = now + kCredentialSeconds;
    std::lock_guard lock(mutex);
    // Expired sessions go, so the table cannot grow without bound.
    for (auto it = sessions.begin(); it != sessions.end();) {
        it = it->second.expiresAt <= now ? sessions.erase(it) : std::next(it);
    }
    sessions[c.sessionToken] = {identityId, c.secretKey, c.expiresAtUnix};
    return c;
}

std::optional<IdentitySessions::Session> IdentitySessions::Find(const std::string& token, std::time_t now) {
    std::lock_guard lock(mutex);
    const auto it = sessions.find(token);
    if (it == sessions.end() || it->second.expiresAt <= now) {
        return std::nullopt;
    }
    return it->second;
}

} // namespace km::backend
