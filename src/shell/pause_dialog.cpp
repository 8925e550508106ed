/*
 * Keeps the room stopped for as long as the card is open, through a RoomHold taken in Start.
 * Closing the dialog and destroying it both end in Resume, so Release must bear being called a
 * second time.
 */
#include "shell/pause_dialog.h"

#include "board/game_layer.h"
#include "engine/core/game_object.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/ui/canvas.h"
#include "shell/shell_ui.h"
#include "shell/tq_localization_manager.h"
#include "shell/view_director.h"

namespace km {

void PauseDialog::Register(const char* sceneName) {
    ShellUi::RegisterDialog<PauseDialog>(sceneName);
}

void PauseDialog::Awake() {
    BuildCard(TQLocalizationManager::Text("DLPauseTitle"), TQLocalizationManager::Text("DLPauseBody"),
              {{"DLPauseResume", [this] { BtnResumeClicked(); }},
               {"DLPauseMainMenu", [this] { BtnMainMenuClicked(); }}});
}

void PauseDialog::Start() {
    hold.Hold();
}

void PauseDialog::Resume() {
    hold.Release();
}

void PauseDialog::ClosingDialog() {
    Resume();
}

void PauseDialog::OnDestroy() {
    // Gone with its scene in any way: the room never stays stopped.
    Resume();
    TQDialog::OnDestroy();
}

void PauseDialog::BtnResumeClicked() {
    PopDialog();
}

void PauseDialog::BtnMainMenuClicked() {
    // The board and then the player are saved first, while the room still exists; closing the
    // dialogs and changing the scene come after. With no room there is nothing to save and the
    // menu opens directly.
    if (GameLayer* room = GameLayer::Instance()) {
        room->SaveGameState();
        if (room->player.savePlayer) {
            room->player.savePlayer(room->player);
        }
    }
    PopAllDialogs();
    ViewDirector::Instance()->ChangeState(ViewDirector::fsmMainMenu);
}

} // namespace km
