/*
 * Runs the cloud functions by name: Invoke parses the payload, takes the locks, calls one handler
 * and turns its result or exception into the answer. Progress lives in the records table, and the
 * links table leads from a provider's id to the player id of its record. A record lists the
 * identities that may use it, and handlers check that list before they change or show it; only
 * Login can add to an existing list, after the account's token is verified. Checks throw a Refusal
 * ahead of the writes they protect.
 */
#include "backend/functions.h"

#include "cloud/display_name.h"
#include "cloud/utc_clock.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <sstream>
#include <stdexcept>

namespace km::backend {

namespace {

constexpr int kMaxStage = 1000;
constexpr int kRoomsPerStage = 100;
constexpr int kMaxRoomStars = 3;
// 1000 stages of 100 rooms with 3 stars each: no total above 300000 is possible.
constexpr long long kMaxTotalStar = static_cast<long long>(kMaxStage) * kRoomsPerStage * kMaxRoomStars;
constexpr std::size_t kMaxPlayerIdLength = 64;
constexpr std::size_t kMaxProviderIdLength = 128;
constexpr std::size_t kMaxAchievementInfo = 16384;
constexpr std::size_t kMaxIdentitiesPerRecord = 16;
constexpr std::time_t kWeekSeconds = 7 * 86400;

// A refusal: the handler's answer with the function-error header.
struct Refusal : std::runtime_error {
    using std::runtime_error::runtime_error;
};

FunctionOutcome Ok(const nlohmann::json& body) {
    return {false, body.dump()};
}

// A missing field and one of the wrong type both read as empty, so callers have one case to test.
std::string Text(const nlohmann::json& p, const char* key) {
    return p.contains(key) && p[key].is_string() ? p[key].get<std::string>() : std::string();
}

// For numbers a request must carry: there is no default, and 5.0 is refused because JSON reads it
// as a floating-point value.
long long Whole(const nlohmann::json& p, const char* key) {
    if (!p.contains(key) || !p[key].is_number_integer()) {
        throw Refusal(std::string("\"") + key + "\" is missing or not a whole number");
    }
    return p[key].get<long long>();
}

// The lenient counterpart of Whole, for stored rows: an absent or odd field reads as the fallback
// instead of failing the request.
long long WholeOr(const Item& item, const char* key, long long fallback = 0) {
    return item.contains(key) && item[key].is_number_integer() ? item[key].get<long long>() : fallback;
}

// The allowed characters leave out ":", which separates the provider from the id in a link key.
bool ValidId(const std::string& id, std::size_t maxLength) {
    if (id.empty() || id.size() > maxLength) {
        return false;
    }
    return std::all_of(id.begin(), id.end(),
                       [](unsigned char c) { return std::isalnum(c) || c == '_' || c == '-' || c == '.'; });
}

std::string PlayerIdOf(const nlohmann::json& p) {
    const std::string id = Text(p, "PlayerId");
    // Narrower than for provider ids, which may contain dots.
    if (!ValidId(id, kMaxPlayerIdLength) || id.find('.') != std::string::npos) {
        throw Refusal("the player id is not 1-64 letters, digits, \"_\" or \"-\"");
    }
    return id;
}

// 200 whole-number fields, each followed by "|", stars 0..3.
bool ValidRoomTable(const std::string& text) {
    // Fields alternate: those at even positions take any number, those at odd positions hold
    // stars. "120|3|" passes as a pair, "120|4|" does not.
    int field = 0;
    std::string number;
    for (const char c : text) {
        if (c == '|') {
            // Two bars in a row leave an empty field, which is refused. At most ten digits always
            // fit a long long, so stoll below cannot throw.
            if (number.empty() || number.size() > 10) {
                return false;
            }
            const long long value = std::stoll(number);
            if (field % 2 == 1 && value > kMaxRoomStars) {
                return false;
            }
            ++field;
            number.clear();
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            number += c;
        } else {
            return false;
        }
    }
    // Digits after the last bar are an unfinished field, and a table that is too short or too long
    // fails the count.
    return number.empty() && field == 2 * kRoomsPerStage;
}

std::set<std::string> Identities(const Item& record) {
    std::set<std::string> ids;
    std::istringstream in(record.value("Identities", std::string()));
    for (std::string id; in >> id;) {
        ids.insert(id);
    }
    return ids;
}

// An empty identity is never bound, so a caller without one cannot match any record.
bool BoundTo(const Item& record, const std::string& identity) {
    return !identity.empty() && Identities(record).count(identity) > 0;
}

// Adds the identity at the end of the space-separated list. One already present keeps its place,
// so the order is that of first binding.
void Bind(Item& record, const std::string& identity) {
    std::string ids = record.value("Identities", std::string());
    if (BoundTo(record, identity)) {
        return;
    }
    std::istringstream in(ids);
    std::vector<std::string> list;
    for (std::string id; in >> id;) {
        list.push_back(id);
    }
    list.push_back(identity);
    // The oldest devices drop out first.
    if (list.size() > kMaxIdentitiesPerRecord) {
        // With 17 entries, end - 16 is the second one, so just the first is dropped. That device
        // no longer passes BoundTo until it is bound again by Login.
        list.erase(list.begin(), list.end() - kMaxIdentitiesPerRecord);
    }
    std::string joined;
    for (const auto& id : list) {
        joined += (joined.empty() ? "" : " ") + id;
    }
    record["Identities"] = joined;
}

// A week is named by the formatted time of its start, so two moments share a week exactly when the
// texts are equal.
std::string WeekOf(std::time_t now) {
    return UtcClock::Format(UtcClock::WeekStart(now));
}

// Moves the weekly figures on to the week of `now`; true when a new week began for the record.
bool RollWeek(Item& record, std::time_t now) {
    // Calling this again within the same week changes nothing, so a handler can do it on each
    // upload.
    const std::string week = WeekOf(now);
    if (record.value("Week", std::string()) == week) {
        return false;
    }
    if (record.contains("Week")) {
        // The copy must come before the reset below. The week being closed may lie further back
        // than the previous one, so its name is kept with the figures for LastWeek to compare.
        record["LastWeek"] = record["Week"];
        record["LastWeekScore"] = WholeOr(record, "WeeklyScore");
        record["LastWeekStar"] = WholeOr(record, "WeeklyStar");
    }
    record["Week"] = week;
    record["WeeklyScore"] = 0;
    record["WeeklyStar"] = 0;
    return true;
}

// The progress fields of a payload, checked.
void TakeProgress(Item& record, const nlohmann::json& p) {
    // All checks come before the first change to the record. The caller stores the record
    // afterwards, so a refused payload leaves no trace in the table.
    const long long stage = Whole(p, "CurrentStage");
    const long long totalScore = Whole(p, "TotalScore");
    const long long totalStar = Whole(p, "TotalStar");
    if (stage < 1 || stage > kMaxStage) {
        throw Refusal("the stage is outside 1.." + std::to_string(kMaxStage));
    }
    if (totalScore < 0 || totalStar < 0 || totalStar > kMaxTotalStar) {
        throw Refusal("a total is out of range");
    }
    const std::string rooms = Text(p, "StageLevelInfo");
    if (!ValidRoomTable(rooms)) {
        throw Refusal("the room table is not 200 numeric fields with stars 0..3");
    }
    const std::string achievements = Text(p, "AchievementInfo");
    if (achievements.size() > kMaxAchievementInfo) {
        throw Refusal("the achievement text is too long");
    }
    // Progress never goes back: an older device's upload keeps the newer progress.
    if (totalScore >= WholeOr(record, "TotalScore", -1)) {
        // These five fields move together, so the room table always belongs to the stored totals.
        // An equal score is taken too, which lets new achievements in without a new score; with
        // 1200 stored, an upload of 1100 changes none of them.
        record["CurrentStage"] = stage;
        record["TotalScore"] = totalScore;
        record["TotalStar"] = totalStar;
        record["StageLevelInfo"] = rooms;
        record["AchievementInfo"] = achievements;
    }
    // The name is taken even when the progress above was too old. A name that cleans down to
    // nothing leaves the stored one in place.
    const std::string name = CleanName(Text(p, "PlayerName"));
    if (!name.empty()) {
        record["PlayerName"] = name;
    }
    for (const char* key : {"FBPlayerId", "TWPlayerId"}) {
        const std::string id = Text(p, key);
        // A malformed id is skipped rather than refused, so it does not cost the player the
        // upload.
        if (!id.empty() && ValidId(id, kMaxProviderIdLength)) {
            record[key] = id;
        }
    }
}

// Leaves out the identity list, the provider ids and the weekly fields, so a client never sees
// which other devices are bound.
nlohmann::json PublicItem(const Item& record) {
    return {{"PlayerId", record.value("PlayerId", std::string())},
            {"PlayerName", record.value("PlayerName", std::string())},
            {"CurrentStage", WholeOr(record, "CurrentStage", 1)},
            {"TotalScore", WholeOr(record, "TotalScore")},
            {"TotalStar", WholeOr(record, "TotalStar")},
            {"StageLevelInfo", record.value("StageLevelInfo", std::string())},
            {"AchievementInfo", record.value("AchievementInfo", std::string())}};
}

std::string WeeklyTokens(const char* scoreKey, long long score, const char* starKey, long long star) {
    // Only numbers go into the token text, never a name.
    return std::string(scoreKey) + ":" + std::to_string(score) + "," + starKey + ":" + std::to_string(star);
}

// "AP:<id>" / "GO:<id>" / ...: the link table's key of a provider id.
std::string LinkKey(const char* provider, const std::string& id) {
    return std::string(provider) + ":" + id;
}

// The payload field that carries the sign-in token of a provider-4 (keymaze account) id.
constexpr const char* kTokenField = "GOAccountToken";

// Pairs a link key's prefix with the field that holds the id, in payloads and in records alike.
// Logout and Delete walk this table.
constexpr std::array<std::pair<const char*, const char*>, 4> kProviders = {
    {{"FB", "FBPlayerId"}, {"TW", "TWPlayerId"}, {"AP", "APPlayerId"}, {"GO", "GOPlayerId"}}};

} // namespace

std::string CleanName(const std::string& name) {
    // The game's own rule again: a modified client cannot store what the game would refuse.
    const std::string clean = CleanDisplayName(PlainDisplayName(name));
    // The empty result tells TakeProgress to keep the stored name.
    return HasBlockedWord(clean) ? std::string() : clean;
}

// Invoke does not consult this set, so a new function needs its name here as well as a branch
// there.
bool Functions::Known(const std::string& function) {
    static const std::set<std::string> names = {"updateQM7Record",
                                                "QM7_SocialMediaLogin_v2",
                                                "QM7_RestoreFromServer_v2",
                                                "QM7_SocialMediaLogout_v2",
                                                "QM7_DeletePlayerRecord_v1",
                                                "QM7_CheckThisWeekLeaderboardRecord_v3",
                                                "QM7_CheckLastWeekLeaderboardRecord_v3",
                                                "QM7_GetParams",
                                                "KM_AccountSignIn",
                                                "KM_AccountSession"};
    return names.count(function) > 0;
}

// A record rolls over only when it is written, so its weekly fields may be left from an older
// week; they then count as zero.
std::pair<long long, long long> Functions::ThisWeek(const Item& record, std::time_t now) {
    if (record.value("Week", std::string()) != WeekOf(now)) {
        return {0, 0};
    }
    return {WholeOr(record, "WeeklyScore"), WholeOr(record, "WeeklyStar")};
}

// Last week's figures can be in two places. If the player has not uploaded since, they are still
// the weekly fields; if a newer week has begun for the record, RollWeek has moved them to the
// LastWeek fields. Anything older counts as zero.
std::pair<long long, long long> Functions::LastWeek(const Item& record, std::time_t now) {
    const std::string previous = WeekOf(now - kWeekSeconds);
    if (record.value("Week", std::string()) == previous) {
        return {WholeOr(record, "WeeklyScore"), WholeOr(record, "WeeklyStar")};
    }
    if (record.value("LastWeek", std::string()) == previous) {
        return {WholeOr(record, "LastWeekScore"), WholeOr(record, "LastWeekStar")};
    }
    return {0, 0};
}

FunctionOutcome Functions::Invoke(const std::string& function, const std::string& identity,
                                  const std::string& payload, std::time_t now, const std::string& address) {
    try {
        // Parsing without exceptions gives a value that is no object for broken JSON, so both
        // cases end in the same refusal.
        const auto p = nlohmann::json::parse(payload, nullptr, false);
        if (!p.is_object()) {
            throw Refusal("the payload is not a JSON object");
        }
        // Every record belongs to an identity: a caller without one can only read parameters.
        if (identity.empty() && function != "QM7_GetParams") {
            throw Refusal("the caller has no identity");
        }
        // These functions need at most the one record named by the payload, so they can run side
        // by side for different players. The others follow links to further rows or change them,
        // and need `linking` to themselves.
        const bool onePlayer =
            function == "updateQM7Record" || function == "QM7_CheckThisWeekLeaderboardRecord_v3" ||
            function == "QM7_CheckLastWeekLeaderboardRecord_v3" || function == "QM7_GetParams";
        // Accounts keep their own lock, and a password hash must not hold up everyone else.
        if (function == "KM_AccountSignIn") {
            return AccountSignIn(p, address, now);
        }
        if (function == "KM_AccountSession") {
            return AccountSession(p, now);
        }
        // All three locks are built open and only the needed ones are taken below. They are
        // released on every way out, also when a handler throws.
        std::shared_lock shared(linking, std::defer_lock);
        std::unique_lock exclusive(linking, std::defer_lock);
        // Two uploads for one player meet on the same stripe; without it both could read the same
        // record and one gain would be lost. Different players whose hashes share a stripe merely
        // wait for each other.
        std::unique_lock stripe(players[std::hash<std::string>{}(Text(p, "PlayerId")) % kStripes],
                                std::defer_lock);
        if (onePlayer) {
            shared.lock();
            stripe.lock();
        } else {
            exclusive.lock();
        }
        if (function == "updateQM7Record") {
            return UpdateRecord(identity, p, now);
        }
        if (function == "QM7_SocialMediaLogin_v2") {
            return Login(identity, p, now);
        }
        if (function == "QM7_RestoreFromServer_v2") {
            return Restore(identity, p, now);
        }
        if (function == "QM7_SocialMediaLogout_v2") {
            return Logout(identity, p, now);
        }
        if (function == "QM7_DeletePlayerRecord_v1") {
            return Delete(identity, p, now);
        }
        if (function == "QM7_CheckThisWeekLeaderboardRecord_v3") {
            return CheckWeek(identity, p, now, false);
        }
        if (function == "QM7_CheckLastWeekLeaderboardRecord_v3") {
            return CheckWeek(identity, p, now, true);
        }
        if (function == "QM7_GetParams") {
            return GetParams();
        }
        throw Refusal("unknown function");
    } catch (const Refusal& e) {
        // A refusal's text goes to the caller as it is, so it must be fit for the player to read.
        return {true, nlohmann::json{{"errorType", "Refused"}, {"errorMessage", e.what()}}.dump()};
    } catch (const std::exception& e) {
        // Every other exception gets one fixed text, which keeps the store's own message from the
        // caller.
        return {true,
                nlohmann::json{{"errorType", "StoreError"}, {"errorMessage", "the store failed"}}.dump()};
    }
}

// Totals replace the stored ones through TakeProgress, while the room's gains are added to the
// week. The gains count even when the totals are older than those stored. The answer reads like
// "WEEKLYSCORE:500,WEEKLYSTAR:3", with "NEWRECORD," in front when a week has just begun for the
// record.
FunctionOutcome Functions::UpdateRecord(const std::string& identity, const nlohmann::json& p,
                                        std::time_t now) {
    const std::string playerId = PlayerIdOf(p);
    const long long deltaScore = Whole(p, "DeltaScore");
    const long long deltaStar = Whole(p, "DeltaStar");
    // One upload stands for one room, hence at most 3 stars; negative gains would lower the week's
    // figures.
    if (deltaScore < 0 || deltaScore > maxRoomScore || deltaStar < 0 || deltaStar > kMaxRoomStars) {
        throw Refusal("the room's gains are not plausible");
    }
    std::optional<Item> found = tables.Get(kRecordsTable, playerId);
    Item record;
    if (found) {
        if (!BoundTo(*found, identity)) {
            throw Refusal("the record belongs to another player");
        }
        record = *found;
    } else {
        // The first identity to upload under a free player id becomes its owner.
        record = {{"PlayerId", playerId}, {"Identities", identity}};
    }
    TakeProgress(record, p);
    // Must come before the gains are added, or the reset would wipe them. With 400 points from
    // last week and a gain of 50, LastWeekScore becomes 400 and WeeklyScore 0 + 50.
    const bool newWeek = RollWeek(record, now);
    record["WeeklyScore"] = WholeOr(record, "WeeklyScore") + deltaScore;
    record["WeeklyStar"] = WholeOr(record, "WeeklyStar") + deltaStar;
    record["UpdatedAt"] = UtcClock::Format(now);
    tables.Put(kRecordsTable, record);
    const std::string tokens = WeeklyTokens("WEEKLYSCORE", WholeOr(record, "WeeklyScore"), "WEEKLYSTAR",
                                            WholeOr(record, "WeeklyStar"));
    return Ok(newWeek ? "NEWRECORD," + tokens : tokens);
}

// An id in a payload is only a claim; the token proves it. A live token of some other account is
// refused as well.
std::string Functions::VerifiedAccount(const nlohmann::json& p, const std::string& accountId,
                                       std::time_t now) {
    std::string why;
    const auto verified = accounts.Verify(Text(p, kTokenField), now, &why);
    if (!verified) {
        throw Refusal(why);
    }
    if (*verified != accountId) {
        throw Refusal("the sign-in token belongs to another account");
    }
    return *verified;
}

// A missing name or password arrives as an empty text, which SignIn refuses by its length rules.
// The address is passed on for the limit per address.
FunctionOutcome Functions::AccountSignIn(const nlohmann::json& p, const std::string& address,
                                         std::time_t now) {
    const SignInResult r = accounts.SignIn(Text(p, "AccountName"), Text(p, "Password"), address, now);
    if (!r.ok) {
        throw Refusal(r.error);
    }
    return Ok({{"AccountId", r.accountId},
               {"AccountName", r.accountName},
               {"Token", r.token},
               {"ExpiresAt", static_cast<long long>(r.expiresAt)},
               {"Created", r.created}});
}

// Trades a live token for a fresh one without a password; Renew's reason for failing becomes the
// refusal.
FunctionOutcome Functions::AccountSession(const nlohmann::json& p, std::time_t now) {
    const SignInResult r = accounts.Renew(Text(p, kTokenField), now);
    if (!r.ok) {
        throw Refusal(r.error);
    }
    return Ok({{"AccountId", r.accountId},
               {"AccountName", r.accountName},
               {"Token", r.token},
               {"ExpiresAt", static_cast<long long>(r.expiresAt)}});
}

// Ends in one of two ways. If the account already leads to a record, the caller is bound to it and
// gets it back, and the progress in the payload is ignored. Otherwise the payload's own record is
// created or updated and linked to the account.
FunctionOutcome Functions::Login(const std::string& identity, const nlohmann::json& p, std::time_t now) {
    const long long loginType = Whole(p, "LoginType");
    if (loginType != 4) {
        // Nothing here can prove an id of another provider: a self-asserted one links nothing.
        throw Refusal("only keymaze account sign-ins (4) are linked");
    }
    const char* provider = "GO";
    const std::string providerId = Text(p, "GOPlayerId");
    if (!ValidId(providerId, kMaxProviderIdLength)) {
        throw Refusal("the provider id is missing or malformed");
    }
    // Must stand before the link lookup, because Bind below gives the caller lasting access to the
    // linked record.
    VerifiedAccount(p, providerId, now);
    const std::string key = LinkKey(provider, providerId);
    if (const auto link = tables.Get(kLinksTable, key)) {
        if (auto record = tables.Get(kRecordsTable, link->value("PlayerId", std::string()))) {
            Bind(*record, identity);
            tables.Put(kRecordsTable, *record);
            return Ok({{"Item", PublicItem(*record)}});
        }
        // Control then goes on as if the account had never been linked, and a fresh link is
        // written below.
        tables.Delete(kLinksTable, key); // the record was deleted
    }
    const std::string playerId = PlayerIdOf(p);
    std::optional<Item> found = tables.Get(kRecordsTable, playerId);
    Item record;
    if (found) {
        if (!BoundTo(*found, identity)) {
            throw Refusal("the record belongs to another player");
        }
        // An account id left in the record blocks only while its link row exists; once that is
        // gone, the record can take a new account.
        if (const std::string linked = found->value("GOPlayerId", std::string());
            !linked.empty() && linked != providerId && tables.Get(kLinksTable, LinkKey(provider, linked))) {
            throw Refusal("this player's record is linked to another account; sign out first");
        }
        record = *found;
    } else {
        record = {{"PlayerId", playerId}, {"Identities", identity}};
        // Starts the week right away, so a first room uploaded in the same week is not answered
        // with NEWRECORD.
        RollWeek(record, now);
    }
    TakeProgress(record, p);
    record["GOPlayerId"] = providerId;
    // The record is stored before the link, so if the second write fails no link points to a
    // record that does not exist.
    tables.Put(kRecordsTable, record);
    tables.Put(kLinksTable, {{"ProviderKey", key}, {"PlayerId", playerId}});
    return Ok({{"Item", PublicItem(record)}});
}

// Unlike Login, this binds nothing: a valid token is not enough, the caller must already be in the
// record's list. No link, no record and an unbound caller all give the same refusal.
FunctionOutcome Functions::Restore(const std::string& identity, const nlohmann::json& p, std::time_t now) {
    const std::string id = Text(p, "GOPlayerId");
    if (id.empty()) {
        throw Refusal("no keymaze account is signed in");
    }
    VerifiedAccount(p, id, now);
    const auto link = tables.Get(kLinksTable, LinkKey("GO", id));
    const auto record =
        link ? tables.Get(kRecordsTable, link->value("PlayerId", std::string())) : std::nullopt;
    if (record && BoundTo(*record, identity)) {
        return Ok({{"Item", PublicItem(*record)}});
    }
    throw Refusal("no record is linked to this sign-in on this device");
}

// Handles every provider id the payload names and answers how many links went. An id without a
// link is skipped, so repeating a sign-out gives "UNLINKED:0".
FunctionOutcome Functions::Logout(const std::string& identity, const nlohmann::json& p, std::time_t now) {
    int unlinked = 0;
    for (const auto& [provider, field] : kProviders) {
        const std::string id = Text(p, field);
        if (id.empty()) {
            continue;
        }
        // Only a keymaze account has a token to check; for the other providers, the identity list
        // below decides.
        if (std::string(provider) == "GO") {
            VerifiedAccount(p, id, now);
        }
        const std::string key = LinkKey(provider, id);
        const auto link = tables.Get(kLinksTable, key);
        if (!link) {
            continue;
        }
        auto record = tables.Get(kRecordsTable, link->value("PlayerId", std::string()));
        if (!record || !BoundTo(*record, identity)) {
            throw Refusal("the sign-in belongs to another player");
        }
        tables.Delete(kLinksTable, key);
        // Cleared along with the link, so the record does not go on naming an account that no
        // longer leads to it.
        record->erase(field);
        tables.Put(kRecordsTable, *record);
        ++unlinked;
    }
    return Ok("UNLINKED:" + std::to_string(unlinked));
}

// Every refusal comes before the first removal, so a refused request deletes neither the account
// nor the record.
FunctionOutcome Functions::Delete(const std::string& identity, const nlohmann::json& p, std::time_t now) {
    const std::string playerId = PlayerIdOf(p);
    // A named keymaze account goes too, but only with its own live token.
    const std::string account = Text(p, "GOPlayerId");
    if (!account.empty()) {
        VerifiedAccount(p, account, now);
    }
    const auto record = tables.Get(kRecordsTable, playerId);
    if (record && !BoundTo(*record, identity)) {
        throw Refusal("the record belongs to another player");
    }
    if (!account.empty()) {
        // An account without a link may be removed; one that leads to another player's record may
        // not, as that record would be left without its sign-in.
        if (const auto link = tables.Get(kLinksTable, LinkKey("GO", account));
            link && link->value("PlayerId", std::string()) != playerId) {
            throw Refusal("the account is linked to another player's record");
        }
        accounts.Remove(account);
    }
    // The number counts records only: the account may already have been removed above even when
    // the answer is 0.
    if (!record) {
        return Ok("DELETED:0");
    }
    for (const auto& [provider, field] : kProviders) {
        // The id in the record and the one in the payload can differ, so both are tried. If they
        // are the same, the second lookup finds no link and does nothing.
        for (const std::string& id : {record->value(field, std::string()), Text(p, field)}) {
            if (id.empty()) {
                continue;
            }
            const std::string key = LinkKey(provider, id);
            // A link is deleted only if it leads to this player, so naming someone else's id in
            // the payload has no effect on their link.
            if (const auto link = tables.Get(kLinksTable, key);
                link && link->value("PlayerId", std::string()) == playerId) {
                tables.Delete(kLinksTable, key);
            }
        }
    }
    // The record goes last, so the ids it holds are still stored if deleting a link fails.
    tables.Delete(kRecordsTable, playerId);
    return Ok("DELETED:1");
}

// Only reads: a past week is judged by comparison and not rolled over here. An unknown player gets
// zeros instead of a refusal, such as "LASTWEEKSCORE:0,LASTWEEKSTAR:0".
FunctionOutcome Functions::CheckWeek(const std::string& identity, const nlohmann::json& p, std::time_t now,
                                     bool last) {
    const std::string playerId = PlayerIdOf(p);
    const auto record = tables.Get(kRecordsTable, playerId);
    std::pair<long long, long long> figures{0, 0};
    if (record) {
        if (!BoundTo(*record, identity)) {
            throw Refusal("the record belongs to another player");
        }
        figures = last ? LastWeek(*record, now) : ThisWeek(*record, now);
    }
    return Ok(last ? WeeklyTokens("LASTWEEKSCORE", figures.first, "LASTWEEKSTAR", figures.second)
                   : WeeklyTokens("WEEKLYSCORE", figures.first, "WEEKLYSTAR", figures.second));
}

// Answers the first row of the table only. An empty table gives an empty object without "Item",
// which is not an error.
FunctionOutcome Functions::GetParams() {
    const auto items = tables.ScanAll(kParamsTable);
    if (items.empty()) {
        return Ok(nlohmann::json::object());
    }
    return Ok({{"Item", items.front()}});
}

} // namespace km::backend
