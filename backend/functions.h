// The eight cloud functions the game calls, as one handler each. A handler gets the caller's
// identity (from its verified credentials), never trusts a player id alone: a record belongs to
// the identity that created it and to the identities that signed in with one of its linked
// provider ids. Uploads are checked for plausibility. Weekly figures roll over at Monday 00:00
// UTC (the clock the handlers are given).
#pragma once

#include "backend/accounts.h"
#include "backend/stores.h"

#include <array>
#include <ctime>
#include <mutex>
#include <shared_mutex>
#include <string>

namespace km::backend {

inline const TableSpec kRecordsTable{"QM7_Records", "PlayerId"};
inline const TableSpec kLinksTable{"QM7_ProviderLinks", "ProviderKey"};
inline const TableSpec kIdentitiesTable{"QM7_Identities", "IdentityId"};
inline const TableSpec kVIPTable{"QM7_VIP_Players", "PlayerName"};
inline const TableSpec kParamsTable{"QM7_Params", "GLOBAL_OBJECT_ID"};

struct FunctionOutcome {
    bool failed = false; // answered with the function-error header
    std::string body;    // JSON text
};

class Functions {
public:
    Functions(TableStore& tables, long long maxRoomScore, AccountSettings accountSettings = {})
        : tables(tables), maxRoomScore(maxRoomScore), accounts(tables, std::move(accountSettings)) {}

    static bool Known(const std::string& function);
    // Runs `function` for `identityId` with the payload text, at `now` (UTC); `address` is the
    // caller's network address where the doorway knows it (sign-in bursts are limited by it).
    FunctionOutcome Invoke(const std::string& function, const std::string& identityId,
                           const std::string& payload, std::time_t now, const std::string& address = "");
    Accounts& AccountStore() { return accounts; }

    // The weekly figures of a record for the week that holds `now`, and for the week before.
    static std::pair<long long, long long> ThisWeek(const Item& record, std::time_t now);
    static std::pair<long long, long long> LastWeek(const Item& record, std::time_t now);

private:
    FunctionOutcome UpdateRecord(const std::string& identity, const nlohmann::json& p, std::time_t now);
    FunctionOutcome Login(const std::string& identity, const nlohmann::json& p, std::time_t now);
    FunctionOutcome Restore(const std::string& identity, const nlohmann::json& p, std::time_t now);
    FunctionOutcome Logout(const std::string& identity, const nlohmann::json& p, std::time_t now);
    FunctionOutcome Delete(const std::string& identity, const nlohmann::json& p, std::time_t now);
    FunctionOutcome CheckWeek(const std::string& identity, const nlohmann::json& p, std::time_t now,
                              bool last);
    FunctionOutcome GetParams();
    FunctionOutcome AccountSignIn(const nlohmann::json& p, const std::string& address, std::time_t now);
    FunctionOutcome AccountSession(const nlohmann::json& p, std::time_t now);
    // The account id behind a provider-4 id of the payload: its token must be live and be that
    // account's; throws a refusal otherwise.
    std::string VerifiedAccount(const nlohmann::json& p, const std::string& accountId, std::time_t now);

    TableStore& tables;
    long long maxRoomScore;
    Accounts accounts;
    // Uploads and weekly checks of different players run side by side (one lock per stripe of
    // player ids); sign-in, sign-out and deletion, which touch links across records, run alone.
    static constexpr std::size_t kStripes = 64;
    std::shared_mutex linking;
    std::array<std::mutex, kStripes> players;
};

// A display name as stored: control characters and markup removed, the separators the game
// replaces made spaces, at most 25 characters; empty (so not stored) with a blocked word.
std::string CleanName(const std::string& name);

} // namespace km::backend
