/*
 * Pauses the current room and stops game time, keeping the earlier speed for Release; a second
 * Hold returns early, so it can't store the stopped clock as that speed.
 */
#include "shell/room_hold.h"

#include "board/game_layer.h"
#include "engine/core/time.h"

namespace km {

bool RoomHold::Hold() {
    GameLayer* room = GameLayer::Instance();
    if (!room || held) {
        return held;
    }
    room->Paused(true);
    held = true;
    timeScaleBefore = Time::timeScale();
    Time::SetTimeScale(0.0f);
    return true;
}

void RoomHold::Release() {
    if (!held) {
        return;
    }
    held = false;
    Time::SetTimeScale(timeScaleBefore);
    if (GameLayer* room = GameLayer::Instance()) {
        room->Paused(false);
    }
}

} // namespace km
