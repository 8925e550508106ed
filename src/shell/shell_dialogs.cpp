#include "shell/shell_dialogs.h"

#include "engine/core/game_object.h"
#include "engine/core/platform_services.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "foundation/tq_event_manager.h"
#include "progress/achievement_manager.h"
#include "progress/maze_route.h"
#include "progress/player.h"
#include "shell/level_scene.h"
#include "shell/shell_ui.h"
#include "shell/tq_dialog_background.h"
#include "shell/tq_dialog_manager.h"
#include "shell/tq_localization_manager.h"
#include "shell/tq_localized_text.h"
#include "shell/view_director.h"

namespace km {

namespace {

constexpr int kMaxStars = 3;

std::string T(const char* key) {
    return TQLocalizationManager::Text(key);
}

// A dialog scene: a canvas on a root object that carries the dialog component.
template <class D> void RegisterDialog(const char* name) {
    SceneManager::RegisterScene(name, [name](Scene&) {
        Canvas* canvas = ShellUi::CreateCanvas(name, ShellUi::kDialogOrder);
        canvas->gameObject()->AddComponent<D>();
    });
}

void BuildBackground(Scene&) {
    Canvas* canvas = ShellUi::CreateCanvas(TQDialogManager::strDialogBgName, ShellUi::kDialogBackgroundOrder);
    Image* dim = Image::Create(canvas->gameObject(), "BackgroundImage", ShellUi::kDim);
    RectTransform::Of(dim->gameObject())->Stretch();
    auto* background = canvas->gameObject()->AddComponent<TQDialogBackground>();
    background->BackgroundImage = dim;
}

std::string Stars(int stars) {
    std::string text;
    for (int i = 0; i < kMaxStars; ++i) {
        text += i < stars ? "\u2605" : "\u2606";
    }
    return text;
}

} // namespace

const char* const ShellDialogs::kDialogNames[5] = {"ExitDialog", "MessageDialog", "ContinueDialog",
                                                   "SettingsLanguageDialog",
                                                   ViewDirector::kLevelCompleteDialogScene};

// ---- exit ----

void ExitDialog::Awake() {
    Time::SetTimeScale(1.0f);
    BuildCard(T("DLExitTitle"), T("DLExitBody"),
              {{"DLExitNo", [this] { BtnNoClicked(); }}, {"DLExitYes", [this] { BtnYesClicked(); }}});
}

void ExitDialog::Start() {
    showing = true;
    TQEventManager::StartListening(TQEventManager::eventPopOneDialog,
                                   TQEventManager::Listener::Of(this, &ExitDialog::ResetShowingFlag));
}

void ExitDialog::BtnYesClicked() {
    showing = false;
    PopDialog();
    PlatformServices::Quit();
}

void ExitDialog::BtnNoClicked() {
    showing = false;
    PopDialog();
}

void ExitDialog::ResetShowingFlag() {
    showing = false;
    TQEventManager::StopListening(TQEventManager::eventPopOneDialog,
                                  TQEventManager::Listener::Of(this, &ExitDialog::ResetShowingFlag));
}

void ExitDialog::OnDestroy() {
    showing = false;
    TQEventManager::StopListening(TQEventManager::Listener::Of(this, &ExitDialog::ResetShowingFlag));
    TQDialog::OnDestroy();
}

// ---- message ----

void MessageDialog::ShowDialogWithMessage(const std::string& aTitle, const std::string& aMsg,
                                          bool showOKBtn) {
    msgDialogTitle = aTitle;
    msgDialogMessage = aMsg;
    showOkButton = showOKBtn;
    TQDialogManager::Instance()->PushDialog("MessageDialog");
}

void MessageDialog::Awake() {
    std::vector<CardButton> buttons;
    if (showOkButton) {
        buttons.push_back({"DLBtnOk", [this] { PopDialog(); }});
    }
    BuildCard(msgDialogTitle, msgDialogMessage, buttons);
    ClickBackgroundClose = showOkButton;
}

// ---- continue ----

void ContinueDialog::Awake() {
    Time::SetTimeScale(1.0f);
    const Player* player = Player::Instance();
    const std::string room =
        player->gameLevelRoomNum.empty() ? std::to_string(player->gameLevel + 1) : player->gameLevelRoomNum;
    BuildCard(T("DLContinueTitle"), TQLocalizationManager::Format("DLContinueBody", {room}),
              {{"DLContinueYes", [this] { BtnYesClicked(); }}, {"DLContinueNo", [this] { BtnNoClicked(); }}});
}

void ContinueDialog::BtnYesClicked() {
    PopAllDialogs();
    ViewDirector::Instance()->ChangeState(ViewDirector::fsmGameScene);
}

void ContinueDialog::BtnNoClicked() {
    PopAllDialogs();
    Player* player = Player::Instance();
    player->ResetGameLevel();
    player->SavePlayer();
    ViewDirector::Instance()->ChangeState(ViewDirector::fsmGameScene);
}

// ---- language ----

namespace {

constexpr float kLanguageCardWidth = 600.0f;
constexpr Vector2 kLanguageButtonSize{250.0f, 76.0f};
constexpr float kLanguageGap = 16.0f;
constexpr float kLanguageTitleHeight = 64.0f;
constexpr float kLanguagePadding = 36.0f;
constexpr const char* kTick = "\u2713 ";

} // namespace

void SettingsLanguageDialog::Awake() {
    Time::SetTimeScale(1.0f);
    Image* card = Image::Create(gameObject(), "DialogBaseImage", ShellUi::kSurface);
    card->cornerRadius = ShellUi::kCornerRadius;
    card->gameObject()->AddComponent<CanvasGroup>()->alpha = 0.0f;
    DialogBaseImage = card;
    Text* heading = ShellUi::Label(card->gameObject(), "Title", "STLanguage", ShellUi::kFontHeading,
                                   ShellUi::kAccent, true);
    RectTransform::Of(heading->gameObject())
        ->Place({0.5f, 0.0f}, {0.0f, kLanguagePadding},
                {kLanguageCardWidth - 2 * kLanguagePadding, kLanguageTitleHeight});

    // The language the game speaks now (the run's, when one was given).
    const std::string current = TQLocalizationManager::Instance()->languageCode();
    const float top = kLanguagePadding + kLanguageTitleHeight + kLanguageGap;
    const int count = static_cast<int>(Player::kLanguageCodes.size());
    for (int i = 0; i < count; ++i) {
        const bool ticked = current == Player::kLanguageCodes[static_cast<std::size_t>(i)];
        Button* button = Button::Create(
            card->gameObject(), std::string("Btn") + Player::kLanguageCodes[static_cast<std::size_t>(i)], {},
            ticked ? ShellUi::kAccent : ShellUi::kSurfaceRaised);
        if (Image* face = button->GetComponent<Image>()) {
            face->cornerRadius = ShellUi::kCornerRadius;
        }
        Text* label = ShellUi::PlainLabel(
            button->gameObject(), "Label",
            (ticked ? kTick : "") + std::string(availableLangsName[static_cast<std::size_t>(i)]),
            ShellUi::kFontButton - 4.0f, ticked ? ShellUi::kAccentText : ShellUi::kText, true);
        RectTransform::Of(label->gameObject())->Stretch(8.0f);
        const int column = i % 2;
        const int row = i / 2;
        RectTransform* rt = RectTransform::Of(button->gameObject());
        const float x = (column == 0 ? -1.0f : 1.0f) * (kLanguageButtonSize.x + kLanguageGap) / 2.0f;
        const float y = top + static_cast<float>(row) * (kLanguageButtonSize.y + kLanguageGap);
        rt->Place({0.5f, 0.0f}, {x, y + kLanguageButtonSize.y / 2.0f}, kLanguageButtonSize);
        rt->pivot = {0.5f, 0.5f};
        button->onClick.AddListener([this, i] { BtnLanguageSelected(i); });
        if (ticked) {
            defaultButton = button;
        }
    }
    const int rows = (count + 1) / 2;
    const float height = top + static_cast<float>(rows) * (kLanguageButtonSize.y + kLanguageGap) -
                         kLanguageGap + kLanguagePadding;
    RectTransform::Of(card->gameObject())->Place({0.5f, 0.5f}, {0.0f, 0.0f}, {kLanguageCardWidth, height});
}

void SettingsLanguageDialog::BtnLanguageSelected(int index) {
    if (index < 0 || index >= static_cast<int>(Player::kLanguageCodes.size())) {
        return;
    }
    Player* player = Player::Instance();
    const std::string code = Player::kLanguageCodes[static_cast<std::size_t>(index)];
    if (TQLocalizationManager::Instance()->languageCode() == code) {
        PopDialog();
        return;
    }
    player->preferredLanguage = code;
    player->dirtyFlag = true;
    player->SavePlayer();
    // A choice made in the game outlasts a language given for the run.
    TQLocalizationManager::SetLanguageOverride({});
    TQLocalizationManager::Instance()->LoadLocalizedText();
    AchievementManager::Instance().ReadLocalizedString();
    PopAllDialogs();
    for (TQLocalizedText* label : FindObjectsOfType<TQLocalizedText>(true)) {
        label->Apply();
    }
}

// ---- room complete ----

void LevelCompleteDialog::Awake() {
    // The director unloads this scene; it is not on the dialog stack.
    isDestroyedByManager = true;
    Image* dim = Image::Create(gameObject(), "Dim", ShellUi::kDim);
    RectTransform::Of(dim->gameObject())->Stretch();
    const CompletedRoomSummary& room = completedRoom;
    const std::string body =
        "<size=56><color=#FFB040>" + Stars(room.stars) + "</color></size>\n" +
        TQLocalizationManager::Format("LCBody", {std::to_string(room.stage), room.roomLabel,
                                                 TQLocalizationManager::Number(room.score)});
    BuildCard(T("LCTitle"), body,
              {{"LCBtnNext", [this] { BtnNextClicked(); }},
               {"LCBtnLevelSelect", [this] { BtnLevelSelectClicked(); }},
               {"LCBtnMainMenu", [this] { BtnMainMenuClicked(); }}});
}

void LevelCompleteDialog::Start() {
    OpenDialogEffect();
}

// One choice per card: a second click while the card goes asks for nothing more.
void LevelCompleteDialog::Leave(const char* state) {
    CanvasGroup* group = canvasGroup.Get();
    if (group && !group->interactable) {
        return;
    }
    if (group) {
        group->interactable = false;
    }
    ViewDirector::Instance()->ChangeState(state);
}

void LevelCompleteDialog::BtnNextClicked() {
    // The room that closed a stage leads to the stage's screen before the next stage.
    Leave(MazeRoute::stageCompletedUnseen ? ViewDirector::fsmStageCompletedScene
                                          : LevelScene::StateBeforeRoom(ViewDirector::fsmNewGame));
}
void LevelCompleteDialog::BtnLevelSelectClicked() {
    Leave(ViewDirector::fsmLevelScene);
}
void LevelCompleteDialog::BtnMainMenuClicked() {
    Leave(ViewDirector::fsmMainMenu);
}

void ShellDialogs::Register() {
    SceneManager::RegisterScene(TQDialogManager::strDialogBgName, BuildBackground);
    RegisterDialog<ExitDialog>("ExitDialog");
    RegisterDialog<MessageDialog>("MessageDialog");
    RegisterDialog<ContinueDialog>("ContinueDialog");
    RegisterDialog<SettingsLanguageDialog>("SettingsLanguageDialog");
    RegisterDialog<LevelCompleteDialog>(ViewDirector::kLevelCompleteDialogScene);
}

} // namespace km
