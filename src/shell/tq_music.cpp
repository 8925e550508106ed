/*
 * Effects and music run on separate channels. An effect request passes the interval check, then
 * the volume check, and ends as a one-shot on the effects channel. Music requests record a wanted
 * path in _playingMusicFile, and LoadAndPlay turns that path into a playing clip. The path is kept
 * while music is too quiet or disabled, which is what lets a later volume change or enabling start
 * it. Awake must make the channels before Init binds them.
 */
#include "shell/tq_music.h"

#include "engine/audio/audio_clips.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/mixer.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "shell/tq_board_sound.h"

#include <algorithm>
#include <cmath>

namespace km {

namespace {

// The effects' draws are their own; a fixed seed keeps even the variants repeatable.
constexpr std::uint64_t kDrawSeed = 0x5f3759dfu;

// One static player serves the whole process, so OnDestroy can recognise it by its address.
TQBoardSound& BoardPlayer() {
    static TQBoardSound player;
    return player;
}

// std::clamp would hand NaN back, and NaN passes a "below the threshold" test as if it were
// audible, so it becomes 0 here.
float Clamp01(float value) {
    return std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
}

} // namespace

void TQMusic::Awake() {
    draws.Seed(kDrawSeed);
    _sfxAudioSource = MakeChannel("Sfx");
    _musicAudioSource = MakeChannel("Music");
    Init(Mixer::Shared());
}

AudioSource* TQMusic::MakeChannel(const char* name) {
    GameObject* child = GameObject::Create(name, gameObject());
    return child->AddComponent<AudioSource>();
}

void TQMusic::Init(AudioOutput& output) {
    if (AudioSource* sfx = _sfxAudioSource.Get()) {
        sfx->Bind(output, AUDIO_BUS::EFFECTS);
    }
    if (AudioSource* channel = _musicAudioSource.Get()) {
        channel->SetVolume(musicVolume);
        channel->Bind(output, AUDIO_BUS::MUSIC);
    }
    BoardSound::SetPlayer(&BoardPlayer());
    initialised = true;
}

// Takes the board's player away only while it is still the one installed by Init; a player set
// since then stays.
void TQMusic::OnDestroy() {
    if (initialised && BoardSound::Player() == &BoardPlayer()) {
        BoardSound::SetPlayer(nullptr);
    }
}

// ---- effects ----------------------------------------------------------------------------

bool TQMusic::PassesLimit(const SoundNames& names, float minimumInterval) {
    // The negated comparison also lets NaN through as "no limit". An unlimited play records no
    // time, so it does not hold back a later limited one.
    if (!(minimumInterval > 0.0f)) {
        return true;
    }
    const double now = Time::time();
    // All names are checked before any time is written, so a refused sound does not extend its own
    // wait. With an interval of 0.1 and a last play at 2.00, a request at 2.05 is refused and one
    // at 2.11 still passes.
    for (const std::string& name : names) {
        const auto it = soundLastPlayTime.find(name);
        if (it != soundLastPlayTime.end() && now - it->second < minimumInterval) {
            return false;
        }
    }
    for (const std::string& name : names) {
        soundLastPlayTime[name] = now;
    }
    return true;
}

void TQMusic::PlaySfx(std::shared_ptr<const AudioClip> clip, float minimumInterval) {
    // The time is recorded before the volume is looked at, so a play dropped as too quiet still
    // starts the interval.
    if (!clip || !PassesLimit({clip->Name()}, minimumInterval)) {
        return;
    }
    AudioSource* sfx = _sfxAudioSource.Get();
    if (!sfx) {
        return;
    }
    // PlaySfxRandomPitch leaves its drawn pitch on the shared channel; without this reset the next
    // plain effect would inherit it.
    sfx->pitch = 1.0f;
    if (sfx->volume() < stopSfxThershold) {
        return;
    }
    sfx->PlayOneShot(std::move(clip));
}

void TQMusic::PlayNamed(const std::string& name) {
    AudioSource* sfx = _sfxAudioSource.Get();
    if (!sfx || sfx->volume() < stopSfxThershold) {
        return;
    }
    sfx->PlayOneShot(AudioClips::Load(kSoundsFolder + name));
}

void TQMusic::PlaySfx(const SoundNames& soundNames, int index, float minimumInterval) {
    if (soundNames.empty()) {
        return;
    }
    // With eight names, index 12 plays the last one and index -1 the first.
    const std::string& name =
        soundNames[static_cast<std::size_t>(std::clamp(index, 0, static_cast<int>(soundNames.size()) - 1))];
    if (!PassesLimit({name}, minimumInterval)) {
        return;
    }
    if (AudioSource* sfx = _sfxAudioSource.Get()) {
        sfx->pitch = 1.0f;
    }
    PlayNamed(name);
}

void TQMusic::PlaySfxRandom(const SoundNames& soundNames, float minimumInterval) {
    // The limit comes before the draw, so a refused call does not advance the sequence of draws.
    if (soundNames.empty() || !PassesLimit(soundNames, minimumInterval)) {
        return;
    }
    const int index = draws.Range(0, static_cast<int>(soundNames.size()));
    if (AudioSource* sfx = _sfxAudioSource.Get()) {
        sfx->pitch = 1.0f;
    }
    PlayNamed(soundNames[static_cast<std::size_t>(index)]);
}

void TQMusic::PlaySfxRandomPitch(const SoundNames& soundNames, float deviation) {
    if (soundNames.empty()) {
        return;
    }
    const std::string& name =
        soundNames[static_cast<std::size_t>(draws.Range(0, static_cast<int>(soundNames.size())))];
    // A negative deviation counts by its size, and NaN or infinity as none: both 0.1 and -0.1 give
    // a pitch between 0.9 and 1.1.
    const float spread = std::isfinite(deviation) ? std::abs(deviation) : 0.0f;
    if (AudioSource* sfx = _sfxAudioSource.Get()) {
        sfx->pitch = draws.Range(1.0f - spread, 1.0f + spread);
    }
    PlayNamed(name);
}

void TQMusic::StopAllSfx() {
    if (AudioSource* sfx = _sfxAudioSource.Get()) {
        sfx->Stop();
    }
}

void TQMusic::SfxVolume(float volume) {
    if (AudioSource* sfx = _sfxAudioSource.Get()) {
        sfx->SetVolume(Clamp01(volume));
    }
}

// ---- music ------------------------------------------------------------------------------

void TQMusic::MusicVolume(float volume) {
    // Stored before the channel is looked up, so the value is kept without a channel and Init can
    // apply it later.
    musicVolume = Clamp01(volume);
    AudioSource* channel = _musicAudioSource.Get();
    if (!channel) {
        return;
    }
    channel->SetVolume(musicVolume);
    // Stopping leaves _playingMusicFile alone: going to 0.02 silences the tune and going back to
    // 0.5 starts it again.
    if (musicVolume < stopBgMusicThershold) {
        if (channel->isPlaying()) {
            channel->Stop();
        }
    } else if (!channel->isPlaying() && !_playingMusicFile.empty()) {
        LoadAndPlay();
    }
}

void TQMusic::SetMusicEnabled(bool enabled) {
    if (enabled && !_musicEnabled && !_playingMusicFile.empty()) {
        // LoadAndPlay does nothing while the flag is off, so it is raised first. Enabling twice
        // does not restart the tune, since only the change from off to on gets here.
        _musicEnabled = true;
        LoadAndPlay();
    }
    _musicEnabled = enabled;
}

void TQMusic::PlayMusic(const SoundNames& soundNames, bool loop) {
    PlayBgMusicForLevel(soundNames, 0, loop);
}

void TQMusic::PlayBgMusicForLevel(const SoundNames& soundNames, int level, bool loop) {
    if (soundNames.empty()) {
        return;
    }
    const int count = static_cast<int>(soundNames.size());
    // The % operator keeps the sign of a negative level, hence the second round. With six tunes,
    // level 7 gives 1, and level -1 gives -1, then 5.
    const int index = ((level % count) + count) % count;
    _playingMusicFile = kSoundsFolder + soundNames[static_cast<std::size_t>(index)];
    if (AudioSource* channel = _musicAudioSource.Get()) {
        channel->loop = loop;
    }
    if (musicVolume >= stopBgMusicThershold) {
        LoadAndPlay();
    }
}

void TQMusic::PrefetchBgMusicForLevel(const SoundNames& soundNames, int level) {
    if (soundNames.empty()) {
        return;
    }
    const int count = static_cast<int>(soundNames.size());
    // The index must be worked out as in PlayBgMusicForLevel, or another tune than the one played
    // next would be prepared.
    AudioClips::Prefetch(kSoundsFolder +
                         soundNames[static_cast<std::size_t>(((level % count) + count) % count)]);
}

void TQMusic::LoadAndPlay() {
    AudioSource* channel = _musicAudioSource.Get();
    if (!_musicEnabled || !channel) {
        return;
    }
    // A fade left running would keep lowering the new tune and stop it at its end. Cancelling
    // leaves the volume part way down, so it is set again below.
    if (fadeRoutine.IsRunning()) {
        Routines::Stop(fadeRoutine);
        fadeRoutine = {};
    }
    channel->SetVolume(musicVolume);
    if (_playingMusicFile.empty()) {
        return;
    }
    channel->clip = AudioClips::Load(_playingMusicFile);
    channel->Play();
}

void TQMusic::StopMusic() {
    if (fadeRoutine.IsRunning()) {
        Routines::Stop(fadeRoutine);
        fadeRoutine = {};
        if (AudioSource* channel = _musicAudioSource.Get()) {
            channel->SetVolume(musicVolume);
        }
    }
    if (AudioSource* channel = _musicAudioSource.Get()) {
        channel->Stop();
    }
    // With the path gone, neither a volume change nor enabling music can bring the tune back.
    _playingMusicFile.clear();
}

void TQMusic::StopMusic(float fadeTime) {
    if (!(fadeTime > 0.0f) || !std::isfinite(fadeTime)) {
        StopMusic();
        return;
    }
    // One fade at a time; a quiet channel has nothing to fade.
    AudioSource* channel = _musicAudioSource.Get();
    if (!fadeRoutine.IsRunning() && channel && channel->isPlaying()) {
        fadeRoutine = StartCoroutine(FadeOutMusic(fadeTime));
    }
    // Cleared at once, although the fading clip is still heard: playingMusicFile() is already
    // empty while IsFadingOut() is true.
    _playingMusicFile.clear();
}

Routine TQMusic::FadeOutMusic(float duration) {
    AudioSource* channel = _musicAudioSource.Get();
    if (!channel) {
        co_return;
    }
    const float startVolume = channel->volume();
    // Counted steps, so the last one lands on silence whatever the rounding.
    const int steps = std::max(1, static_cast<int>(std::lround(duration / kFadeStepSeconds)));
    for (int step = 1; step <= steps; ++step) {
        co_await WaitForSeconds(kFadeStepSeconds);
        // The channel may have been destroyed during the wait, so it is looked up again after each
        // one.
        if (!(channel = _musicAudioSource.Get())) {
            co_return;
        }
        // Computed from the start volume, not the previous step: from 0.8, step 10 of 40 gives
        // 0.6.
        channel->SetVolume(startVolume * (1.0f - static_cast<float>(step) / static_cast<float>(steps)));
    }
    // Stopped before the volume goes back up, or the end of the clip would be heard at its old
    // loudness.
    channel->Stop();
    channel->SetVolume(startVolume);
}

} // namespace km
