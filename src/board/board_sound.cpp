/*
 * Forwards the room's sound and music requests to the one installed player, and drops them when
 * there is none.
 */
#include "board/board_sound.h"

namespace km {

namespace {

// Returns a reference to the pointer itself, so SetPlayer can assign through it; it starts out
// null and does not own the player.
BoardSoundPlayer*& Installed() {
    static BoardSoundPlayer* player = nullptr;
    return player;
}

} // namespace

void BoardSound::SetPlayer(BoardSoundPlayer* player) {
    Installed() = player;
}

BoardSoundPlayer* BoardSound::Player() {
    return Installed();
}

void BoardSound::Play(BOARD_SOUND sound, int index, float minimumIntervalSeconds) {
    if (BoardSoundPlayer* player = Installed()) {
        player->PlayBoardSound(sound, index, minimumIntervalSeconds);
    }
}

void BoardSound::PlayRoomMusic(int level) {
    if (BoardSoundPlayer* player = Installed()) {
        player->PlayRoomMusic(level);
    }
}

void BoardSound::StopRoomMusic(float fadeSeconds) {
    if (BoardSoundPlayer* player = Installed()) {
        player->StopRoomMusic(fadeSeconds);
    }
}

} // namespace km
