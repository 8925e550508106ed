/*
 * Turns the record table into three leaderboards and stores each as one JSON object. Publish sorts
 * every record's figures into an all-time, a this-week and a last-week list and hands each to
 * BuildBoard, which ranks it by score, stars and kudos through AddList. All three texts are ready
 * before the first is stored, so a failure while scanning or building leaves the stored boards as
 * they were.
 */
#include "backend/board_builder.h"

#include "backend/functions.h"
#include "cloud/kudos.h"
#include "cloud/utc_clock.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace km::backend {

namespace {

// Points into BuildBoard's player vector, which must neither grow nor go away while a ranking is
// in use.
struct Ranked {
    const BoardBuilder::Player* player;
    long long value;
};

// With one top place, two buckets and the values 90, 70, 50, 40, 40, the top list holds 90. The
// rest, 40, 40, 50, 70, becomes the bounds 40 and 70 with a count of 2 each.
void AddList(nlohmann::ordered_json& board, const char* topKey, const char* rangeKey,
             std::vector<Ranked> ranked, int topPlayers, int buckets) {
    // Equal values are ordered by id, so the board does not depend on the order of the scan.
    std::sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
        return a.value != b.value ? a.value > b.value : a.player->id < b.player->id;
    });
    nlohmann::ordered_json top = nlohmann::ordered_json::array();
    const std::size_t inTop = std::min(ranked.size(), static_cast<std::size_t>(topPlayers));
    for (std::size_t i = 0; i < inTop; ++i) {
        top.push_back({{"N", ranked[i].player->name}, {"V", ranked[i].value}, {"ID", ranked[i].player->id}});
    }
    // The rest, in ascending order, cut into buckets of about equal size.
    std::vector<long long> rest;
    // The ranking descends, so walking it from the back gives ascending values.
    for (std::size_t i = ranked.size(); i > inTop; --i) {
        rest.push_back(ranked[i - 1].value);
    }
    nlohmann::ordered_json range = nlohmann::ordered_json::array();
    if (!rest.empty()) {
        // Rounding up keeps the number of buckets within the limit: 5 values in 2 buckets give 3
        // per bucket, so sizes 3 and 2. It also keeps the step at 1 or more, without which the
        // loop would not advance. `buckets` must not be zero.
        const std::size_t per =
            (rest.size() + static_cast<std::size_t>(buckets) - 1) / static_cast<std::size_t>(buckets);
        for (std::size_t start = 0; start < rest.size(); start += per) {
            const std::size_t end = std::min(rest.size(), start + per);
            const long long bound = rest[end - 1];
            const long long count = static_cast<long long>(end - start);
            // Bounds rise strictly: a bucket that ends on the same value joins the one before.
            if (!range.empty() && range.back()["R"].get<long long>() >= bound) {
                range.back()["C"] = range.back()["C"].get<long long>() + count;
            } else {
                range.push_back({{"R", bound}, {"C", count}});
            }
        }
    }
    board[topKey] = top;
    board[rangeKey] = range;
}

} // namespace

std::string BoardBuilder::BuildBoard(std::vector<Player> players, int topPlayers, int buckets,
                                     std::time_t builtAt) {
    players.erase(std::remove_if(players.begin(), players.end(),
                                 [](const Player& p) { return p.score <= 0 && p.stars <= 0; }),
                  players.end());
    std::vector<Ranked> byScore;
    std::vector<Ranked> byStars;
    std::vector<Ranked> byKudos;
    // Taken by reference after the erase above, since the rankings keep the address of each
    // player.
    for (const Player& p : players) {
        byScore.push_back({&p, p.score});
        byStars.push_back({&p, p.stars});
        byKudos.push_back({&p, km::Kudos(p.score, p.stars)});
    }
    nlohmann::ordered_json board;
    board["TopPlayer"] = topPlayers;
    AddList(board, "TopScoreList", "RangeScoreList", std::move(byScore), topPlayers, buckets);
    AddList(board, "TopStarList", "RangeStarList", std::move(byStars), topPlayers, buckets);
    AddList(board, "TopKudosList", "RangeKudosList", std::move(byKudos), topPlayers, buckets);
    // Top lists first, then the ranges: the order people read the object in.
    nlohmann::ordered_json ordered;
    // ordered_json writes its keys in the order they were inserted, so this list fixes the layout.
    for (const char* key : {"TopPlayer", "TopScoreList", "TopStarList", "TopKudosList", "RangeScoreList",
                            "RangeStarList", "RangeKudosList"}) {
        ordered[key] = board[key];
    }
    // Lets a client tell whether the board already holds its latest upload.
    ordered["BuiltAt"] = UtcClock::Format(builtAt);
    return ordered.dump();
}

BoardSummary BoardBuilder::Publish(TableStore& tables, ObjectStore& objects, const std::string& bucket,
                                   std::time_t now, int topPlayers, int buckets) {
    std::vector<Player> allTime;
    std::vector<Player> thisWeek;
    std::vector<Player> lastWeek;
    for (const Item& record : tables.ScanAll(kRecordsTable)) {
        Player p;
        p.id = record.value("PlayerId", std::string());
        p.name = CleanName(record.value("PlayerName", std::string()));
        if (p.id.empty()) {
            continue;
        }
        // A missing or non-integer figure counts as 0, so one damaged record does not stop the
        // boards.
        auto whole = [&](const char* key) {
            return record.contains(key) && record[key].is_number_integer() ? record[key].get<long long>()
                                                                           : 0LL;
        };
        p.score = whole("TotalScore");
        p.stars = whole("TotalStar");
        allTime.push_back(p);
        // A record's weekly fields change only on upload and may belong to an older week, so they
        // are read through Functions, which compares the week.
        const auto [ws, wt] = Functions::ThisWeek(record, now);
        thisWeek.push_back({p.id, p.name, ws, wt});
        const auto [ls, lt] = Functions::LastWeek(record, now);
        lastWeek.push_back({p.id, p.name, ls, lt});
    }
    BoardSummary summary;
    auto count = [](const std::vector<Player>& players) {
        return static_cast<std::size_t>(std::count_if(
            players.begin(), players.end(), [](const Player& p) { return p.score > 0 || p.stars > 0; }));
    };
    // Counted before the lists are moved away below. The condition mirrors BuildBoard's filter, so
    // the counts match the players on the boards.
    summary.allTime = count(allTime);
    summary.thisWeek = count(thisWeek);
    summary.lastWeek = count(lastWeek);
    const std::string a = BuildBoard(std::move(allTime), topPlayers, buckets, now);
    const std::string t = BuildBoard(std::move(thisWeek), topPlayers, buckets, now);
    const std::string l = BuildBoard(std::move(lastWeek), topPlayers, buckets, now);
    objects.Put(bucket, kAllTimeKey, a);
    objects.Put(bucket, kThisWeekKey, t);
    objects.Put(bucket, kLastWeekKey, l);
    return summary;
}

} // namespace km::backend
