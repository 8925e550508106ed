/*
 * Turns the server's JSON for one leaderboard into typed lists, then works out from them a
 * player's place and the number of players. Parse fills the top lists and buckets by list index,
 * and Position and Total read the same slot by casting LB_BY to int. Buckets are stored as
 * received; both queries send them through ValidBuckets, so they agree on which ones count.
 * Position relies on top lists that run from highest to lowest, since nothing here sorts them.
 */
#include "online/leaderboard_data.h"

#include "board/game_constants.h"
#include "cloud/display_name.h"
#include "cloud/utc_clock.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace km {

namespace {

// The index ties these names to LB_BY: slot 0 is SCORE, 1 is STAR, 2 is KUDOS. Reordering one side
// would file entries under the wrong list.
constexpr std::array<const char*, 3> kTopKeys = {"TopScoreList", "TopStarList", "TopKudosList"};
constexpr std::array<const char*, 3> kRangeKeys = {"RangeScoreList", "RangeStarList", "RangeKudosList"};

std::optional<long long> WholeNumber(const nlohmann::json& value) {
    if (value.is_number_integer()) {
        return value.get<long long>();
    }
    if (value.is_number_float()) {
        const double d = value.get<double>();
        // The bounds sit just inside the long long range, because casting a double beyond it is
        // undefined. The cast cuts toward zero, so 12.9 becomes 12.
        if (std::isfinite(d) && d >= -9.0e18 && d <= 9.0e18) {
            return static_cast<long long>(d);
        }
    }
    return std::nullopt;
}

// A bucket adds nothing when its count is not positive, its bound is not above the previous
// bucket's, or either is not a finite number.
std::vector<const LeaderboardBucket*> ValidBuckets(const std::vector<LeaderboardBucket>& buckets) {
    // These point into the caller's vector, so they hold only while it lives unchanged.
    std::vector<const LeaderboardBucket*> valid;
    double previous = -std::numeric_limits<double>::infinity();
    for (const LeaderboardBucket& b : buckets) {
        if (!std::isfinite(b.R) || !std::isfinite(b.C) || b.C <= 0 || b.R <= previous) {
            continue;
        }
        // Only an accepted bucket moves the bound: with bounds 10, 50 (count 0) and 20, the middle
        // one is dropped and 20 still counts.
        previous = b.R;
        valid.push_back(&b);
    }
    return valid;
}

} // namespace

std::string CleanBoardName(const std::string& name) {
    return PlainDisplayName(name);
}

std::optional<LeaderboardData> LeaderboardData::Parse(const std::string& text, std::string* error) {
    // With exceptions off, bad text comes back as a discarded value, which the object test below
    // also catches.
    const auto json = nlohmann::json::parse(text, nullptr, false);
    if (!json.is_object()) {
        if (error != nullptr) {
            *error = json.is_discarded() ? "not valid JSON" : "not a JSON object";
        }
        return std::nullopt;
    }
    LeaderboardData board;
    board.memberCount = static_cast<int>(json.size());
    if (json.contains("TopPlayer")) {
        const auto top = WholeNumber(json["TopPlayer"]);
        // Checked before the cast to int; a missing key is no error and leaves 0.
        if (!top || *top < 0 || *top > 1000000) {
            if (error != nullptr) {
                *error = "\"TopPlayer\" is not a count";
            }
            return std::nullopt;
        }
        board.TopPlayer = static_cast<int>(*top);
    }
    if (json.contains("BuiltAt") && json["BuiltAt"].is_string()) {
        board.builtAt = UtcClock::Parse(json["BuiltAt"].get<std::string>());
    }
    for (std::size_t list = 0; list < 3; ++list) {
        if (json.contains(kTopKeys[list])) {
            const auto& entries = json[kTopKeys[list]];
            if (!entries.is_array()) {
                if (error != nullptr) {
                    *error = std::string("\"") + kTopKeys[list] + "\" is not a list";
                }
                return std::nullopt;
            }
            for (const auto& e : entries) {
                if (!e.is_object() || !e.contains("N") || !e["N"].is_string() || !e.contains("V") ||
                    !e.contains("ID") || !e["ID"].is_string()) {
                    continue;
                }
                const auto value = WholeNumber(e["V"]);
                if (!value) {
                    continue;
                }
                board.top[list].push_back(
                    {CleanBoardName(e["N"].get<std::string>()), *value, e["ID"].get<std::string>()});
            }
        }
        if (json.contains(kRangeKeys[list])) {
            const auto& buckets = json[kRangeKeys[list]];
            if (!buckets.is_array()) {
                if (error != nullptr) {
                    *error = std::string("\"") + kRangeKeys[list] + "\" is not a list";
                }
                return std::nullopt;
            }
            for (const auto& b : buckets) {
                if (b.is_object() && b.contains("R") && b["R"].is_number() && b.contains("C") &&
                    b["C"].is_number()) {
                    board.range[list].push_back({b["R"].get<double>(), b["C"].get<double>()});
                }
            }
        }
    }
    return board;
}

long long LeaderboardData::Total(LB_BY by) const {
    // Summed as the doubles the server sent: a count beyond 64 bits is cut, never wrapped.
    double total = static_cast<double>(top[static_cast<int>(by)].size());
    for (const LeaderboardBucket* b : ValidBuckets(range[static_cast<int>(by)])) {
        total += std::trunc(b->C);
    }
    constexpr double kMaxCount = 9.0e18;
    return total >= kMaxCount ? static_cast<long long>(kMaxCount) : static_cast<long long>(total);
}

int LeaderboardData::Position(LB_BY by, long long value, const std::string& playerId) const {
    const auto& K = top[static_cast<int>(by)];
    const int T = TopPlayer;
    if (K.empty()) {
        return 1;
    }
    const long long b = value;
    // A list shorter than T still has room for any positive value; a full one asks for at least
    // its last entry's value.
    if (b > 0 && (static_cast<int>(K.size()) < T || b >= K.back().V)) {
        int n = 0;
        bool skippedOwn = false;
        for (const LeaderboardEntry& e : K) {
            // A tie goes ahead: against 90, 80, 70 a value of 80 passes one entry and takes place
            // 2.
            if (b >= e.V) {
                return n + 1;
            }
            // The player's own old entry is not counted, once; every other entry is.
            if (!skippedOwn && !playerId.empty() && e.ID == playerId) {
                skippedOwn = true;
            } else if (n < T) {
                ++n;
            }
        }
        if (n < T) {
            return n + 1;
        }
    }
    // The value earned no place above, so the player's stored entry, if listed, gives the place.
    if (!playerId.empty()) {
        for (std::size_t i = 0; i < K.size(); ++i) {
            if (K[i].ID == playerId) {
                return static_cast<int>(i) + 1;
            }
        }
    }
    // The place is everyone, less those estimated below, plus one. With T 3 and buckets up to 100
    // (10 players) and 200 (20 players), a value of 150 has 10 below it plus half of the 20: 33 -
    // 20 + 1 = 14.
    double total = T;
    double below = 0;
    double prev = 0;
    for (const LeaderboardBucket* bucket : ValidBuckets(range[static_cast<int>(by)])) {
        total += bucket->C;
        if (static_cast<double>(b) >= bucket->R) {
            below += bucket->C;
            prev = bucket->R;
        } else if (prev != -1) {
            const float divisor = static_cast<float>((bucket->R - prev) / bucket->C);
            if (divisor > 0) {
                const float share = static_cast<float>(static_cast<double>(b) - prev) / divisor;
                below += std::clamp(std::trunc(static_cast<double>(share)), 0.0, bucket->C);
            }
            // -1 marks the value's own bucket as done; higher ones then only add to total.
            prev = -1;
        }
    }
    const double position = total - below + 1;
    if (!std::isfinite(position) || position < 1) {
        return 1;
    }
    return position > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max()
                                                      : static_cast<int>(position);
}

} // namespace km
