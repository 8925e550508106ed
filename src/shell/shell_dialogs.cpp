#include "shell/shell_dialogs.h"

#include "engine/core/game_object.h"
#include "engine/core/platform_services.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "foundation/tq_event_manager.h"
#include "progress/player.h"
#include "shell/shell_ui.h"
#include "shell/tq_dialog_background.h"
#include "shell/tq_dialog_manager.h"
#include "shell/tq_localization_manager.h"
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

const char* const ShellDialogs::kDialogNames[4] = {"ExitDialog", "MessageDialog", "ContinueDialog",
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
    Leave(ViewDirector::fsmNewGame);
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
    RegisterDialog<LevelCompleteDialog>(ViewDirector::kLevelCompleteDialogScene);
}

} // namespace km
