/*
 * Builds three leaderboard files around the player's own figures. Write first gives the player a
 * name and last-week figures and saves them, because the boards are computed from those values.
 * Each board then covers score, stars and kudos: a falling top list scaled from the player's
 * value, and range buckets scaled from that list's last entry. A Shape sets how far above the
 * player a list starts and how fast it falls, and an offset rotates the names so the boards do not
 * open with the same one.
 */
#include "app/sample_leaderboards.h"

#include "engine/core/paths.h"
#include "online/aws_manager.h"
#include "online/leaderboard_data.h"
#include "progress/player.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <string>

namespace km::SampleLeaderboards {

namespace {

// Length of every top list and also the number of names, so a list uses each name once.
constexpr int kTopPlayers = 30;
constexpr const char* kSampleName = "KeyHunter";
constexpr std::array<const char*, kTopPlayers> kNames = {
    "Mira",   "Kenji_T", "Лена",  "Björn", "小雨",      "Chloé",  "Mateusz",    "Ana Sousa",
    "Hyejin", "DrMaze",  "Tomás", "Aiko",  "Oleksandr", "Priya",  "GemCrusher", "Jonas",
    "Léa",    "Kasia",   "Diego", "Wen",   "Sergei",    "Nadia",  "TileWizard", "Haruto",
    "Emma",   "Youssef", "Marta", "Lukas", "Sofía",     "Ibrahim"};

struct Shape {
    // The first entry's value as a multiple of the player's, and the fall from one to the next.
    double first;
    // Entry i is worth first * fall^i times the player's value; below 1 the list runs from high to
    // low.
    double fall;
};

nlohmann::json TopList(double playerValue, Shape shape, int offset) {
    nlohmann::json list = nlohmann::json::array();
    // The floor of 1 gives a player without a score a usable list: with first 1.5 it starts at
    // 1.5, written as 2.
    double value = std::max(1.0, playerValue) * shape.first;
    for (int i = 0; i < kTopPlayers; ++i) {
        // Wraps round the names: with offset 7, entry 25 takes name 32 % 30 = 2.
        const auto& name = kNames[static_cast<std::size_t>((i + offset) % kTopPlayers)];
        list.push_back({{"N", name},
                        {"V", static_cast<long long>(std::ceil(value))},
                        {"ID", "sample-" + std::string(name)}});
        // Multiplies the unrounded value, so the rounding up of single entries does not add up
        // along the list.
        value *= shape.fall;
    }
    return list;
}

// Players below the top list: buckets up to the last entry's value.
nlohmann::json Range(double last) {
    nlohmann::json buckets = nlohmann::json::array();
    // Bounds and counts belong together by index. For a last entry of 10 the lowest bound is 0.2,
    // written as 1, and the highest 9.5, written as 10.
    constexpr std::array<double, 8> kBounds = {0.02, 0.05, 0.1, 0.2, 0.35, 0.5, 0.7, 0.95};
    constexpr std::array<int, 8> kCounts = {1840, 960, 720, 410, 260, 150, 90, 40};
    for (std::size_t i = 0; i < kBounds.size(); ++i) {
        buckets.push_back({{"R", static_cast<long long>(std::ceil(last * kBounds[i]))}, {"C", kCounts[i]}});
    }
    return buckets;
}

std::string Board(long long score, int stars, Shape shape, int offset) {
    nlohmann::json board;
    board["TopPlayer"] = kTopPlayers;
    const std::array<std::pair<const char*, double>, 3> lists = {
        {{"Score", static_cast<double>(score)},
         {"Star", static_cast<double>(stars)},
         {"Kudos", static_cast<double>(Kudos(score, stars))}}};
    // The name goes into both keys: "Score" gives TopScoreList and RangeScoreList.
    for (const auto& [list, value] : lists) {
        const nlohmann::json top = TopList(value, shape, offset);
        board[std::string("Top") + list + "List"] = top;
        board[std::string("Range") + list + "List"] = Range(top.back()["V"].get<double>());
    }
    return board.dump();
}

void WriteFile(LB_SPAN span, const std::string& text) {
    // Replaces any board already stored for this span.
    std::ofstream out(Paths::DataFolder() / AWSManager::FileName(span), std::ios::binary | std::ios::trunc);
    out << text;
}

} // namespace

void Write(Player& player) {
    player.SetPlayerName(kSampleName);
    // Integer arithmetic: 1000 this week gives 751, and 0 gives 1, so last week is not empty.
    player.lastWeekScore = player.thisWeekScore * 3 / 4 + 1;
    player.lastWeekStar = std::max(1, player.thisWeekStar * 3 / 4);
    player.SavePlayer();
    // This week: sixth or so; last week: third; all time: far below a long-standing top list.
    WriteFile(LB_SPAN::THISWEEK, Board(player.thisWeekScore, player.thisWeekStar, {1.5, 0.93}, 0));
    WriteFile(LB_SPAN::LASTWEEK, Board(player.lastWeekScore, player.lastWeekStar, {1.3, 0.88}, 7));
    // With these figures even the last entry is about 60 * 0.96^29, some 18 times the player's
    // value.
    WriteFile(LB_SPAN::ALLTIME, Board(player.totalScore, player.totalStar, {60.0, 0.96}, 13));
}

} // namespace km::SampleLeaderboards
