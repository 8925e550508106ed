/*
 * Makes the shell's scenes known to SceneManager and builds some of them here: plain info screens
 * described by a table, the short loading scene and the game scene. RegisterAll hands over a
 * builder for each scene name; a builder runs later and creates the canvas, widgets and
 * components. From then on, control moves through ViewDirector state changes, started by Back, by
 * the loading delay or by requests from the player object. PlayRoomInProgress picks between the
 * continue dialog and going straight to the game.
 */
#include "shell/shell_scenes.h"

#include "board/game_layer.h"
#include "board/game_scene.h"
#include "engine/core/game_object.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "progress/achievement_manager.h"
#include "progress/achievement_type.h"
#include "progress/player.h"
#include "shell/achievement_scene.h"
#include "shell/game_gui.h"
#include "shell/help_scene.h"
#include "shell/leader_board_scene.h"
#include "shell/level_scene.h"
#include "shell/loading.h"
#include "shell/main_scene.h"
#include "shell/ranking_scene.h"
#include "shell/settings_dialog.h"
#include "shell/shell_dialogs.h"
#include "shell/shell_ui.h"
#include "shell/stage_completed_scene.h"
#include "shell/tq_cut_scene.h"
#include "shell/tq_dialog_manager.h"
#include "shell/tq_localization_manager.h"
#include "shell/tq_localized_text.h"
#include "shell/view_director.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace km {

namespace {

// The tops and heights are matched so the blocks stack: 150 + 80 = 230 leaves 40 before the line
// at 270, and 270 + 260 = 530 leaves 30 before the extras at 560. Changing one means checking
// those below it.
constexpr float kHeadingTop = 150.0f;
constexpr Vector2 kHeadingSize{640.0f, 80.0f};
constexpr float kLineTop = 270.0f;
constexpr Vector2 kLineSize{600.0f, 260.0f};
constexpr float kExtraTop = 560.0f;
constexpr float kBackBottom = 140.0f;

struct ExtraButton {
    // Used twice: as the button's label key and, after "Btn", as its object name, so keys should
    // differ within one screen.
    const char* key;
    std::function<void()> onClick;
    std::vector<std::string> arguments;
};

struct InfoScreen {
    const char* scene;
    const char* titleKey;
    const char* lineKey;
    // Where Back (and Escape) lead.
    std::function<std::string()> backState;
    // Both functions run on every build of the screen, so their values are as fresh as its
    // opening. Either may be empty, which leaves out the extra buttons or the line's arguments.
    std::function<std::vector<ExtraButton>()> extras;
    std::function<std::vector<std::string>()> lineArguments;
};

ViewDirector* Director() {
    return ViewDirector::Instance();
}

// A screen whose content comes later: its title, what it will hold, its buttons and Back.
void BuildInfoScreen(const InfoScreen& screen) {
    Canvas* canvas = ShellUi::CreateCanvas(std::string(screen.scene) + "UI");
    GameObject* root = canvas->gameObject();
    ShellUi::Backdrop(root);
    Text* heading =
        ShellUi::Label(root, "Title", screen.titleKey, ShellUi::kFontTitle, ShellUi::kAccent, true);
    RectTransform::Of(heading->gameObject())->Place({0.5f, 0.0f}, {0.0f, kHeadingTop}, kHeadingSize);
    ShellUi::FitText(heading, kHeadingSize);
    Text* line = ShellUi::Label(root, "Line", screen.lineKey, ShellUi::kFontBody, ShellUi::kTextDim);
    if (screen.lineArguments) {
        auto* localized = line->GetComponent<TQLocalizedText>();
        localized->arguments = screen.lineArguments();
        // The label was made before its arguments were set, so the text has to be applied again,
        // and before FitText measures it.
        localized->Apply();
    }
    RectTransform::Of(line->gameObject())->Place({0.5f, 0.0f}, {0.0f, kLineTop}, kLineSize);
    ShellUi::FitText(line, kLineSize);

    std::vector<Button*> column;
    if (screen.extras) {
        for (const ExtraButton& extra : screen.extras()) {
            Button* button = ShellUi::MenuButton(root, std::string("Btn") + extra.key, extra.key,
                                                 ShellUi::ButtonStyle::PRIMARY, extra.onClick);
            if (!extra.arguments.empty()) {
                auto* localized = button->label()->GetComponent<TQLocalizedText>();
                localized->arguments = extra.arguments;
                localized->Apply();
            }
            column.push_back(button);
        }
    }
    ShellUi::Column(column, kExtraTop);

    // Copied because the handlers outlive this call, while screen is only a reference. The target
    // state is worked out when Back is used, not when the screen is built.
    auto backState = screen.backState;
    auto back = [backState] { Director()->ChangeState(backState()); };
    Button* backButton =
        ShellUi::MenuButton(root, "BtnBack", "CMBtnBack", ShellUi::ButtonStyle::SECONDARY, back);
    RectTransform* rt = RectTransform::Of(backButton->gameObject());
    rt->Place({0.5f, 1.0f}, {0.0f, -kBackBottom}, ShellUi::kButtonSize);
    // With a centred pivot, kBackBottom measures to the button's middle, not to its edge.
    rt->pivot = {0.5f, 0.5f};
    root->AddComponent<BackKeyTarget>()->onBack = back;
    // Focus starts on the first extra button, or on Back when there are none.
    root->AddComponent<FocusOnStart>()->target = column.empty() ? backButton : column.front();
}

std::string ToMainMenu() {
    return ViewDirector::fsmMainMenu;
}

// The two empty braces become empty functions: no extra buttons and a line without arguments.
std::vector<InfoScreen> Screens() {
    return {
        {ViewDirector::kLevelGeneratorScene, "GNTitle", "GNComingSoon", ToMainMenu, {}, {}},
    };
}

void BuildGameLoading(Scene&) {
    Canvas* canvas = ShellUi::CreateCanvas("GameLoadingUI");
    ShellUi::Backdrop(canvas->gameObject());
    GameObject::Create(ViewDirector::kGameLoadingScene)->AddComponent<GameLoading>();
}

} // namespace

void GameLoading::Awake() {
    // The time scale is global, so one left over from the previous scene is reset here, before
    // Start sets the delay.
    Time::SetTimeScale(1.0f);
}

void GameLoading::Start() {
    Invoke("LoadGameScene", kDelaySeconds, [this] { LoadGameScene(); });
}

void GameLoading::LoadGameScene() {
    ViewDirector::Instance()->ChangeState(ViewDirector::fsmGameScene);
}

// The layer comes first because the GUI is built on it and the requests are stored in its player.
// Through these callbacks the player asks for a new game or the room-complete dialog without
// naming a ViewDirector state.
void ShellScenes::BuildGameScene(Scene& scene) {
    GameLayer* layer = GameScene::Build(scene, true);
    GameGUI::Build(*layer);
    layer->player.requestNewGame = [] { ViewDirector::Instance()->ChangeState(ViewDirector::fsmNewGame); };
    layer->player.requestLevelCompleteDialog = [] {
        ViewDirector::Instance()->ChangeState(ViewDirector::fsmLevelCompleteDialog);
    };
}

// A non-empty levelBoardString means a room is under way: the dialog is pushed and the state stays
// as it is, leaving the choice to the player. Otherwise the game scene is entered at once.
void ShellScenes::PlayRoomInProgress() {
    const Player* player = Player::Instance();
    if (!player->levelBoardString.empty()) {
        TQDialogManager::Instance()->PushDialog("ContinueDialog");
        return;
    }
    ViewDirector::Instance()->ChangeState(ViewDirector::fsmGameScene);
}

// Has to run before any of these scenes is requested by name.
void ShellScenes::RegisterAll() {
    Loading::Register();
    MainScene::Register();
    TQCutScene::Register();
    ShellDialogs::Register();
    GameGUI::Register();
    LevelScene::Register();
    StageCompletedScene::Register();
    SettingsDialog::Register();
    AchievementScene::Register();
    HelpScene::Register();
    LeaderBoardScene::Register();
    RankingScene::Register();
    for (const InfoScreen& screen : Screens()) {
        // Captures the entry by value, since the vector from Screens() is gone once the loop ends
        // and the builder runs later.
        SceneManager::RegisterScene(screen.scene, [screen](Scene&) { BuildInfoScreen(screen); });
    }
    SceneManager::RegisterScene(ViewDirector::kGameLoadingScene, BuildGameLoading);
    SceneManager::RegisterScene(ViewDirector::kGameScene, BuildGameScene);
}

} // namespace km
