// The game's one audio player: a music channel (one clip at a time, looped or not, with a
// fade-out on the game clock) and an effects channel (overlapping one-shots, optionally rate
// limited per clip). Clips are "Sounds/" + a short name from the lists below. Both channels
// fall silent below a volume threshold instead of playing inaudibly. Created on first use with
// its two channels as child objects "Sfx" and "Music", bound to the process's mixer, and kept
// across scene changes. While it exists it also plays the board's sounds (TQBoardSound).
// Main thread only.
//
// The main menu's title tune: TQMusic::Instance()->PlayMusic(TQMusic::musicTheme, true) when it
// opens, TQMusic::Instance()->StopMusic(2.0f) when a button leaves for another scene (and
// TQMusic::PrefetchBgMusicForLevel(TQMusic::musicTheme, 0) while loading, so it starts at once).
#pragma once

#include "engine/audio/audio_clip.h"
#include "engine/core/object_ref.h"
#include "engine/core/random.h"
#include "engine/core/routine.h"
#include "engine/core/singleton_component.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace km {

class AudioOutput;
class AudioSource;

class TQMusic : public SingletonComponent<TQMusic> {
public:
    using SoundNames = std::vector<std::string>;

    // Volumes below these count as silent: nothing is started.
    static constexpr float stopBgMusicThershold = 0.03f;
    static constexpr float stopSfxThershold = 0.03f;
    // The fade-out lowers the music in steps of this much game time.
    static constexpr float kFadeStepSeconds = 0.05f;
    static constexpr const char* kSoundsFolder = "Sounds/";

    static inline const SoundNames sfxBtnClick{"UIClick"};
    static inline const SoundNames sfxTileClear{"tileClear01", "tileClear02", "tileClear03", "tileClear04",
                                                "tileClear05", "tileClear06", "tileClear07", "tileClear08"};
    static inline const SoundNames sfxTileDrop{"tileDrop1", "tileDrop2"};
    static inline const SoundNames sfxTileSwap{"tileSwap"};
    static inline const SoundNames sfxTileBombSmallExplode{"tileBombSmallExplode"};
    static inline const SoundNames sfxLevelCompleteTune{"_LevelCompleteTune"};
    static inline const SoundNames sfxChain{"Chain"};
    static inline const SoundNames sfxTick{"Tick"};
    static inline const SoundNames sfxCoinDrop{"CoinDrop"};
    static inline const SoundNames sfxCoinGet{"CoinGet"};
    static inline const SoundNames musicTheme{"_ThemeMusic"};
    static inline const SoundNames musicTitle{"_BgMusic1", "_BgMusic2", "_BgMusic3",
                                              "_BgMusic4", "_BgMusic5", "_BgMusic6"};
    // Our own further effects: the other blasts, the key, the bonus phase, the shuffle, a
    // ladybug's walk.
    static inline const SoundNames sfxTileBombLineExplode{"tileBombLineExplode"};
    static inline const SoundNames sfxTileBombColorExplode{"tileBombColorExplode"};
    static inline const SoundNames sfxTileBombRandomExplode{"tileBombRandomExplode"};
    static inline const SoundNames sfxKeyGet{"KeyGet"};
    static inline const SoundNames sfxBonusMode{"BonusMode"};
    static inline const SoundNames sfxShuffle{"Shuffle"};
    static inline const SoundNames sfxLadyBug{"LadyBug"};

    // The last music volume set (0..1); the music channel's volume outside fades.
    static inline float musicVolume = 1.0f;

    // Binds both channels to `output` (the process's mixer on first use; tests bind a recorder)
    // and installs the board's sound player.
    void Init(AudioOutput& output);

    void PlaySfx(std::shared_ptr<const AudioClip> clip, float minimumInterval = 0.0f);
    // The name at `index`, clamped to the list.
    void PlaySfx(const SoundNames& soundNames, int index, float minimumInterval = 0.0f);
    // A name drawn uniformly. With an interval, the list counts as one sound: no variant plays
    // again within it.
    void PlaySfxRandom(const SoundNames& soundNames, float minimumInterval = 0.0f);
    // A name drawn uniformly at a pitch drawn from [1 - deviation, 1 + deviation]; no limit.
    void PlaySfxRandomPitch(const SoundNames& soundNames, float deviation);
    void StopAllSfx();
    void SfxVolume(float volume);

    // Clamped; below the threshold the music stops, above it the wanted music starts again
    // (from its beginning) if the channel is quiet.
    void MusicVolume(float volume);
    bool musicEnabled() const { return _musicEnabled; }
    // Enabling starts the wanted music; disabling lets what plays play on.
    void SetMusicEnabled(bool enabled);
    void PlayMusic(const SoundNames& soundNames, bool loop);
    // Name number `level` modulo the list's length.
    void PlayBgMusicForLevel(const SoundNames& soundNames, int level, bool loop);
    // Builds that tune in the background now, so playing it later does not stall a frame.
    static void PrefetchBgMusicForLevel(const SoundNames& soundNames, int level);
    // Stops at once and forgets the wanted music.
    void StopMusic();
    // Fades out over `fadeTime` seconds of game time (0: at once) and forgets the wanted music.
    void StopMusic(float fadeTime);

    // The resource path of the wanted music; empty when none is wanted.
    const std::string& playingMusicFile() const { return _playingMusicFile; }
    AudioSource* sfxAudioSource() const { return _sfxAudioSource.Get(); }
    AudioSource* musicAudioSource() const { return _musicAudioSource.Get(); }
    bool IsFadingOut() const { return fadeRoutine.IsRunning(); }

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    // Whether a limited sound may play now; records the time when it may.
    bool PassesLimit(const SoundNames& names, float minimumInterval);
    void PlayNamed(const std::string& name);
    void LoadAndPlay();
    Routine FadeOutMusic(float duration);
    AudioSource* MakeChannel(const char* name);

    ObjectRef<AudioSource> _sfxAudioSource;
    ObjectRef<AudioSource> _musicAudioSource;
    bool _musicEnabled = true;
    std::string _playingMusicFile;
    // Game time of the last play of each rate-limited clip.
    std::map<std::string, double> soundLastPlayTime;
    RoutineHandle fadeRoutine;
    // The effects' own draws: picking a variant never disturbs the game's random numbers.
    RandomGenerator draws;
    bool initialised = false;
};

} // namespace km
