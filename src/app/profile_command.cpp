// `keymaze profile show [--json]`: the player profile as the game sees it at start-up (loaded,
// upgraded and, for an empty profile, restored from the save file), read from the data folder
// (--data-dir) without writing anything back. Achievements are shown as the achievements screen
// shows them, after its automatic checks.
#include "app/command_registry.h"
#include "engine/core/paths.h"
#include "engine/storage/app_preferences.h"
#include "progress/achievement_manager.h"
#include "progress/maze_manager.h"
#include "progress/player.h"
#include "progress/save_file.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <iomanip>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>

namespace km {
namespace {

// Printed as the footer of the `show` help. Its JSON keys are the ones Show writes, in the same
// order, so a key added, renamed or moved there has to change here too.
constexpr const char* kLegend =
    R"(Text form: the player, the stage and the room in progress, the totals and weekly figures,
the best score and stars of every played room of the current stage (with its maze label), and
the achievements (after the automatic checks the achievements screen runs): earned ones, then
open ones with their progress in percent.

JSON form (--json): {"dataFolder", "newProfile", "player": {"id", "name"}, "currentStage",
  "gameLevel", "gameLevelRoomNum", "nextGameLevel", "nextGameLevelRoomNum", "roomInProgress",
  "totalScore", "totalStar", "thisWeekScore", "thisWeekStar", "lastWeekScore", "lastWeekStar",
  "gamePlayed", "rooms": [{"room" (number from 1), "label", "score", "stars"}] for every room
  of the stage, "achievements": [{"id", "name", "earned", "open", "progress" (0..1)}] for all 62,
  "achievementsEarned"}.

Exit status: 0, 1 when the data folder cannot be read, 2 for bad options.)";

// One room of the current stage, gathered once so that the text table and the JSON list show the
// same values.
struct RoomLine {
    int room = 0;
    std::string label;
    int score = 0;
    int stars = 0;
};

// Works on a maze of its own, so no other holder of a MazeManager sees its stage change. The
// scores and stars come from the player's cache, which must already hold the current stage.
std::vector<RoomLine> Rooms(const Player& player) {
    MazeManager maze;
    // The stage's maze is generated only when no stored path can be loaded.
    if (!maze.LoadMazePath(player.currentStage)) {
        maze.Generate(player.currentStage);
    }
    // Numbers the rooms for either source of the maze, and has to come before the labels are read
    // below.
    maze.GenerateMazeLevelNum();
    std::vector<RoomLine> rooms;
    // The smaller of the two counts keeps the slots inside the cached score table, which has
    // kMaxLevelPerStage entries, however many rooms the stage has.
    const int count =
        std::min(MazeManager::GetTotalRooms(player.currentStage), GameConstants::kMaxLevelPerStage);
    for (int slot = 0; slot < count; ++slot) {
        // Slots count from 0 and rooms from 1: slot 0 holds the result of room 1.
        rooms.push_back({slot + 1, maze.GetMazeRoomNum(slot + 1), player.cachedStageScore[slot],
                         player.cachedStageStar[slot]});
    }
    return rooms;
}

// Takes a fraction, not a percentage: 0.125 gives "12.50%".
std::string Percent(float progress) {
    std::ostringstream text;
    text << std::fixed << std::setprecision(2) << progress * 100.0f << "%";
    return text.str();
}

// Checks the folder, reports what is wrong with the stored files, then loads the profile read-only
// and prints it in one of two forms. Only an unusable folder ends it early; the other problems are
// told and the profile is still shown. Every message goes to stderr, so stdout holds nothing but
// the profile and the JSON stays parseable.
int Show(bool json) {
    const std::filesystem::path folder = Paths::DataFolder();
    // A missing folder is a new profile; anything else that is not a readable folder is an error.
    std::error_code ec;
    // For a missing path this overload returns false and leaves ec clear, which is how a new
    // profile passes the test below.
    const bool exists = std::filesystem::exists(folder, ec);
    // is_directory reuses ec, so a failure of either call is reported with its system message;
    // with ec clear the path exists but is something other than a folder.
    if (ec || (exists && !std::filesystem::is_directory(folder, ec))) {
        std::cerr << "keymaze profile: the data folder " << folder.string()
                  << (ec ? " cannot be read (" + ec.message() + ")" : std::string(" is not a folder"))
                  << "\n";
        return 1;
    }
    AppPreferences& preferences = AppPreferences::Shared();
    // Asked before the profile is loaded, so the answer describes the folder as the command found
    // it.
    const bool newProfile = !std::filesystem::exists(preferences.Store().File());
    // The game only logs these; say them here, where someone is looking at the profile.
    if (const std::string& problem = preferences.Store().Problem(); !problem.empty()) {
        const auto& aside = preferences.Store().MovedAside();
        std::cerr << "keymaze profile: " << preferences.Store().File().string() << ": " << problem << "; "
                  << (aside ? "moved aside to " + aside->string()
                            : std::string("it could not be moved aside and is kept in place"))
                  << "\n";
    }
    // Read here only for its status: a bad save file gets its own message, and the result is not
    // used for the profile.
    if (const SaveFile::ReadResult save = SaveFile::Read(preferences.Encrypted().Cipher());
        save.status == SaveFile::Status::BAD) {
        std::cerr << "keymaze profile: " << save.error << "; not used, left in place\n";
    }
    // Has to come before Instance() and the two calls after it, since loading, refreshing the save
    // file and unlocking achievements could otherwise write to the folder being looked at.
    Player::SetReadOnly(true);
    Player* player = Player::Instance();
    // With writing off, what is wanted from this call is its other half, filling an empty profile
    // from the save file.
    player->WriteOrRestoreSaveFile();
    AchievementManager& achievements = AchievementManager::Instance();
    // As the achievements screen does on opening (here in memory only).
    achievements.UnlockNewAchievements();
    // Asked after the profile has been loaded and the achievements checked, so that keys found
    // damaged during those reads are listed as well.
    if (const auto& damaged = preferences.Encrypted().UndecryptableKeys(); !damaged.empty()) {
        std::cerr << "keymaze profile: " << preferences.Store().File().string() << ": the stored value of";
        for (const std::string& key : damaged) {
            std::cerr << " \"" << key << "\"";
        }
        std::cerr << " does not decrypt (damaged); the profile takes it from qm7save.dat when that holds it, "
                     "else reads it as unset\n";
    }
    const std::vector<RoomLine> rooms = Rooms(*player);
    int earned = 0;
    for (int id = 0; id < AC_TOTAL; ++id) {
        earned += achievements.IsAchievementAcquired(id) ? 1 : 0;
    }

    if (json) {
        // The ordered variant keeps keys in the order they are assigned; the plain json type would
        // sort them by name.
        nlohmann::ordered_json root;
        root["dataFolder"] = folder.string();
        root["newProfile"] = newProfile;
        root["player"] = {{"id", player->tqPlayerId}, {"name", player->tqPlayerName}};
        root["currentStage"] = player->currentStage;
        root["gameLevel"] = player->gameLevel;
        root["gameLevelRoomNum"] = player->gameLevelRoomNum;
        root["nextGameLevel"] = player->nextGameLevel;
        root["nextGameLevelRoomNum"] = player->nextGameLevelRoomNum;
        // A non-empty board string means an unfinished board; the text form uses the same test for
        // ", in progress".
        root["roomInProgress"] = !player->levelBoardString.empty();
        root["totalScore"] = player->totalScore;
        root["totalStar"] = player->totalStar;
        root["thisWeekScore"] = player->thisWeekScore;
        root["thisWeekStar"] = player->thisWeekStar;
        root["lastWeekScore"] = player->lastWeekScore;
        root["lastWeekStar"] = player->lastWeekStar;
        root["gamePlayed"] = player->gamePlayed;
        // Starts as an explicit array: a default json value is null and would be printed as null,
        // not [], if the stage had no rooms.
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const RoomLine& room : rooms) {
            list.push_back(
                {{"room", room.room}, {"label", room.label}, {"score", room.score}, {"stars", room.stars}});
        }
        root["rooms"] = std::move(list);
        nlohmann::ordered_json ids = nlohmann::ordered_json::array();
        // Every id is listed, also those the text form leaves out because they are closed or have
        // no progress yet.
        for (int id = 0; id < AC_TOTAL; ++id) {
            ids.push_back({{"id", id},
                           {"name", AchievementManager::Name(id)},
                           {"earned", achievements.IsAchievementAcquired(id)},
                           {"open", achievements.IsAchievementUnlocked(id)},
                           {"progress", achievements.GetAchievementProgress(id)}});
        }
        root["achievements"] = std::move(ids);
        root["achievementsEarned"] = earned;
        // Indents by 2 and leaves non-ASCII names as they are. The replace handler turns invalid
        // UTF-8, say in a player name or a path, into the replacement character, where the default
        // handler would throw.
        std::cout << root.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
        return 0;
    }

    // gameLevel and nextGameLevel are indexes from 0, so both are printed plus 1: gameLevel 4 is
    // shown as room 5, followed by its maze label if it has one.
    std::cout << "Profile in " << folder.string() << (newProfile ? " (none saved yet: a new profile)" : "")
              << "\n"
              << "Player:       " << player->tqPlayerName << " (" << player->tqPlayerId << ")\n"
              << "Stage:        " << player->currentStage << "\n"
              << "Room:         " << player->gameLevel + 1
              << (player->gameLevelRoomNum.empty() ? "" : " (" + player->gameLevelRoomNum + ")")
              << (player->levelBoardString.empty() ? "" : ", in progress") << "\n"
              << "Next room:    " << player->nextGameLevel + 1
              << (player->nextGameLevelRoomNum.empty() ? "" : " (" + player->nextGameLevelRoomNum + ")")
              << "\n"
              << "Total:        score " << player->totalScore << ", stars " << player->totalStar << "\n"
              << "This week:    score " << player->thisWeekScore << ", stars " << player->thisWeekStar << "\n"
              << "Last week:    score " << player->lastWeekScore << ", stars " << player->lastWeekStar << "\n"
              << "Rooms played: " << player->gamePlayed << "\n\n";
    // Counts the rooms printed and also decides on the heading, which appears only before the
    // first of them.
    int played = 0;
    for (const RoomLine& room : rooms) {
        if (room.score > 0 || room.stars > 0) {
            if (played++ == 0) {
                std::cout << "Rooms of stage " << player->currentStage
                          << " (room, label, best score, stars):\n";
            }
            // Two stars print as "**.". The min keeps the number of dots from going below 0 if a
            // room has more than 3 stars. std::left stays in force until changed, hence the
            // std::right before the score; setw applies to the next item only.
            std::cout << "  " << std::setw(3) << room.room << "  " << std::setw(4) << std::left << room.label
                      << std::right << std::setw(10) << room.score << "  " << std::string(room.stars, '*')
                      << std::string(3 - std::min(room.stars, 3), '.') << "\n";
        }
    }
    std::cout << (played == 0
                      ? "No room of stage " + std::to_string(player->currentStage) + " played yet\n"
                      : std::to_string(played) + " of " + std::to_string(rooms.size()) + " rooms played\n");

    std::cout << "\nAchievements earned: " << earned << " of " << AC_TOTAL << "\n";
    for (int id = 0; id < AC_TOTAL; ++id) {
        if (achievements.IsAchievementAcquired(id)) {
            std::cout << "  " << std::setw(2) << id << "  " << AchievementManager::Name(id) << "\n";
        }
    }
    std::cout << "In progress:\n";
    // Counts the lines printed, so that "(none)" can stand in for an empty list.
    int open = 0;
    for (int id = 0; id < AC_TOTAL; ++id) {
        const float progress = achievements.GetAchievementProgress(id);
        // Open achievements still at 0 are left out here; the JSON form keeps them.
        if (!achievements.IsAchievementAcquired(id) && achievements.IsAchievementUnlocked(id) &&
            progress > 0) {
            ++open;
            std::cout << "  " << std::setw(2) << id << "  " << AchievementManager::Name(id) << "  "
                      << Percent(progress) << "\n";
        }
    }
    if (open == 0) {
        std::cout << "  (none)\n";
    }
    return 0;
}

const CommandRegistrar kProfile{
    {"profile", "Show the player profile kept in the data folder", [](CLI::App& cmd, const GlobalOptions&) {
         // Exactly one subcommand is required, so `keymaze profile` alone is a usage error.
         cmd.require_subcommand(1);
         CLI::App* show = cmd.add_subcommand("show", "Stage, room, totals, stars per room and achievements");
         // The flag is filled in during parsing, after this function has returned, so it lives on
         // the heap; the returned action holds a share of it and keeps it alive until it runs.
         auto json = std::make_shared<bool>(false);
         show->add_flag("--json", *json, "Print JSON instead of text");
         show->footer(kLegend);
         return [json] { return Show(*json); };
     }}};

} // namespace
} // namespace km
