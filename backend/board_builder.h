// Builds the three leaderboards (all time, this week, last week) from every record and
// publishes them as the objects the game downloads: top lists by score, stars and kudos, and
// the rest of the players as range buckets (ascending upper bounds, counts).
#pragma once

#include "backend/stores.h"

#include <ctime>
#include <string>

namespace km::backend {

struct BoardSummary {
    std::size_t allTime = 0;
    std::size_t thisWeek = 0;
    std::size_t lastWeek = 0;
};

class BoardBuilder {
public:
    static constexpr const char* kAllTimeKey = "qm7leaderboard_alltime_v3.txt";
    static constexpr const char* kThisWeekKey = "qm7leaderboard_thisweek_v3.txt";
    static constexpr const char* kLastWeekKey = "qm7leaderboard_lastweek_v3.txt";

    struct Player {
        std::string id;
        std::string name;
        long long score = 0;
        long long stars = 0;
    };

    // One board's JSON text for these players (players with nothing are left out).
    static std::string BuildBoard(std::vector<Player> players, int topPlayers, int buckets,
                                  std::time_t builtAt = 0);
    // Scans the records and publishes the three boards. Throws when a store fails.
    static BoardSummary Publish(TableStore& tables, ObjectStore& objects, const std::string& bucket,
                                std::time_t now, int topPlayers, int buckets);
};

} // namespace km::backend
