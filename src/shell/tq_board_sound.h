// The board's sounds as TQMusic plays them: which list each board moment uses, and the room's
// tunes. Installed by TQMusic while it exists; it plays through the live TQMusic.
#pragma once

#include "board/board_sound.h"

namespace km {

class TQBoardSound final : public BoardSoundPlayer {
public:
    void PlayBoardSound(BOARD_SOUND sound, int index, float minimumIntervalSeconds) override;
    void PlayRoomMusic(int level) override;
    void StopRoomMusic(float fadeSeconds) override;
};

} // namespace km
