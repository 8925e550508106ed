// The names the command line takes for scenes, dialogs and languages: the director's scenes
// by their own names, the older "Game" for "GameScene", the engine demo and the bot's room,
// the shell's dialogs and the eleven language codes (any letter case). CLI11 puts the flag's
// name before a check's message, so the messages never repeat it.
#pragma once

#include "ads/consent_dialogs.h"
#include "ads/tq_ad_manager.h"
#include "app/cloud_dialogs.h"
#include "app/level_generator_scene.h"
#include "app/player_session.h"
#include "board/game_scene.h"
#include "online/aws_manager.h"
#include "online/qm7_params.h"
#include "online/tq_sign_in_managers.h"
#include "progress/player.h"
#include "shell/game_gui.h"
#include "shell/leader_board_scene.h"
#include "shell/loading.h"
#include "shell/main_scene.h"
#include "shell/shell_dialogs.h"
#include "shell/shell_scenes.h"
#include "shell/view_director.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>
#include <vector>

namespace km::CommandNames {

inline constexpr const char* kOlderGameName = "Game";
inline constexpr const char* kDemo = "Demo";
inline constexpr const char* kAutoPlay = "GameAutoPlay";

inline std::string Canonical(std::string_view name) {
    return name == kOlderGameName ? std::string(ViewDirector::kGameScene) : std::string(name);
}

// The director's scenes, then the ones of the app.
inline std::vector<std::string> Scenes() {
    std::vector<std::string> names = ViewDirector::SceneNames();
    names.insert(names.end(), {kDemo, kOlderGameName, kAutoPlay, LevelGeneratorScene::kPlayScene});
    return names;
}

inline std::vector<std::string> Dialogs() {
    std::vector<std::string> names(std::begin(ShellDialogs::kDialogNames),
                                   std::end(ShellDialogs::kDialogNames));
    names.emplace_back(GameGUI::kPauseDialog);
    names.insert(names.end(), std::begin(AdsLayer::kDialogNames), std::end(AdsLayer::kDialogNames));
    names.insert(names.end(), {"SettingsDialog", "HelpSettingsDialog", "AchievementDetailsDialog"});
    names.insert(names.end(), {LeaderBoardScene::kChangeNameDialog, LeaderBoardScene::kHelpDialog});

    names.insert(names.end(), std::begin(CloudDialogs::kDialogNames), std::end(CloudDialogs::kDialogNames));
    return names;
}

inline std::vector<std::string> Languages() {
    return {Player::kLanguageCodes.begin(), Player::kLanguageCodes.end()};
}

inline std::string Joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) {
        text += text.empty() ? name : ", " + name;
    }
    return text;
}

inline bool IsLanguage(std::string value) {
    for (char& c : value) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    const std::vector<std::string> codes = Languages();
    return std::find(codes.begin(), codes.end(), value) != codes.end();
}

// --lang: one of the eleven codes, in any letter case.
inline CLI::Validator LanguageCheck() {
    return CLI::Validator(
        [](const std::string& value) {
            return IsLanguage(value) ? std::string()
                                     : "wants one of " + Joined(Languages()) + ", got \"" + value + "\"";
        },
        "CODE");
}

// --scene: one of Scenes().
inline CLI::Validator SceneCheck() {
    return CLI::Validator(
        [](const std::string& value) {
            const std::vector<std::string> names = Scenes();
            return std::find(names.begin(), names.end(), value) != names.end()
                       ? std::string()
                       : "unknown scene \"" + value + "\"; known scenes: " + Joined(names);
        },
        "NAME");
}

// --dialog: one of Dialogs().
inline CLI::Validator DialogCheck() {
    return CLI::Validator(
        [](const std::string& value) {
            const std::vector<std::string> names = Dialogs();
            return std::find(names.begin(), names.end(), value) != names.end()
                       ? std::string()
                       : "unknown dialog \"" + value + "\"; known dialogs: " + Joined(names);
        },
        "NAME");
}

// Every scene the commands show: the shell's, and the game scene that plays the profile's room.
// The layers beside the shell join start-up through the loading scene's hooks: the server
// parameters come up with the other services; once the profile is up, the cloud client is
// attached to it and the room to play on is the maze's starting room (a won room goes on to the
// next one). The menu shows that the cloud is busy. Pictures (`withCloud` false) stay offline.
inline void RegisterScenes(bool withCloud = true) {
    ShellScenes::RegisterAll();
    LevelGeneratorScene::Register(); // the workbench over the shell's placeholder
    AdsLayer::Register();
    CloudDialogs::Register();
    PlayerSession::RegisterGameScene();
    Loading::SetMoreServicesHook([] {
        QM7_Params::Instance();
        TQAdManager::Instance()->Init();
        return std::vector<std::string>{"QM7_Params", "TQAdManager"};
    });
    Loading::SetServicesReadyHook([withCloud] {
        if (withCloud) {
            AWSManager::AttachToProfile(); // the upload after every booked room, the cached boards
            // The sign-in managers: the account's silent sign-in with its stored token.
            TQGooglePlayManager::silentSignInOnStart = true;
            TQGooglePlayManager::Instance()->Startup();
            TQAppleIDManager::Instance()->Startup();
        }
        Player& player = *Player::Instance();
        PlayerSession::EnterStartingRoom(player);
        player.SavePlayer();
        GameScene::SetRoom(player.currentStage, player.gameLevel);
    });
    MainScene::SetCloudBusy([] { return AWSManager::isBusy; });
    LeaderBoardScene::askForBoards = withCloud;
    // The room-complete card's weekly rank, from the cloud client's cached board when it exists.
    LevelCompleteDialog::weeklyRank = {[] {
                                           const AWSManager* aws = AWSManager::ExistingInstance();
                                           return aws != nullptr && aws->IsOnTheSameWeek();
                                       },
                                       [] {
                                           const AWSManager* aws = AWSManager::ExistingInstance();
                                           return aws != nullptr ? aws->CalculateThisWeekLBPosition() : 0;
                                       },
                                       [](long long score, int stars) { return Kudos(score, stars); },
                                       [] {
                                           if (AWSManager* aws = AWSManager::ExistingInstance();
                                               aws && aws->NeedDownloadQM7ThisWeekLeaderboard()) {
                                               aws->DownloadQM7Leaderboard_ThisWeek();
                                           }
                                       }};
}

} // namespace km::CommandNames
