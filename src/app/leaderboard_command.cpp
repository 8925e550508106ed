// `keymaze leaderboard [--span alltime|thisweek|lastweek] [--by score|stars|kudos] [--json]`:
// one leaderboard with the player's row and position. The board is downloaded when it is due
// (as the leaderboard screen asks for it, the weekly boards with the player's weekly figures),
// else read from its cached file; without the cloud the cached file is shown.
#include "app/command_registry.h"
#include "app/player_session.h"
#include "cloud/utc_clock.h"
#include "foundation/tq_storage.h"
#include "online/aws_manager.h"
#include "progress/player.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <iomanip>
#include <iostream>
#include <memory>
#include <stdexcept>

namespace km {
namespace {

constexpr const char* kLegend =
    R"(Text form: one row per player of the top list (position, name, value; the player's own
row marked "<- you"), then the player's position and the number of players on the board.

JSON form (--json): {"span", "by", "position" (the player's position, 1 = first; 0 when the
player has nothing on this board), "total" (players on the board), "entries": [{"N", "V", "ID"}]
(the top list as on the board, names as plain text), "player": {"id", "value"}, "downloaded"
(UTC time of the board's last download, empty when never)}.

Exit status: 0, 1 when there is no board yet (never downloaded and none cached), 2 for bad options.)";

struct Options {
    std::string span = "alltime";
    std::string by = "score";
    bool json = false;
};

// The option check admits only the three names before Run is called, so the last case stands for
// "alltime".
LB_SPAN SpanOf(const std::string& text) {
    return text == "thisweek" ? LB_SPAN::THISWEEK : text == "lastweek" ? LB_SPAN::LASTWEEK : LB_SPAN::ALLTIME;
}

LB_BY ByOf(const std::string& text) {
    return text == "stars" ? LB_BY::STAR : text == "kudos" ? LB_BY::KUDOS : LB_BY::SCORE;
}

// The player's own figure for the chosen board: the span picks the pair of score and stars, and
// `by` then picks one of the two or has Kudos combine them.
long long PlayerValue(const Player& p, LB_SPAN span, LB_BY by) {
    long long score = p.totalScore;
    int stars = p.totalStar;
    if (span == LB_SPAN::THISWEEK) {
        score = p.thisWeekScore;
        stars = p.thisWeekStar;
    } else if (span == LB_SPAN::LASTWEEK) {
        score = p.lastWeekScore;
        stars = p.lastWeekStar;
    }
    return by == LB_BY::SCORE ? score : by == LB_BY::STAR ? stars : Kudos(score, stars);
}

// The profile as the command may use it: opened for the run, or, while the game itself has the
// data folder, only looked at (nothing is written there then).
Player& OpenProfile(bool* lookOnly) {
    // Only runtime_error and its subclasses lead to look-only mode; other exceptions leave the
    // function.
    try {
        *lookOnly = false;
        return PlayerSession::Open();
    } catch (const std::runtime_error& e) {
        std::cerr << "keymaze leaderboard: " << e.what() << "; showing the board without keeping it\n";
        *lookOnly = true;
        // Read-only mode is switched on before the player is fetched and the manager attached, so
        // both steps already run under it.
        Player::SetReadOnly(true);
        Player& player = *Player::Instance();
        AWSManager::AttachToProfile();
        return player;
    }
}

// Refreshes the chosen board, then prints it. The order matters: the profile is opened first, an
// outdated board is marked before the request is made, and the board to print is looked up after
// FinishRequests. Returns 1 when there is still no board.
int Run(const Options& o) {
    bool lookOnly = false;
    Player& player = OpenProfile(&lookOnly);
    AWSManager& aws = *AWSManager::Instance();
    const LB_SPAN span = SpanOf(o.span);
    const LB_BY by = ByOf(o.by);
    if (lookOnly && AWSManager::Configured()) {
        // The game keeps the download times; a look of our own always takes the latest board.
        TQStorage::SetString(AWSManager::DownloadTimeKey(span), "");
    }
    if (AWSManager::Configured()) {
        // (PlayerSession::Open has read the cached boards.) A board built before the player's last upload
        // would show an old row: it is due.
        const auto lastUpload = UtcClock::Parse(TQStorage::GetString(AWSManager::kCloudLastUpload));
        const auto& cached = aws.Board(span);
        // A cached board without a build time counts as old. With no readable upload time or no
        // cached board there is nothing to compare, and the stored download time is left as it is.
        if (lastUpload && cached && (!cached->builtAt || *cached->builtAt < *lastUpload)) {
            TQStorage::SetString(AWSManager::DownloadTimeKey(span), "");
        }
        if (span == LB_SPAN::ALLTIME) {
            aws.DownloadQM7Leaderboard_AllTime();
        } else {
            aws.DownloadLeaderboard(span, true);
        }
        // The board is looked up right below, so the requests have to be through by then.
        aws.FinishRequests();
    } else {
        aws.ReadAllLBDataFromFile();
    }
    const auto& board = aws.Board(span);
    if (!board) {
        std::cerr << "keymaze leaderboard: no " << o.span
                  << " leaderboard yet: it was never downloaded (see keymaze online status)\n";
        return 1;
    }
    const long long value = PlayerValue(player, span, by);
    // The LB_BY value is the index into `top`, so the enum's values and the order of that array
    // have to match.
    const auto& entries = board->top[static_cast<int>(by)];
    bool listed = false;
    for (const auto& e : entries) {
        listed = listed || e.ID == player.tqPlayerId;
    }
    // A player with the value 0 who is not in the list gets position 0, which the text form prints
    // as "not on this board"; a listed player is placed even with 0.
    const int position = value > 0 || listed ? board->Position(by, value, player.tqPlayerId) : 0;
    const long long total = board->Total(by);
    const std::string downloaded = TQStorage::GetString(AWSManager::DownloadTimeKey(span));
    if (o.json) {
        nlohmann::ordered_json j;
        j["span"] = o.span;
        j["by"] = o.by;
        j["position"] = position;
        j["total"] = total;
        j["entries"] = nlohmann::ordered_json::array();
        for (const auto& e : entries) {
            // A braced list of name and value pairs becomes a JSON object, and ordered_json keeps
            // the keys in the order written here.
            j["entries"].push_back({{"N", e.N}, {"V", e.V}, {"ID", e.ID}});
        }
        j["player"] = {{"id", player.tqPlayerId}, {"value", value}};
        j["downloaded"] = downloaded;
        std::cout << j.dump(2) << "\n";
        return 0;
    }
    const char* spanTitle = span == LB_SPAN::ALLTIME    ? "All time"
                            : span == LB_SPAN::THISWEEK ? "This week"
                                                        : "Last week";
    std::cout << spanTitle << " by " << o.by << " (downloaded " << (downloaded.empty() ? "never" : downloaded)
              << ")\n";
    int rank = 0;
    for (const auto& e : entries) {
        // setw holds for the next item only, while left and right stay in force, so the name
        // switches to left and the value needs right again. A name longer than 26 characters
        // pushes its value out of the column.
        std::cout << std::setw(5) << ++rank << "  " << std::left << std::setw(26) << e.N << std::right
                  << std::setw(14) << e.V << (e.ID == player.tqPlayerId ? "  <- you" : "") << "\n";
    }
    if (entries.empty()) {
        std::cout << "  (nobody on this board yet)\n";
    }
    std::cout << "You (" << player.tqPlayerName << "): ";
    if (position > 0) {
        // Keeps the count from falling below the position: with a total of 120 and position 121
        // this prints "121 of 121".
        std::cout << "position " << position << " of " << std::max<long long>(total, position);
    } else {
        std::cout << "not on this board";
    }
    std::cout << ", " << o.by << " " << value << "\n";
    return 0;
}

const CommandRegistrar kLeaderboard{
    {"leaderboard", "One leaderboard (downloaded when due, else cached) with the player's position",
     [](CLI::App& cmd, const GlobalOptions&) {
         // CLI11 writes into these fields when it parses, after this function has returned, and
         // the command reads them later still. The returned callback therefore shares ownership of
         // them.
         auto o = std::make_shared<Options>();
         cmd.add_option("--span", o->span, "alltime (default), thisweek or lastweek")
             ->check(CLI::IsMember({"alltime", "thisweek", "lastweek"}));
         cmd.add_option("--by", o->by, "score (default), stars or kudos")
             ->check(CLI::IsMember({"score", "stars", "kudos"}));
         cmd.add_flag("--json", o->json, "Print JSON instead of text");
         cmd.footer(kLegend);
         return [o] { return Run(*o); };
     }}};

} // namespace
} // namespace km
