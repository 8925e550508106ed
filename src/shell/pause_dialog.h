// The pause over a room in progress, opened by the settings button or Escape when the game has
// no settings dialog: the room stops (its machine, touches and game time) while the card is
// open and goes on when it closes. Resume closes it; Main menu saves the board and leaves.
#pragma once

#include "shell/room_hold.h"
#include "shell/tq_dialog.h"

namespace km {

class PauseDialog : public TQDialog {
public:
    static void Register(const char* sceneName);

    void BtnResumeClicked();
    void BtnMainMenuClicked();
    void ClosingDialog() override;

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    void Resume();
    RoomHold hold;
};

} // namespace km
