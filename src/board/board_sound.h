// What the room asks to hear. The board names the moment (a clear, a landing, a blast) and the
// shell, which sits above it, decides which clip plays and how loud. Without a player
// installed (headless runs, most tests) every call does nothing, and no rule ever reads a
// sound back, so a room plays the same with or without it. Main thread only.
#pragma once

namespace km {

enum class BOARD_SOUND {
    TILE_CLEAR = 0, // a destroy pass with chains; index = the pass's chain count - 1
    TILE_DROP = 1,  // a tile landed
    TILE_SWAP = 2,  // a swap starts, or a webbed tile is touched
    CHAIN = 3,      // a locked tile is touched
    BOMB_SMALL = 4, // blasts, by the bomb that goes off
    BOMB_LINE = 5,
    BOMB_COLOR = 6,
    BOMB_RANDOM = 7,
    COIN_GET = 8,    // a coin reached the counter
    COIN_MISSED = 9, // a coin slid off the bottom
    KEY_ACQUIRED = 10,
    BONUS_MODE = 11,
    ROOM_WON = 12,
    SHUFFLE = 13,
    LADY_BUG = 14, // a ladybug walks
};

// Filled in by the shell.
class BoardSoundPlayer {
public:
    virtual ~BoardSoundPlayer() = default;
    // `index` picks within the sound's variants (clamped); `minimumIntervalSeconds` > 0 keeps
    // the sound from playing again sooner, in game time.
    virtual void PlayBoardSound(BOARD_SOUND sound, int index, float minimumIntervalSeconds) = 0;
    // The room's tune, chosen by its level number.
    virtual void PlayRoomMusic(int level) = 0;
    virtual void StopRoomMusic(float fadeSeconds) = 0;
};

class BoardSound {
public:
    // The landing sound plays at most this often, however many tiles land at once.
    static constexpr float kTileDropInterval = 0.085f;
    // Blasts and coins that come in bursts would stack into one loud noise.
    static constexpr float kBurstInterval = 0.05f;
    // The room's music fades out over these when play ends and when the key is collected.
    static constexpr float kRoomEndFadeSeconds = 1.0f;
    static constexpr float kKeyFadeSeconds = 2.0f;
    // The win tune is not doubled when the room-complete dialog asks for it soon after.
    static constexpr float kRoomWonInterval = 5.0f;

    // `player` must outlive its installation; nullptr silences the board.
    static void SetPlayer(BoardSoundPlayer* player);
    static BoardSoundPlayer* Player();

    static void Play(BOARD_SOUND sound, int index = 0, float minimumIntervalSeconds = 0.0f);
    static void PlayRoomMusic(int level);
    static void StopRoomMusic(float fadeSeconds);
};

} // namespace km
