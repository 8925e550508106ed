/*
 * Builds the main menu in code and keeps its numbers current. BuildMainMenu is registered as the
 * scene's builder: it creates the canvas, then a MainScene component on an object of its own, and
 * stores the labels it makes in that component's references. Start sets up the music and the
 * badges once, while Update rewrites the totals from Player every frame, so a changed score needs
 * no notification. The buttons call the component's handlers, which hand over to ViewDirector or
 * ShellScenes. The busy callback is kept outside the component, so it is still there when the menu
 * is built again.
 */
#include "shell/main_scene.h"

#include "board/game_constants.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/platform_services.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "progress/player.h"
#include "shell/shell_scenes.h"
#include "shell/shell_ui.h"
#include "shell/tq_localization_manager.h"
#include "shell/tq_localized_text.h"
#include "shell/tq_music.h"
#include "shell/view_director.h"

namespace km {

namespace {

constexpr float kTitleTop = 110.0f;
constexpr float kTitleTileSize = 80.0f;
constexpr float kTaglineTop = 204.0f;
constexpr Vector2 kTaglineSize{660.0f, 60.0f};
constexpr float kTotalsTop = 276.0f;
constexpr Vector2 kTotalSize{200.0f, 116.0f};
constexpr float kTotalGap = 16.0f;
constexpr float kButtonsTop = 430.0f;
constexpr float kMenuButtonHeight = 88.0f;
constexpr float kVersionBottomGap = 44.0f;
constexpr Vector2 kVersionSize{600.0f, 32.0f};
constexpr Vector2 kBadgeSize{120.0f, 40.0f};
constexpr Vector2 kWorkbenchButtonSize{220.0f, 52.0f};
#ifdef NDEBUG
constexpr bool kDebugBuild = false;
#else
constexpr bool kDebugBuild = true;
#endif

// One of the three totals: a panel with its caption and number on two lines.
Text* TotalBox(GameObject* parent, const char* name, int index) {
    Image* box = Image::Create(parent, name, ShellUi::kSurface);
    box->cornerRadius = ShellUi::kCornerRadius;
    box->raycastTarget = false;
    // Index 1 is the middle box: with a width of 200 and a gap of 16, indices 0, 1 and 2 give x =
    // -216, 0 and 216, a row centred on the screen.
    const float x = (static_cast<float>(index) - 1.0f) * (kTotalSize.x + kTotalGap);
    RectTransform::Of(box->gameObject())->Place({0.5f, 0.0f}, {x, kTotalsTop}, kTotalSize);
    // Created empty: Update writes the caption and number once the scene runs.
    Text* label =
        ShellUi::PlainLabel(box->gameObject(), "Value", {}, ShellUi::kFontBody, ShellUi::kText, true);
    RectTransform::Of(label->gameObject())->Stretch(8.0f);
    return label;
}

// Caption and number share one rich-text string, so a single Text draws both lines and they stay
// centred together. The tags set a size for each part and override the label's own font size.
std::string TwoLines(const char* key, std::int64_t value) {
    return "<size=24><color=#BEC6E4>" + TQLocalizationManager::Text(key) + "</color></size>\n<size=40>" +
           TQLocalizationManager::Number(value) + "</size>";
}

void BuildMainMenu(Scene&) {
    Canvas* canvas = ShellUi::CreateCanvas("MainMenuUI");
    GameObject* root = canvas->gameObject();
    ShellUi::Backdrop(root);
    ShellUi::TitleArt(root, kTitleTop, kTitleTileSize);
    Text* tagline = ShellUi::Label(root, "Tagline", "MMTagline", ShellUi::kFontBody, ShellUi::kTextDim);
    RectTransform::Of(tagline->gameObject())->Place({0.5f, 0.0f}, {0.0f, kTaglineTop}, kTaglineSize);
    ShellUi::FitText(tagline, kTaglineSize);

    GameObject* object = GameObject::Create("MainScene");
    auto* menu = object->AddComponent<MainScene>();
    // The references are filled after the component has been added, so Awake must not count on
    // them. Start and Update test each one before use.
    menu->totalScore = TotalBox(root, "TotalScore", 0);
    menu->totalStar = TotalBox(root, "TotalStar", 1);
    menu->stageLabel = TotalBox(root, "Stage", 2);

    using ShellUi::ButtonStyle;
    // The order matters: the first entry takes the focus at the start and receives the stage and
    // room numbers below. The lambdas hold a raw pointer to the menu component, so the buttons
    // must not outlive it.
    std::vector<Button*> buttons{
        ShellUi::MenuButton(root, "BtnContinue", "MMBtnContinue", ButtonStyle::PRIMARY,
                            [menu] { menu->BtnContinueClicked(); }),
        ShellUi::MenuButton(root, "BtnPlay", "MMBtnPlay", ButtonStyle::SECONDARY,
                            [menu] { menu->BtnPlayClicked(); }),
        ShellUi::MenuButton(root, "BtnHelp", "MMBtnHelp", ButtonStyle::SECONDARY,
                            [menu] { menu->BtnHelpClicked(); }),
        ShellUi::MenuButton(root, "BtnSetting", "MMBtnSettings", ButtonStyle::SECONDARY,
                            [menu] { menu->BtnSettingClicked(); }),
        ShellUi::MenuButton(root, "BtnAchievement", "MMBtnAchievements", ButtonStyle::SECONDARY,
                            [menu] { menu->BtnAchievementClicked(); }),
        ShellUi::MenuButton(root, "BtnShowRoom", "MMBtnShowRoom", ButtonStyle::SECONDARY,
                            [menu] { menu->BtnShowRoomClicked(); }),
        ShellUi::MenuButton(root, "BtnLeaderBoard", "MMBtnLeaderBoard", ButtonStyle::SECONDARY,
                            [menu] { menu->BtnLeaderBoardClicked(); }),
    };
    for (Button* button : buttons) {
        RectTransform::Of(button->gameObject())->sizeDelta.y = kMenuButtonHeight;
    }
    ShellUi::Column(buttons, kButtonsTop);
    root->AddComponent<FocusOnStart>()->target = buttons.front();
    // The room in progress, on the first button.
    if (Text* label = buttons.front()->label()) {
        const Player* player = Player::Instance();
        // A room number given as text is shown as it stands. Without one the label counts from
        // gameLevel, which starts at zero: gameLevel 4 is shown as "5".
        const std::string room = player->gameLevelRoomNum.empty() ? std::to_string(player->gameLevel + 1)
                                                                  : player->gameLevelRoomNum;
        if (auto* localized = label->GetComponent<TQLocalizedText>()) {
            // The stage comes first and the room second, and the translated text has to expect
            // them in that order. They are set once here, so the button doesn't follow a change in
            // Player while the menu is open.
            localized->arguments = {std::to_string(player->currentStage), room};
            localized->Apply();
        }
    }

    Text* version = ShellUi::PlainLabel(
        root, "Version", TQLocalizationManager::Format("MMVersion", {PlatformServices::Version()}),
        ShellUi::kFontSmall, ShellUi::kTextDim);
    RectTransform* vt = RectTransform::Of(version->gameObject());
    vt->Place({0.5f, 1.0f}, {0.0f, -kVersionBottomGap}, kVersionSize);

    // Both badges are built in every run, and Start decides which of them is visible.
    Text* debugText =
        ShellUi::Label(root, "DebugText", "MMDebugBuild", ShellUi::kFontSmall, ShellUi::kAccent);
    RectTransform::Of(debugText->gameObject())->Place({0.0f, 0.0f}, {16.0f, 16.0f}, kBadgeSize);
    menu->debugTextObj = debugText->gameObject();
    Text* vip = ShellUi::Label(root, "VipLogo", "MMVip", ShellUi::kFontSmall, ShellUi::kAccent, true);
    RectTransform::Of(vip->gameObject())->Place({1.0f, 0.0f}, {-16.0f, 16.0f}, kBadgeSize);
    menu->vipLogo = vip->gameObject();
    // The level designer's workbench: a debug build's or a --debug run's tool, not the player's.
    if (kDebugBuild || GameConstants::DEBUG || TQDebug::IsEnabled()) {
        Button* bench =
            ShellUi::MenuButton(root, "BtnLevelGenerator", "GNTitle", ShellUi::ButtonStyle::SECONDARY, [] {
                ViewDirector::Instance()->ChangeState(ViewDirector::fsmLevelGeneratorScene);
            });
        // The offset of 152 is the debug badge's margin of 16, its width of 120 and another 16
        // between the two.
        RectTransform::Of(bench->gameObject())->Place({0.0f, 0.0f}, {152.0f, 10.0f}, kWorkbenchButtonSize);
        bench->label()->fontSize = ShellUi::kFontSmall;
        // The font size is set first, then the text is fitted into the button less 16 across and 8
        // down, which is 204 by 44.
        ShellUi::FitText(bench->label(), kWorkbenchButtonSize - Vector2{16.0f, 8.0f});
    }
}

// Holds the one callback that SetCloudBusy writes and Update reads. As a static inside the
// function it is created on first use, so it can be installed before any menu exists.
std::function<bool()>& CloudBusy() {
    static std::function<bool()> busy;
    return busy;
}

ViewDirector* Director() {
    return ViewDirector::Instance();
}

// The title tune fades out over two seconds when a button leaves the menu.
constexpr float kMusicFadeSeconds = 2.0f;

// Does nothing when there is no music player, so the handlers can call it without a check of their
// own.
void StopTitleMusic() {
    if (TQMusic* music = TQMusic::ExistingInstance()) {
        music->StopMusic(kMusicFadeSeconds);
    }
}

} // namespace

// The scene before may have left game time slowed or stopped, so the menu puts it back to normal
// speed.
void MainScene::Awake() {
    Time::SetTimeScale(1.0f);
}

void MainScene::Start() {
    // Only where sound is wanted: headless runs have no player.
    if (TQMusic* music = TQMusic::ExistingInstance()) {
        music->PlayMusic(TQMusic::musicTheme, true);
    }
    Player* player = Player::Instance();
    if (GameObject* debug = debugTextObj.Get()) {
        // This looks at the DEBUG constant alone, while the workbench button has two further
        // conditions. A debug build with DEBUG off therefore shows the button without the badge.
        debug->SetActive(GameConstants::DEBUG);
    }
    if (GameObject* vip = vipLogo.Get()) {
        vip->SetActive(player->isVIPPlayer);
    }
    // A lapsed social login is reminded first; until then the notes wait.
    if (!player->fbPlayerId.empty() && !player->FBShowedSessionExpiredReminder) {
        return;
    }
    // The release notes count as seen. The privacy terms are accepted only in the privacy
    // dialog, which asks before the cloud uploads are allowed.
    player->isReleaseNoteShown = true;
}

// Replaces any callback set before, and an empty function turns the busy state off. Update calls
// it every frame, so it should be quick, and whatever it captures must live as long as it stays
// installed.
void MainScene::SetCloudBusy(std::function<bool()> busy) {
    CloudBusy() = std::move(busy);
}

void MainScene::Update() {
    const Player* player = Player::ExistingInstance();
    if (!player) {
        return;
    }
    // The first test asks whether a callback is installed, the second calls it. Calling an empty
    // std::function would throw.
    const bool refreshing = CloudBusy() && CloudBusy()();
    if (Text* label = totalScore.Get()) {
        label->text = refreshing ? TQLocalizationManager::Text("LBTxtRefreshing")
                                 : TwoLines("MMTotalScore", player->totalScore);
    }
    if (Text* label = totalStar.Get()) {
        label->text = refreshing ? TQLocalizationManager::Text("LBTxtRefreshing")
                                 : TwoLines("MMTotalStar", player->totalStar);
    }
    // The stage keeps its number while the cloud is busy; the refreshing text replaces just the
    // score and the stars.
    if (Text* label = stageLabel.Get()) {
        label->text = TwoLines("MMStage", player->currentStage);
    }
}

void MainScene::BtnPlayClicked() {
    StopTitleMusic();
    Director()->ChangeState(ViewDirector::fsmLevelScene);
}

void MainScene::BtnHelpClicked() {
    StopTitleMusic();
    Director()->ChangeState(ViewDirector::fsmHelpScene);
}

// The settings keep the title tune playing.
void MainScene::BtnSettingClicked() {
    Director()->ChangeState(ViewDirector::fsmSettingsScene);
}

void MainScene::BtnAchievementClicked() {
    StopTitleMusic();
    Director()->ChangeState(ViewDirector::fsmAchievementScene);
}

void MainScene::BtnLeaderBoardClicked() {
    StopTitleMusic();
    Director()->ChangeState(ViewDirector::fsmLeaderBoardScene);
}

void MainScene::BtnShowRoomClicked() {
    StopTitleMusic();
    // The flag is static state shared with the stage completed scene. It is set before the change
    // of state, so that it is already in place when that scene comes up.
    ShellScreenFlags::onlyShowRoom = true;
    Director()->ChangeState(ViewDirector::fsmStageCompletedScene);
}

void MainScene::BtnContinueClicked() {
    StopTitleMusic();
    ShellScenes::PlayRoomInProgress();
}

void MainScene::Register() {
    SceneManager::RegisterScene(ViewDirector::kMainMenuScene, BuildMainMenu);
}

} // namespace km
