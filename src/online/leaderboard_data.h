// One leaderboard as the server publishes it ("TopPlayer", three top lists and three range
// lists), read into typed values. Reading is strict about the shape and lenient about entries:
// an entry with a missing or non-numeric field is skipped, and other players' names become
// plain text (no rich-text tags, no control characters, at most 25 characters).
#pragma once

#include "cloud/kudos.h"

#include <array>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace km {

enum class LB_BY { SCORE = 0, STAR = 1, KUDOS = 2 };

struct LeaderboardEntry {
    std::string N; // display name, cleaned
    long long V = 0;
    std::string ID;
};

struct LeaderboardBucket {
    double R = 0; // upper value of the bucket
    double C = 0; // players in it
};

struct LeaderboardData {
    int TopPlayer = 0;
    std::array<std::vector<LeaderboardEntry>, 3> top;    // by LB_BY
    std::array<std::vector<LeaderboardBucket>, 3> range; // by LB_BY, ascending R
    int memberCount = 0;
    // When the server built the board ("BuiltAt", optional, UTC).
    std::optional<std::time_t> builtAt;

    // Nothing (and `error` says why) unless `text` is a JSON object of the board's shape.
    static std::optional<LeaderboardData> Parse(const std::string& text, std::string* error = nullptr);

    // Estimated position (1 = first) of a player with `value` in the list `by`; the player's own
    // old entry (id `playerId`) is not counted once. Always at least 1.
    int Position(LB_BY by, long long value, const std::string& playerId) const;
    // Players on the board: the top list and every valid bucket.
    long long Total(LB_BY by) const;
};

// The name as shown on a board: rich-text tags and control characters removed, cut to 25
// characters (whole UTF-8 characters).
std::string CleanBoardName(const std::string& name);

} // namespace km
