// `keymaze screenshot`: runs a scene headless and writes the last frame as PNG. The director's
// scenes are shown as the game shows them (the services up, the cut-scene fade over), then
// --frames more are run; --dialog opens a dialog over the scene first. Without --data-dir the
// run uses a fresh, empty profile of its own, so a picture never touches the player's.
#include "ads/tq_ad_manager.h"
#include "ads/tq_rate_app.h"
#include "app/command_names.h"
#include "app/command_registry.h"
#include "app/option_checks.h"
#include "app/pixel_size.h"
#include "app/player_session.h"
#include "app/sample_leaderboards.h"
#include "board/game_constants.h"
#include "board/game_scene.h"
#include "engine/core/application.h"
#include "engine/core/paths.h"
#include "engine/core/random.h"
#include "engine/core/scene_manager.h"
#include "engine/headless/headless_platform.h"
#include "engine/render/particle_system.h"
#include "progress/maze_route.h"
#include "progress/player.h"
#include "shell/loading.h"
#include "shell/shell_dialogs.h"
#include "shell/shell_scenes.h"
#include "shell/tq_dialog.h"
#include "shell/tq_dialog_manager.h"
#include "shell/tq_localization_manager.h"
#include "shell/view_director.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <string>

namespace km {
namespace {

constexpr int kDefaultFrames = 30;
// At 1/60 s a frame this is close to 28 minutes of game time.
constexpr int kMaxFrames = 100000;
constexpr int kMinSide = 1;
constexpr int kMaxSide = 8192;
constexpr std::uint64_t kDefaultSeed = 1;
constexpr int kBadSceneExitCode = 1;
// A scene change with its fade, or a dialog's opening, is over well within this.
constexpr int kMaxSettleFrames = 1200;
// The room-complete dialog of a screenshot shows this result.
constexpr int kSampleScore = 18450;
constexpr int kSampleStars = 2;
// The sample room's coins: 15 of 20 earn its two stars.
constexpr int kSampleCoins = 15;
constexpr int kSampleMaxCoins = 20;

// Used by the --size check and again by Run, so a text that passed the check is sure to parse
// there.
std::optional<PixelSize> ParseSize(const std::string& text) {
    return ParsePixelSize(text, kMinSide, kMaxSide);
}

// Filled in by the option parser; the initial values are the defaults the help shows.
struct Options {
    std::string scene;
    std::string dialog;
    std::string lang;
    std::string out;
    // Half the design size in each direction.
    std::string size = std::to_string(kDesignWidth / 2) + "x" + std::to_string(kDesignHeight / 2);
    int frames = kDefaultFrames;
    std::uint64_t seed = kDefaultSeed;
    // The room the game scene shows instead of the profile's: stage from 1, room from 1.
    std::optional<int> stage;
    // Empty means not given, which is different from 1: giving either stage or room switches to a
    // named room, and the one left out then counts as 1.
    std::optional<int> room;
};

// A data folder of the run's own, removed at the end.
class ScratchDataFolder {
public:
    // Has to be made before anything asks for the data folder. mkdtemp replaces the X's in the
    // buffer it is given, which is why the pattern is a writable string and holds the real name
    // afterwards.
    ScratchDataFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "keymaze-screenshot-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) {
            folder = pattern;
            Paths::SetDataFolder(folder);
        }
    }
    ~ScratchDataFolder() {
        // The overload with an error code does not throw for file system errors, which in a
        // destructor would end the program.
        std::error_code ignored;
        if (!folder.empty()) {
            std::filesystem::remove_all(folder, ignored);
        }
    }
    // A copy would remove the folder while the other object still uses it.
    ScratchDataFolder(const ScratchDataFolder&) = delete;
    ScratchDataFolder& operator=(const ScratchDataFolder&) = delete;

private:
    std::filesystem::path folder;
};

// Tests before each frame, so a condition that already holds costs no frame, and once more after
// the last one. It gives up after 1200 frames, 20 seconds of game time.
bool RunUntil(HeadlessPlatform& platform, const std::function<bool()>& done) {
    for (int i = 0; i < kMaxSettleFrames; ++i) {
        if (done()) {
            return true;
        }
        platform.RunFrames(1);
    }
    return done();
}

// A profile some way into the game, for the scenes that show progress: `finished` stages done,
// then `rooms` rooms of the next one won along the maze.
void SampleProgress(int finished, int rooms) {
    Player& player = *Player::Instance();
    // The first win below is booked for the room in progress, so one has to be entered first.
    PlayerSession::EnterStartingRoom(player);
    // Runs finished + 1 times: SampleProgress(2, 5) wins 6, 6 and then 5 rooms, leaving the third
    // stage in progress.
    for (int stage = 0; stage <= finished; ++stage) {
        const int wins = stage < finished ? 6 : rooms;
        for (int i = 0; i < wins; ++i) {
            // Stays within 10 to 20, so it never exceeds the 20 coins of the room: i = 0 to 5
            // gives 10, 17, 13, 20, 16, 12.
            const int coins = 10 + (i * 7) % 11;
            // The score varies with i as well: 18450, 17900, 17350 for the first three rooms,
            // 20200 for i = 5. The win is booked before moving on because MoveOnAfterWin picks the
            // next room from the booked scores.
            player.LevelCompleted({kSampleScore - 900 * (i % 5) + 350 * i, coins, 20});
            PlayerSession::MoveOnAfterWin(player);
        }
        if (stage < finished) {
            // Closes the stage after its six wins without walking the rest of the maze, then
            // enters a room of the next one.
            MazeRoute::CompleteStage(player);
            PlayerSession::EnterStartingRoom(player);
        }
    }
    player.SavePlayer();
}

// The director's scene shown, its fade over.
bool ShowState(HeadlessPlatform& platform, const std::string& state) {
    ViewDirector* director = ViewDirector::Instance();
    director->ChangeState(state);
    // The name alone is not enough, as the director may still be busy with the fade; the picture
    // needs both.
    return RunUntil(platform, [director, state] {
        return !director->IsBusy() && director->GetCurrentStateName() == state;
    });
}

// Opens a dialog and waits until it can be photographed. The room-complete dialog is a state of
// the director, the house ad comes up over that one, and the others are pushed on the dialog
// manager. False means it did not come up within the frame limit.
bool OpenDialog(HeadlessPlatform& platform, const std::string& dialog) {
    if (dialog == ViewDirector::kLevelCompleteDialogScene) {
        const Player* player = Player::Instance();
        const std::string room = player->gameLevelRoomNum.empty() ? std::to_string(player->gameLevel + 1)
                                                                  : player->gameLevelRoomNum;
        LevelCompleteDialog::completedRoom = {player->currentStage, room, kSampleScore, kSampleStars};
        // The card belongs over the game scene, so that scene is brought up first unless it is
        // already showing.
        if (ViewDirector::Instance()->GetCurrentStateName() != ViewDirector::fsmGameScene &&
            !ShowState(platform, ViewDirector::fsmGameScene)) {
            return false;
        }
        // The room as booked: its score and coins, counted up and starred by the card.
        Player* booked = Player::Instance();
        // Set once the game scene is up and before the card's state is entered, so the card finds
        // these figures and not those of the room just built.
        booked->statLevelScore = kSampleScore;
        booked->statLevelMaxCoin = kSampleMaxCoins;
        booked->statLevelCoin = kSampleCoins;
        booked->statLevelStar = kSampleStars;
        if (!ShowState(platform, ViewDirector::fsmLevelCompleteDialog)) {
            return false;
        }
        // The card settled: the stars in, the buttons shown.
        return RunUntil(platform, [] {
            // The card may not exist in the first frames, so a missing one means keep waiting.
            const auto* card = FindObjectOfType<LevelCompleteDialog>();
            return card != nullptr && card->buttonsShown;
        });
    }
    if (dialog == AdsLayer::kInterstitialAd) {
        // The house ad as a won room of stage 2 on shows it, over its room-complete dialog.
        if (!OpenDialog(platform, ViewDirector::kLevelCompleteDialogScene)) {
            return false;
        }
        TQAdManager* ads = TQAdManager::Instance();
        ads->LoadInterstitial();
        ads->ShowFullScreen();
        return RunUntil(platform, [] {
            const TQDialog* top = TQDialogManager::Instance()->TopDialog();
            return top != nullptr && top->IsOpen();
        });
    }
    if (dialog == TQRateApp::kRateDialog) {
        // Set before the dialog is pushed below, to the number of rooms at which it is due.
        RateDialog::roomsCompleted = TQRateApp::popRateDialogEveryXGames;
    }
    // This dialog needs a title and a body, so it is opened through its own function; the others
    // are known by name alone.
    if (dialog == "MessageDialog") {
        MessageDialog::ShowDialogWithMessage(TQLocalizationManager::Text("DLSampleTitle"),
                                             TQLocalizationManager::Text("DLSampleBody"), true);
    } else {
        TQDialogManager::Instance()->PushDialog(dialog);
    }
    return RunUntil(platform, [] {
        const TQDialog* top = TQDialogManager::Instance()->TopDialog();
        return top != nullptr && top->IsOpen();
    });
}

// Checks the request, sets up seed, data folder, language and platform, brings the scene up, runs
// the extra frames and saves the picture. Bad requests are turned down before the temporary folder
// or the platform exists, so they leave nothing to undo.
int Run(const Options& options, bool ownDataFolder) {
    CommandNames::RegisterScenes(false);
    const std::string scene = CommandNames::Canonical(options.scene);
    // Empty for a scene the director has no state for; such a scene is loaded directly further
    // down.
    const std::string state = ViewDirector::StateForScene(scene);
    if (!options.dialog.empty()) {
        if (state.empty() || state == ViewDirector::fsmLoadingScene) {
            std::cerr << "keymaze screenshot: --dialog wants one of the game's scenes under it, not \""
                      << options.scene << "\"\n";
            return kBadSceneExitCode;
        }
    }
    const int stage = options.stage.value_or(1);
    // The option itself accepts up to 70 for any stage; the real limit depends on the stage and is
    // known only here.
    if (options.room && *options.room > GameConstants::GetTotalRooms(stage)) {
        std::cerr << "keymaze screenshot: stage " << stage << " has rooms 1-"
                  << GameConstants::GetTotalRooms(stage) << ", not " << *options.room << "\n";
        return kBadSceneExitCode;
    }
    const PixelSize size = *ParseSize(options.size); // checked by the option's validator
    // Random numbers and particle seeds are both reset, so that the same options start from the
    // same state.
    Random::InitState(options.seed);
    ParticleSystem::ResetSeeds();
    // Declared before the platform and therefore destroyed after it: the folder is still there
    // while the platform shuts down.
    std::optional<ScratchDataFolder> scratch;
    if (!ownDataFolder) {
        scratch.emplace();
    }
    TQLocalizationManager::SetLanguageOverride(options.lang);

    HeadlessOptions headless;
    headless.width = size.width;
    headless.height = size.height;
    HeadlessPlatform platform(headless);
    Application::SetPlatform(&platform);
    if (options.stage || options.room) {
        // Needed for a scene that is loaded directly. The other branch sets the room again after
        // its services are up.
        GameScene::SetRoom(stage, options.room.value_or(1) - 1);
    }
    bool shown = true;
    // These scenes run without the director, and the loading scene does its own start-up, so
    // neither services nor sample progress are prepared for them.
    if (state.empty() || state == ViewDirector::fsmLoadingScene) {
        SceneManager::LoadScene(scene);
    } else {
        // Takes the lock on the data folder, so the temporary folder must already be in place.
        PlayerSession::InstallHooks();
        // A named room is played without touching the profile; otherwise the game scene shows the
        // profile's room.
        PlayerSession::SetPlaysProfileRoom(!options.stage && !options.room);
        Loading::BringUpServices();
        if (options.stage || options.room) {
            // After the services, which point the game scene at the profile's room.
            GameScene::SetRoom(stage, options.room.value_or(1) - 1);
        }
        // Sample progress is written only into the run's own temporary profile; with --data-dir
        // the scene shows the progress found there. It comes after the services and before the
        // scene is built from the profile.
        if (!ownDataFolder && scene == ViewDirector::kLevelScene) {
            SampleProgress(1, 9);
        } else if (!ownDataFolder &&
                   (scene == ViewDirector::kLeaderBoardScene || scene == ViewDirector::kRankingScene)) {
            SampleProgress(2, 5);
            SampleLeaderboards::Write(*Player::Instance());
        } else if (!ownDataFolder && scene == ViewDirector::kStageCompletedScene) {
            // Three stages done and ten rooms of the fourth won, then that stage completed too, as
            // this scene follows a completed stage.
            SampleProgress(3, 10);
            MazeRoute::CompleteStage(*Player::Instance());
        }
        // Dropping the first three characters of the state name must leave the scene name that
        // OpenDialog compares with; a renamed state would break this.
        shown = state == ViewDirector::fsmLevelCompleteDialog ? OpenDialog(platform, state.substr(3))
                                                              : ShowState(platform, state);
        if (shown && !options.dialog.empty()) {
            shown = OpenDialog(platform, options.dialog);
        }
    }
    // Only reported: the frames still run and the picture is written, which shows where the scene
    // stopped, and the exit status becomes 1.
    if (!shown) {
        std::cerr << "keymaze screenshot: the scene " << options.scene << " did not come up\n";
    }
    platform.RunFrames(options.frames);
    platform.SavePng(options.out);
    // The platform is a local of this function, so the application must let go of it before it is
    // destroyed.
    Application::SetPlatform(nullptr);
    SceneManager::Reset();
    TQLocalizationManager::SetLanguageOverride({});
    std::cout << "wrote " << options.out << " (" << size.width << "x" << size.height << ", scene "
              << options.scene << (options.dialog.empty() ? "" : ", dialog " + options.dialog) << ", "
              << options.frames << " frames)\n";
    return shown ? 0 : 1;
}

const CommandRegistrar kScreenshot{
    {"screenshot", "Render a scene headless and write the last frame as PNG",
     [](CLI::App& cmd, const GlobalOptions& global) {
         // Shared with the returned action, because parsing fills the options after this function
         // has returned.
         auto options = std::make_shared<Options>();
         cmd.add_option("--scene", options->scene, "Name of the scene to show (see below)")
             ->required()
             ->check(CommandNames::SceneCheck());
         cmd.add_option("--dialog", options->dialog, "A dialog to open over the scene (see below)")
             ->check(CommandNames::DialogCheck());
         cmd.add_option("--lang", options->lang,
                        "Language of the texts: " + CommandNames::Joined(CommandNames::Languages()))
             ->check(CommandNames::LanguageCheck());
         cmd.add_option("--out", options->out, "PNG file to write")->required();
         cmd.add_option("--size", options->size, "Picture size in pixels, WxH")
             ->capture_default_str()
             ->check(CLI::Validator(
                 [](const std::string& value) {
                     // An empty string tells the parser the value is fine; any other text is the
                     // error it shows.
                     return ParseSize(value) ? std::string()
                                             : "wants WxH with sides " + std::to_string(kMinSide) + ".." +
                                                   std::to_string(kMaxSide) + ", got \"" + value + "\"";
                 },
                 "WxH"));
         cmd.add_option(
                "--frames", options->frames,
                "Frames to run before the picture is taken (1/60 s each), after the scene has come up")
             ->capture_default_str()
             ->check(CLI::Range(1, kMaxFrames));
         cmd.add_option("--seed", options->seed, "Seed of the random numbers, 0 to 2^64-1")
             ->capture_default_str()
             ->check(SeedCheck());
         cmd.add_option("--stage", options->stage,
                        "Stage the game scene shows, from 1 (default: the profile's room)")
             ->check(CLI::Range(1, 1000000));
         // 70 is only the outer limit; Run checks the room against the chosen stage.
         cmd.add_option("--room", options->room, "Room of that stage, from 1 (default 1)")
             ->check(CLI::Range(1, 70));
         cmd.footer(
             "Scenes: " + CommandNames::Joined(CommandNames::Scenes()) +
             "\n(Game is the older name of GameScene.)\nDialogs: " +
             CommandNames::Joined(CommandNames::Dialogs()) +
             "\nWithout --data-dir the picture shows a new player's profile, made for the run and removed "
             "after it.");
         // The global options are held by reference and read when the command runs, as --data-dir
         // may not be parsed yet at this point.
         return [options, &global] { return Run(*options, !global.dataDir.empty()); };
     }}};

} // namespace
} // namespace km
