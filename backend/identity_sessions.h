// The identity pool's side: identities (kept in the table store) and the short-lived
// credentials issued for them. Every issued secret is known only to this process and is found
// again through the session token the client sends with each signed request. Thread-safe.
#pragma once

#include "backend/stores.h"
#include "cloud/http_transport.h"

#include <ctime>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace km::backend {

class IdentitySessions {
public:
    static constexpr int kCredentialSeconds = 3600;

    IdentitySessions(TableStore& tables, std::string poolId, std::string region, std::string issuedKeyId)
        : tables(tables), poolId(std::move(poolId)), region(std::move(region)),
          issuedKeyId(std::move(issuedKeyId)) {}

    // A new identity of the pool; nothing when the pool id is not ours.
    std::optional<std::string> NewIdentity(const std::string& pool);
    // Credentials for a known identity; nothing when the identity is unknown.
    std::optional<AwsCredentials> Issue(const std::string& identityId, std::time_t now);

    struct Session {
        std::string identityId;
        std::string secretKey;
        std::time_t expiresAt = 0;
    };
    // The live session of a token (and the key id it was issued under), or nothing.
    std::optional<Session> Find(const std::string& token, std::time_t now);
    const std::string& IssuedKeyId() const { return issuedKeyId; }

    static std::string RandomHex(std::size_t bytes);

private:
    TableStore& tables;
    std::string poolId;
    std::string region;
    std::string issuedKeyId;
    std::mutex mutex;
    std::map<std::string, Session> sessions; // by session token
};

} // namespace km::backend
