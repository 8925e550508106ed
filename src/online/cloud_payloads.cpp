/*
 * Turns profile fields into the JSON request texts for the cloud functions and judges the texts
 * that come back. The builders write keys in a fixed order through an order-keeping JSON type and
 * attach the account token only beside an account id. The readable checks parse an answer without
 * exceptions and say only whether it has the expected shape, while WeeklyFigure pulls a number out
 * of the unwrapped text. RestoreRecord goes furthest: it fills a local GameData and returns it
 * only after each check has passed, so a caller gets a whole record or nothing. No state is kept
 * between calls.
 */
#include "online/cloud_payloads.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <vector>

namespace km {

namespace {

using Ordered = nlohmann::ordered_json;

// Counted in bytes. The refusal text in RestoreRecord spells out the same 64, so the two change
// together.
constexpr std::size_t kMaxPlayerIdLength = 64;

// A keymaze account id counts on the server only with its sign-in token, sent after the
// fields the functions have always read.
void WithToken(Ordered& j, const std::string& accountId, const std::string& token) {
    // With either part empty the key is left out entirely, not sent as an empty text.
    if (!accountId.empty() && !token.empty()) {
        j["GOAccountToken"] = token;
    }
}

} // namespace

// Keys come out in the order of these assignments because Ordered keeps insertion order; the
// default nlohmann type would sort them by name. The texts must be valid UTF-8, since dump()
// throws on anything else.
std::string CloudPayloads::UpdateRecord(const std::string& version, const PayloadProfile& p,
                                        long long deltaScore, int deltaStar) {
    Ordered j;
    j["ClientVersion"] = version;
    j["PlayerId"] = p.PlayerId;
    j["FBPlayerId"] = p.FBPlayerId;
    j["TWPlayerId"] = p.TWPlayerId;
    j["WeeklyScore"] = p.WeeklyScore;
    j["WeeklyStar"] = p.WeeklyStar;
    j["DeltaScore"] = deltaScore;
    j["DeltaStar"] = deltaStar;
    j["PlayerName"] = p.PlayerName;
    j["CurrentStage"] = p.CurrentStage;
    j["TotalScore"] = p.TotalScore;
    j["StageLevelInfo"] = p.StageLevelInfo;
    j["AchievementInfo"] = p.AchievementInfo;
    j["TotalStar"] = p.TotalStar;
    return j.dump();
}

// APPlayerId and GOPlayerId come after the totals here, while RestoreFromServer puts them right
// behind TWPlayerId. The two field lists are therefore not interchangeable.
std::string CloudPayloads::SocialMediaLogin(const std::string& version, const PayloadProfile& p,
                                            int loginType) {
    Ordered j;
    j["ClientVersion"] = version;
    j["PlayerId"] = p.PlayerId;
    j["FBPlayerId"] = p.FBPlayerId;
    j["TWPlayerId"] = p.TWPlayerId;
    j["WeeklyScore"] = p.WeeklyScore;
    j["WeeklyStar"] = p.WeeklyStar;
    j["PlayerName"] = p.PlayerName;
    j["CurrentStage"] = p.CurrentStage;
    j["TotalScore"] = p.TotalScore;
    j["StageLevelInfo"] = p.StageLevelInfo;
    j["AchievementInfo"] = p.AchievementInfo;
    j["TotalStar"] = p.TotalStar;
    j["APPlayerId"] = p.APPlayerId;
    j["GOPlayerId"] = p.GOPlayerId;
    j["LoginType"] = loginType;
    WithToken(j, p.GOPlayerId, p.GOAccountToken);
    return j.dump();
}

std::string CloudPayloads::RestoreFromServer(const std::string& version, const PayloadProfile& p) {
    Ordered j;
    j["ClientVersion"] = version;
    j["PlayerId"] = p.PlayerId;
    j["FBPlayerId"] = p.FBPlayerId;
    j["TWPlayerId"] = p.TWPlayerId;
    j["APPlayerId"] = p.APPlayerId;
    j["GOPlayerId"] = p.GOPlayerId;
    j["WeeklyScore"] = p.WeeklyScore;
    j["WeeklyStar"] = p.WeeklyStar;
    j["PlayerName"] = p.PlayerName;
    j["CurrentStage"] = p.CurrentStage;
    j["TotalScore"] = p.TotalScore;
    j["StageLevelInfo"] = p.StageLevelInfo;
    j["AchievementInfo"] = p.AchievementInfo;
    j["TotalStar"] = p.TotalStar;
    WithToken(j, p.GOPlayerId, p.GOAccountToken);
    return j.dump();
}

// Takes loose ids instead of a PayloadProfile, so backed-up ids can be sent too. The id parameters
// share one type and `go` stands before `ap`: a swapped pair still compiles and sends each id
// under the other's key.
std::string CloudPayloads::Unlink(const std::string& version, const std::string& playerId,
                                  const std::string& fb, const std::string& tw, const std::string& go,
                                  const std::string& ap, const std::string& accountToken) {
    Ordered j;
    j["ClientVersion"] = version;
    j["PlayerId"] = playerId;
    j["FBPlayerId"] = fb;
    j["TWPlayerId"] = tw;
    j["GOPlayerId"] = go;
    j["APPlayerId"] = ap;
    WithToken(j, go, accountToken);
    return j.dump();
}

std::string CloudPayloads::CheckWeek(const std::string& version, const std::string& playerId) {
    Ordered j;
    j["ClientVersion"] = version;
    j["PlayerId"] = playerId;
    return j.dump();
}

std::string CloudPayloads::AccountSignIn(const std::string& version, const std::string& name,
                                         const std::string& password) {
    Ordered j;
    j["ClientVersion"] = version;
    j["AccountName"] = name;
    j["Password"] = password;
    return j.dump();
}

// The token is the whole identification here, with no account id beside it, so it is written
// directly and not through WithToken.
std::string CloudPayloads::AccountSession(const std::string& version, const std::string& token) {
    Ordered j;
    j["ClientVersion"] = version;
    j["GOAccountToken"] = token;
    return j.dump();
}

std::string CloudPayloads::GetParams(const std::string& version) {
    Ordered j;
    j["ClientVersion"] = version;
    return j.dump();
}

std::optional<long long> WeeklyFigure(const std::string& answer, const std::string& key) {
    // Starts with one empty token so that back() is valid from the first character.
    // "WEEKLYSCORE:120,WEEKLYSTAR:7" becomes WEEKLYSCORE, 120, WEEKLYSTAR, 7. Two separators in a
    // row leave an empty token between them, which does not count as a value.
    std::vector<std::string> tokens(1);
    for (const char c : answer) {
        if (c == ' ' || c == ':' || c == ',' || c == '"') {
            tokens.emplace_back();
        } else {
            tokens.back() += c;
        }
    }
    std::optional<long long> found;
    // Stops one short of the end because a key in the last token has no value after it.
    for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
        // The key may be just a part of the token. "LASTWEEKSCORE" still does not match
        // "WEEKLYSCORE", as it lacks the "LY".
        if (tokens[i].find(key) == std::string::npos) {
            continue;
        }
        const std::string& text = tokens[i + 1];
        long long value = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        // The whole token must be the number: "12a" stops before its end, and a value too big for
        // long long sets `ec`. A later good match replaces an earlier one; a later bad one leaves
        // it standing.
        if (ec == std::errc() && end == text.data() + text.size() && !text.empty() && value >= 0) {
            found = value;
        }
    }
    return found;
}

bool UploadAnswerReadable(const std::string& answer) {
    // With exceptions off, text that does not parse gives a discarded value, which is not a string
    // and so fails the next test.
    const auto json = nlohmann::json::parse(answer, nullptr, false);
    if (!json.is_string()) {
        return false;
    }
    const std::string text = json.get<std::string>();
    return text.starts_with("NEWRECORD") || WeeklyFigure(text, "WEEKLYSCORE").has_value();
}

bool WeekCheckAnswerReadable(const std::string& answer, bool lastWeek) {
    const auto json = nlohmann::json::parse(answer, nullptr, false);
    return json.is_string() &&
           WeeklyFigure(json.get<std::string>(), lastWeek ? "LASTWEEKSCORE" : "WEEKLYSCORE").has_value();
}

bool CountAnswerReadable(const std::string& answer, const std::string& mark) {
    const auto json = nlohmann::json::parse(answer, nullptr, false);
    if (!json.is_string()) {
        return false;
    }
    const std::string text = json.get<std::string>();
    const std::string prefix = mark + ":";
    // A bare "DELETED:" is refused here because all_of below is true for an empty range.
    // "DELETED:0" passes with the single digit after the prefix.
    if (!text.starts_with(prefix) || text.size() == prefix.size()) {
        return false;
    }
    return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(prefix.size()), text.end(),
                       [](unsigned char c) { return std::isdigit(c) != 0; });
}

bool ObjectAnswerReadable(const std::string& answer) {
    auto json = nlohmann::json::parse(answer, nullptr, false);
    if (json.is_string()) {
        // Unwraps one level only; a string inside the string is still not an object and fails.
        json = nlohmann::json::parse(json.get<std::string>(), nullptr, false);
    }
    return json.is_object();
}

bool ValidPlayerId(const std::string& id) {
    if (id.empty() || id.size() > kMaxPlayerIdLength) {
        return false;
    }
    // Read as unsigned char because isalnum is undefined for negative values, which bytes above
    // 127 could give as plain char.
    for (const unsigned char c : id) {
        if (!std::isalnum(c) && c != '_' && c != '-') {
            return false;
        }
    }
    return true;
}

// `error` is written only on failure, so a caller that reuses the text must go by the returned
// optional. Presence and types are checked before any get<>(), which would throw on a wrong type.
std::optional<GameData> RestoreRecord(const std::string& answer, std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<GameData> {
        if (error != nullptr) {
            *error = why;
        }
        return std::nullopt;
    };
    auto json = nlohmann::json::parse(answer, nullptr, false);
    // A function may answer with its JSON as a JSON string.
    if (json.is_string()) {
        json = nlohmann::json::parse(json.get<std::string>(), nullptr, false);
    }
    if (!json.is_object() || !json.contains("Item") || !json["Item"].is_object()) {
        return fail("the answer has no \"Item\"");
    }
    const auto& item = json["Item"];
    // `item` is const, and operator[] on a const object must not be given an absent key, so
    // contains() has to come first.
    auto text = [&](const char* key) { return item.contains(key) && item[key].is_string(); };
    // A number written with a fraction, even 3.0, is not an integer to the parser and is refused.
    auto whole = [&](const char* key) { return item.contains(key) && item[key].is_number_integer(); };
    for (const char* key : {"PlayerId", "PlayerName", "StageLevelInfo", "AchievementInfo"}) {
        if (!text(key)) {
            return fail(std::string("\"") + key + "\" is missing or not a text");
        }
    }
    for (const char* key : {"CurrentStage", "TotalScore", "TotalStar"}) {
        if (!whole(key)) {
            return fail(std::string("\"") + key + "\" is missing or not a whole number");
        }
    }
    GameData data;
    data.PlayerId = item["PlayerId"].get<std::string>();
    data.PlayerName = item["PlayerName"].get<std::string>();
    data.StageLevelInfo = item["StageLevelInfo"].get<std::string>();
    data.AchievementInfo = item["AchievementInfo"].get<std::string>();
    const long long stage = item["CurrentStage"].get<long long>();
    const long long stars = item["TotalStar"].get<long long>();
    data.TotalScore = item["TotalScore"].get<long long>();
    // Checked while still long long, since the casts below could turn a huge value into a
    // believable one: 4294967297 would become 1 in a 32-bit int. Both upper limits fit in an int.
    if (stage < 0 || stage > 1000000 || stars < 0 || stars > 1000000000) {
        return fail("the stage or the star total is out of range");
    }
    data.CurrentStage = static_cast<int>(stage);
    data.TotalStar = static_cast<int>(stars);
    if (!ValidPlayerId(data.PlayerId)) {
        return fail("the player id is not 1-64 letters, digits, \"_\" or \"-\"");
    }
    // Runs last, on the filled record, and a returned reason is passed on as the error text.
    if (auto why = SaveFile::Implausible(data)) {
        return fail(*why);
    }
    return data;
}

} // namespace km
