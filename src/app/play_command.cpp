// `keymaze play`: the game in a window. It starts at the loading screen and goes on to the main
// menu; --scene starts at another of the director's scenes, --stage/--room straight in a room.
// Without a display it says how to run headless instead and exits 1. The player profile of the
// data folder is remembered: the game plays its room, books a won room and goes on to the next,
// and saves on pause, focus loss and quit. The window's close button asks first, as Escape does.
#include "app/command_names.h"
#include "app/command_registry.h"
#include "app/option_checks.h"
#include "app/pixel_size.h"
#include "app/player_session.h"
#include "app/window_memory.h"
#include "board/game_layer.h"
#include "board/game_scene.h"
#include "engine/audio/audio_clips.h"
#include "engine/audio/mixer.h"
#include "engine/core/application.h"
#include "engine/core/paths.h"
#include "engine/core/platform_services.h"
#include "engine/core/random.h"
#include "engine/core/scene_manager.h"
#include "engine/render/camera.h"
#include "engine/render/sprite_atlas.h"
#include "engine/sdl/sdl_audio_device.h"
#include "engine/sdl/sdl_handles.h"
#include "engine/sdl/sdl_platform.h"
#include "engine/storage/data_folder_lock.h"
#include "rules/game_constants.h"
#include "shell/loading.h"
#include "shell/shell_scenes.h"
#include "shell/tq_localization_manager.h"
#include "shell/tq_music.h"
#include "shell/view_director.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <future>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

namespace km {
namespace {

constexpr int kNoDisplayExitCode = 1;
constexpr int kMinSide = 100;
constexpr int kMaxSide = 8192;
constexpr const char* kHeadlessExample = "MainMenu";
constexpr const char* kArtCacheFolder = "cache";
// Set (to anything but "0"), the game names its renderer and prints one line when the first
// board reaches the window; set to "exit", it quits right after that line (for profiling the
// start-up alone).
constexpr const char* kStartupTimingVariable = "KEYMAZE_STARTUP_TIMING";
constexpr const char* kStartupTimingExit = "exit";
// A board's frame draws its tiles and floor: far more items than the loading or menu frames.
constexpr std::size_t kBoardFrameItems = 30;

// Taken while the program's statics are set up, before main.
const std::chrono::steady_clock::time_point kProcessStart = std::chrono::steady_clock::now();

// The start-up timing: "startup: first board drawn after N ms (unix_us=T)" on standard error at
// the first presented frame of a room with its board, once. unix_us lets a
// script that noted when it launched the game count the loader's time as well.
void TimeFirstBoard(SdlPlatform& platform) {
    const char* wanted = std::getenv(kStartupTimingVariable);
    if (wanted == nullptr || std::string(wanted) == "0") {
        return;
    }
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(platform.sdlWindow().renderer(), &info) == 0) {
        std::cerr << "renderer: " << info.name << " (" << platform.sdlWindow().rendererChoiceReason()
                  << ")\n";
    }
    const bool quitAfter = std::string(wanted) == kStartupTimingExit;
    platform.presented = [stamped = false, quitAfter](std::size_t drawnItems) mutable {
        if (stamped || drawnItems < kBoardFrameItems || GameLayer::Instance() == nullptr) {
            return;
        }
        const auto ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - kProcessStart);
        const auto unixUs = std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::system_clock::now().time_since_epoch());
        std::cerr << "startup: first board drawn after " << static_cast<long long>(ms.count() + 0.5)
                  << " ms (unix_us=" << unixUs.count() << ")\n";
        stamped = true;
        if (quitAfter) {
            PlatformServices::Quit();
        }
    };
}

std::optional<PixelSize> ParseSize(const std::string& text) {
    return ParsePixelSize(text, kMinSide, kMaxSide);
}

struct Options {
    std::optional<std::uint64_t> seed;
    bool fullscreen = false;
    // "auto", "accelerated" or "software" (checked by the option).
    std::string renderer = "auto";
    // Window size; none: the size the player left it at, else the largest that fits the display.
    std::optional<std::string> size;
    // Empty: the loading screen, then the main menu.
    std::string scene;
    std::string lang;
    // The room the Game scene plays: stage from 1, room from 1 (default: the profile's).
    std::optional<int> stage;
    std::optional<int> room;
};

int NoWindow(const std::string& why) {
    std::cerr << "keymaze play: " << why << "\n"
              << "To run without a window, render a scene headless instead, for example:\n"
              << "  keymaze screenshot --scene " << kHeadlessExample << " --out menu.png\n";
    return kNoDisplayExitCode;
}

// The profile's room, or the one the command line names: a room of the profile's stage is played
// as the profile's (booked when won); a room of another stage is played without touching it.
int StartRoom(const Options& options) {
    Player& player = *Player::Instance();
    const int stage = options.stage.value_or(player.currentStage);
    if (options.room && *options.room > GameConstants::GetTotalRooms(stage)) {
        std::cerr << "keymaze play: stage " << stage << " has rooms 1-" << GameConstants::GetTotalRooms(stage)
                  << ", not " << *options.room << "\n";
        return 1;
    }
    if (stage != player.currentStage) {
        std::cerr << "keymaze play: the profile is at stage " << player.currentStage << "; room "
                  << options.room.value_or(1) << " of stage " << stage << " is played without booking it\n";
        PlayerSession::SetPlaysProfileRoom(false);
        GameScene::SetRoom(stage, options.room.value_or(1) - 1);
        return 0;
    }
    if (options.room) {
        PlayerSession::EnterRoom(player, *options.room - 1);
    } else {
        PlayerSession::EnterStartingRoom(player);
    }
    player.SavePlayer();
    PlayerSession::SetPlaysProfileRoom(true);
    GameScene::SetRoom(player.currentStage, player.gameLevel);
    return 0;
}

// How the run starts: a scene of its own (the engine demo, the bot's room), or a state of the
// director (with the services up, as the loading screen would have left them).
void StartScene(const Options& options) {
    const std::string scene = CommandNames::Canonical(options.scene);
    const bool intoRoom = options.stage || options.room;
    if (!intoRoom && (scene.empty() || scene == ViewDirector::kLoadingScene)) {
        SceneManager::LoadScene(ViewDirector::kLoadingScene);
        return;
    }
    const std::string state = intoRoom ? ViewDirector::fsmGameScene : ViewDirector::StateForScene(scene);
    if (state.empty()) {
        SceneManager::LoadScene(scene);
        return;
    }
    ViewDirector::Instance()->SkipNextBlackCover();
    ViewDirector::Instance()->ChangeState(state);
}

int Run(const Options& options) {
    if (const std::string why = SdlPlatform::MissingDisplayReason(); !why.empty()) {
        return NoWindow(why);
    }
    // Before the window opens: a second game on the same profile is refused.
    DataFolderLock::HoldForRun(Paths::DataFolder());
    // A given seed replays the same game; without one every run differs.
    Random::InitState(options.seed.value_or(static_cast<std::uint64_t>(std::time(nullptr))));
    TQLocalizationManager::SetLanguageOverride(options.lang);

    // The drawn art is kept in the data folder, so later starts load it instead of drawing it.
    SpriteAtlas::Instance().UseCacheFolder(Paths::DataFolder() / kArtCacheFolder);

    SdlWindowOptions window;
    // The preference store's first use derives its key (milliseconds of hashing): done on a
    // helper while SDL connects to the display, which touches nothing of the store.
    std::future<void> recalled;
    if (options.size) {
        const PixelSize size = *ParseSize(*options.size); // checked by the option's validator
        window.width = size.width;
        window.height = size.height;
    } else {
        recalled = std::async(std::launch::async, [&window] { WindowMemory::Recall(window); });
    }
    std::unique_ptr<SdlSubsystem> video;
    try {
        video = std::make_unique<SdlSubsystem>(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    } catch (const std::exception& e) {
        return NoWindow(e.what());
    }
    if (recalled.valid()) {
        recalled.get();
    }
    window.fullscreen = options.fullscreen;
    window.renderer = options.renderer == "software"      ? RendererWish::SOFTWARE
                      : options.renderer == "accelerated" ? RendererWish::ACCELERATED
                                                          : RendererWish::AUTO;
    std::unique_ptr<SdlPlatform> platform;
    try {
        platform = std::make_unique<SdlPlatform>(window);
    } catch (const std::exception& e) {
        return NoWindow(e.what());
    }
    // Sound is optional: without a device the game plays silently.
    SdlAudioDevice audio(Mixer::Shared());
    AudioClips::Prepare();
    TQMusic::Instance();
    CommandNames::RegisterScenes();
    PlayerSession::InstallHooks();
    // The frame-rate setting paces the window's frames.
    Player::Hooks().targetFrameRateChanged = [window = platform.get()](int fps) {
        window->SetTargetFrameRate(fps);
    };
    PlayerSession::SetPlaysProfileRoom(true);
    const bool intoRoom = options.stage || options.room;
    const std::string state = ViewDirector::StateForScene(CommandNames::Canonical(options.scene));
    if (intoRoom || (!state.empty() && state != ViewDirector::fsmLoadingScene)) {
        Loading::BringUpServices();
    }
    if (intoRoom) {
        if (const int code = StartRoom(options); code != 0) {
            return code;
        }
    }
    TQMusic::PrefetchBgMusicForLevel(TQMusic::musicTitle, GameScene::NextRoom().gameLevel);
    PlatformServices::SetCloseRequestHandler(ViewDirector::HandleCloseRequest);
    StartScene(options);
    TimeFirstBoard(*platform);
    const int code = Application::Run(*platform);
    PlatformServices::SetCloseRequestHandler(nullptr);
    // A size given for one run does not replace the one the player chose.
    if (!options.size) {
        WindowMemory::Remember(platform->sdlWindow().geometry());
    }
    Player::Hooks().targetFrameRateChanged = nullptr;
    SceneManager::Reset();
    return code;
}

const CommandRegistrar kPlay{
    {"play", "Play the game in a window (the default command)", [](CLI::App& cmd, const GlobalOptions&) {
         auto options = std::make_shared<Options>();
         cmd.add_option("--seed", options->seed,
                        "Seed of the random numbers, 0 to 2^64-1 (the same seed replays the same game)")
             ->check(SeedCheck());
         cmd.add_flag("--fullscreen", options->fullscreen, "Start in fullscreen (F11 or Alt+Enter toggles)");
         cmd.add_option("--renderer", options->renderer,
                        "auto (the display decides: software where GL could only run on the CPU), "
                        "accelerated or software; SDL_RENDER_DRIVER, when set, wins")
             ->check(CLI::IsMember({"auto", "accelerated", "software"}));
         cmd.add_option("--size", options->size,
                        "Window size in pixels, WxH (default: as the last game left it, else the "
                        "largest 9:16 window that fits the display)")
             ->check(CLI::Validator(
                 [](const std::string& value) {
                     return ParseSize(value) ? std::string()
                                             : "wants WxH with sides " + std::to_string(kMinSide) + ".." +
                                                   std::to_string(kMaxSide) + ", got \"" + value + "\"";
                 },
                 "WxH"));
         cmd.add_option("--scene", options->scene,
                        "Scene to start with instead of the loading screen (see below)")
             ->check(CommandNames::SceneCheck());
         cmd.add_option("--lang", options->lang,
                        "Language for this run: " + CommandNames::Joined(CommandNames::Languages()) +
                            " (default: the profile's, on the first launch the system's)")
             ->check(CommandNames::LanguageCheck());
         cmd.add_option("--stage", options->stage,
                        "Start in a room of this stage, from 1 (default: the profile's; another "
                        "stage is played without booking it)")
             ->check(CLI::Range(1, 1000000));
         cmd.add_option("--room", options->room,
                        "Start in this room of the stage, from 1 (default: the profile's)")
             ->check(CLI::Range(1, 70));
         cmd.footer(
             "Scenes: " + CommandNames::Joined(CommandNames::Scenes()) +
             "\n(Game is the older name of GameScene; Demo shows the engine demo; GameAutoPlay the bot's "
             "room).\nKeys: Tab/Shift+Tab and the arrows move the focus, Enter presses, Escape goes "
             "back or asks to quit,\nF11 or Alt+Enter toggles fullscreen.\n"
             "The profile lives in the data folder (--data-dir, else $XDG_DATA_HOME/keymaze): "
             "preferences.json\nand qm7save.dat. A won room is booked (best score and stars) "
             "and the game goes on to the\nnext room of the maze's main path; the profile is "
             "saved on pause, focus loss and quit.");
         return [options] { return Run(*options); };
     }}};

} // namespace
} // namespace km
