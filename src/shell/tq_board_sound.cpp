/*
 * Translates the board's sound and music requests into calls on the live TQMusic. The instance is
 * looked up anew on each call and never stored, so requests made while there is none are silently
 * dropped.
 */
#include "shell/tq_board_sound.h"

#include "shell/tq_music.h"

namespace km {

void TQBoardSound::PlayBoardSound(BOARD_SOUND sound, int index, float minimumIntervalSeconds) {
    TQMusic* live = TQMusic::ExistingInstance();
    if (!live) {
        return;
    }
    TQMusic& music = *live;
    const float limit = minimumIntervalSeconds;
    // Each case passes the caller's minimum interval on. There is no default, so a sound without a
    // case here stays silent; a new BOARD_SOUND value needs its own.
    switch (sound) {
    case BOARD_SOUND::TILE_CLEAR:
        // The only case that uses the caller's index; the others pass 0 or leave the choice to
        // PlaySfxRandom.
        music.PlaySfx(TQMusic::sfxTileClear, index, limit);
        break;
    case BOARD_SOUND::TILE_DROP:
        music.PlaySfxRandom(TQMusic::sfxTileDrop, limit);
        break;
    case BOARD_SOUND::TILE_SWAP:
        music.PlaySfx(TQMusic::sfxTileSwap, 0, limit);
        break;
    case BOARD_SOUND::CHAIN:
        music.PlaySfx(TQMusic::sfxChain, 0, limit);
        break;
    case BOARD_SOUND::BOMB_SMALL:
        music.PlaySfx(TQMusic::sfxTileBombSmallExplode, 0, limit);
        break;
    case BOARD_SOUND::BOMB_LINE:
        music.PlaySfx(TQMusic::sfxTileBombLineExplode, 0, limit);
        break;
    case BOARD_SOUND::BOMB_COLOR:
        music.PlaySfx(TQMusic::sfxTileBombColorExplode, 0, limit);
        break;
    case BOARD_SOUND::BOMB_RANDOM:
        music.PlaySfx(TQMusic::sfxTileBombRandomExplode, 0, limit);
        break;
    case BOARD_SOUND::COIN_GET:
        music.PlaySfx(TQMusic::sfxCoinGet, 0, limit);
        break;
    case BOARD_SOUND::COIN_MISSED:
        music.PlaySfx(TQMusic::sfxCoinDrop, 0, limit);
        break;
    case BOARD_SOUND::KEY_ACQUIRED:
        music.PlaySfx(TQMusic::sfxKeyGet, 0, limit);
        break;
    case BOARD_SOUND::BONUS_MODE:
        music.PlaySfx(TQMusic::sfxBonusMode, 0, limit);
        break;
    case BOARD_SOUND::ROOM_WON:
        music.PlaySfx(TQMusic::sfxLevelCompleteTune, 0, limit);
        break;
    case BOARD_SOUND::SHUFFLE:
        music.PlaySfx(TQMusic::sfxShuffle, 0, limit);
        break;
    case BOARD_SOUND::LADY_BUG:
        music.PlaySfx(TQMusic::sfxLadyBug, 0, limit);
        break;
    }
}

void TQBoardSound::PlayRoomMusic(int level) {
    if (TQMusic* music = TQMusic::ExistingInstance()) {
        // The current room's tune is requested before the prefetch of the next one, so room 4
        // starts its own and then prepares that of room 5.
        music->PlayBgMusicForLevel(TQMusic::musicTitle, level, true);
        // The next room most likely follows: have its tune ready.
        TQMusic::PrefetchBgMusicForLevel(TQMusic::musicTitle, level + 1);
    }
}

void TQBoardSound::StopRoomMusic(float fadeSeconds) {
    // The fade length goes through unchanged, and with no TQMusic there is nothing to stop.
    if (TQMusic* music = TQMusic::ExistingInstance()) {
        music->StopMusic(fadeSeconds);
    }
}

} // namespace km
