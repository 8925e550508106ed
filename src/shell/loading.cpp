/*
 * Shows a progress bar while the main menu loads behind it, and starts the process-wide services
 * before that menu may appear. The scene builder creates the bar, the hidden note and the
 * component; Start then enters the director's loading state, which leads back into LoadNextScene
 * and its coroutine. The list of started names and the two hooks belong to the process, not to a
 * component, so they outlast the scene. The hooks have to be set before the first BringUpServices,
 * because later runs skip them.
 */
#include "shell/loading.h"

#include "board/breaking_wall.h"
#include "board/game_params.h"
#include "engine/core/async_operation.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "foundation/tq_storage.h"
#include "progress/achievement_manager.h"
#include "progress/player.h"
#include "shell/shell_ui.h"
#include "shell/tq_dialog_manager.h"
#include "shell/tq_localization_manager.h"
#include "shell/tq_music.h"
#include "shell/view_director.h"

#include <algorithm>
#include <functional>
#include <memory>

namespace km {

namespace {

constexpr Vector2 kBarSize{520.0f, 28.0f};
constexpr float kBarTop = 980.0f;
constexpr float kTitleTop = 420.0f;
constexpr float kTitleTileSize = 76.0f;
constexpr float kNoteTop = 1040.0f;
constexpr Vector2 kNoteSize{600.0f, 120.0f};

// A function-local static is built on first use, so the list and the hooks below work even when
// called during another file's static initialisation.
std::vector<std::string>& Started() {
    static std::vector<std::string> started;
    return started;
}

std::function<void()>& ServicesReady() {
    static std::function<void()> ready;
    return ready;
}

std::function<std::vector<std::string>()>& MoreServices() {
    static std::function<std::vector<std::string>()> more;
    return more;
}

// Only records the name; the caller has already created the service. A repeated name is neither
// added nor logged again.
void Obtain(const char* name) {
    auto& started = Started();
    if (std::find(started.begin(), started.end(), name) == started.end()) {
        started.emplace_back(name);
        TQDebug::Log(std::string("Loading: ") + name + " is up");
    }
}

// The texts of the layers below come from the language tables too.
void InstallLocalizers() {
    // The lookup happens at each call, so texts follow a language table that is loaded after the
    // localizer was installed.
    auto localize = [](std::string_view key) { return TQLocalizationManager::Text(key); };
    BreakingWall::SetLocalizer(localize);
    AchievementManager::SetLocalizer(localize);
    BreakingWall::SetRoomLabel([](int stage, int gameLevel) {
        // A label asked for before there is a profile comes back empty.
        const Player* player = Player::ExistingInstance();
        return player ? player->RoomLabelIfCurrent(stage, gameLevel) : std::string();
    });
}

void BuildLoadingScene(Scene&) {
    Canvas* canvas = ShellUi::CreateCanvas("LoadingUI");
    GameObject* root = canvas->gameObject();
    ShellUi::Backdrop(root);
    ShellUi::TitleArt(root, kTitleTop, kTitleTileSize);

    Slider* bar = Slider::Create(root, Loading::kProgressBarName, 0.0f, 1.0f, 0.0f);
    bar->interactable = false;
    bar->navigable = false;
    // A progress bar, not a control: no knob.
    if (Transform* knob = bar->transform()->Find("Handle")) {
        knob->gameObject()->SetActive(false);
    }
    RectTransform::Of(bar->gameObject())->Place({0.5f, 0.0f}, {0.0f, kBarTop}, kBarSize);

    Text* note =
        ShellUi::Label(root, "FirstTimeLoadingText", "LDFirstLaunch", ShellUi::kFontBody, ShellUi::kTextDim);
    RectTransform::Of(note->gameObject())->Place({0.5f, 0.0f}, {0.0f, kNoteTop}, kNoteSize);
    // Stays hidden until Start finds no stored app version.
    note->gameObject()->SetActive(false);

    GameObject* object = GameObject::Create(ViewDirector::kLoadingScene);
    auto* loading = object->AddComponent<Loading>();
    loading->firstTimeLoadingText = note;
}

} // namespace

const std::vector<std::string>& Loading::StartedServices() {
    return Started();
}

void Loading::SetMoreServicesHook(std::function<std::vector<std::string>()> more) {
    MoreServices() = std::move(more);
}

void Loading::SetServicesReadyHook(std::function<void()> ready) {
    ServicesReady() = std::move(ready);
}

void Loading::ResetStartedServicesForTests() {
    Started().clear();
}

void Loading::Awake() {
    // The debug log stays as the debug switches set it at start-up.
    Time::SetTimeScale(1.0f);
}

void Loading::Start() {
    // BringUpServices installs them again because it can also run without this scene; a second
    // install just sets the same functions.
    InstallLocalizers();
    // The title tune is made while the bar runs, so the menu starts with it.
    if (TQMusic::ExistingInstance()) {
        TQMusic::PrefetchBgMusicForLevel(TQMusic::musicTheme, 0);
    }
    // No advertising service yet: nothing to initialise before the first frame.
    if (TQStorage::GetString(Player::kAppVersion).empty()) {
        if (Text* note = firstTimeLoadingText.Get()) {
            note->gameObject()->SetActive(true);
        }
    }
    ViewDirector::Instance()->ChangeState(ViewDirector::fsmLoadingScene);
}

void Loading::LoadNextScene() {
    if (started) {
        return;
    }
    // Set before the coroutine starts, so entering the state again cannot start a second load.
    started = true;
    StartCoroutine(LoadNextSceneInProgress());
}

Routine Loading::LoadNextSceneInProgress() {
    GameObject* barObject = SceneManager::FindObject(kProgressBarName);
    Slider* bar = barObject ? barObject->GetComponent<Slider>() : nullptr;
    toProgress = 0.0f;
    displayProgress = 0.0f;
    progressSpeed = kProgressSpeed;
    std::shared_ptr<AsyncOperation> load = SceneManager::LoadSceneAsync(ViewDirector::kMainMenuScene);
    if (!load) {
        co_return;
    }
    // Holds the finished load at 0.9, so the menu cannot come up before its services.
    load->allowSceneActivation = false;
    auto advance = [this, bar] {
        // The clamp makes the last step land exactly on the target, which ends the loops below:
        // from 0.04 towards 0.05 the bar goes to 0.05, not 0.06.
        displayProgress = std::min(toProgress, displayProgress + progressSpeed);
        if (bar) {
            bar->SetValueWithoutNotify(displayProgress);
        }
    };
    // The engine reports its hold at 0.9 within float rounding.
    constexpr float kRounding = 1e-4f;
    // The bar may still be short of 0.9 when this loop ends, and the last loop covers the rest. If
    // the load is ready at once, the bar runs from 0 to 1 there in about 50 frames.
    while (load->progress() < kBackgroundLoadReady - kRounding) {
        toProgress = load->progress();
        while (displayProgress < toProgress) {
            advance();
            co_await NextFrame();
        }
        // Needed when the bar has already caught up: without this wait the loop would spin inside
        // one frame and the load could not advance.
        co_await NextFrame();
    }
    // Runs without a wait in between, so the bar stands still until all of it is done.
    BringUpServices();
    toProgress = 1.0f;
    while (displayProgress < toProgress) {
        advance();
        co_await NextFrame();
    }
    load->allowSceneActivation = true;
    ViewDirector::Instance()->ChangeState(ViewDirector::fsmMainMenu);
}

// The recorded name "Player" marks a first run. Later runs skip the hooks, volumes and save file,
// but still repeat the localizers, the language check and the achievement texts.
void Loading::BringUpServices() {
    InstallLocalizers();
    // Has to be read before Obtain adds "Player", or no run would count as the first.
    const bool firstTime = std::find(Started().begin(), Started().end(), "Player") == Started().end();
    Player* player = Player::Instance();
    Obtain("Player");
    GameParams::Instance();
    Obtain("GameParams");
    // The server parameters come from the layer beside the shell; the social sign-in managers
    // have no code yet, so there is no start-up restore to ask for either.
    if (firstTime && MoreServices()) {
        for (const std::string& name : MoreServices()()) {
            Obtain(name.c_str());
        }
    }
    if (firstTime) {
        // Looks the dialog manager up when called, so it may be created later than this hook.
        Player::Hooks().closeAllDialogs = [] {
            if (TQDialogManager* dialogs = TQDialogManager::ExistingInstance()) {
                dialogs->PopAllDialogs();
            }
        };
        const PlayerHooks& hooks = Player::Hooks();
        // Hands the profile's stored volumes to the listeners once; either hook may be unset.
        if (hooks.musicVolumeChanged) {
            hooks.musicVolumeChanged(player->musicVolume());
        }
        if (hooks.sfxVolumeChanged) {
            hooks.sfxVolumeChanged(player->sfxVolume());
        }
        CheckAppUpdate();
        Obtain("SaveFile");
        if (ServicesReady()) {
            ServicesReady()();
        }
    }
    // The first launch has just chosen the language from the device's: read its table.
    TQLocalizationManager* texts = TQLocalizationManager::Instance();
    // A language override wins over the profile's preference. The table is read again only if its
    // language differs from the wanted one, and the check follows the save file step so that it
    // sees the profile as that step left it.
    if (texts->languageCode() != Player::ValidLanguageCode(TQLocalizationManager::LanguageOverride().empty()
                                                               ? player->preferredLanguage
                                                               : TQLocalizationManager::LanguageOverride())) {
        texts->LoadLocalizedText();
    }
    // Comes after the table is settled, so the achievement texts are read in the final language.
    AchievementManager::Instance().ReadLocalizedString();
}

void Loading::CheckAppUpdate() {
    Player::Instance()->WriteOrRestoreSaveFile();
}

void Loading::Register() {
    SceneManager::RegisterScene(ViewDirector::kLoadingScene, BuildLoadingScene);
}

} // namespace km
