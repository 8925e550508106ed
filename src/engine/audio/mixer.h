// The game's sound output: a music channel (one clip, looped or not, with volume and fades,
// switching clips through a fade) and an effects channel (overlapping one-shots, each with its
// own pitch and volume, at most kMaxEffectVoices at once), under one master volume.
// The game thread posts commands; the audio callback applies them at the start of its next
// Mix and owns all mixing state, so neither thread waits for the other. With no device nobody
// calls Mix: commands are then applied by the poster once they pile up, keeping memory bounded.
#pragma once

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_output.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <variant>
#include <vector>

namespace km {

class Mixer final : public AudioOutput {
public:
    static constexpr int kSampleRate = AudioClip::kSampleRate;
    // Oldest voices give way beyond this: a cascade of clears must not pile up without end.
    static constexpr int kMaxEffectVoices = 24;
    // A volume change while something sounds glides over this many frames (about 6 ms), so
    // stepped fades and pauses do not click.
    static constexpr int kVolumeRampFrames = 256;
    // Pitch is a playback-rate factor, limited to a range that still sounds like the clip.
    static constexpr float kMinPitch = 0.25f;
    static constexpr float kMaxPitch = 4.0f;

    // The process's output mixer, fed to the audio device by the platform.
    static Mixer& Shared();

    Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    // --- game thread ---
    // Starts `clip` from its beginning. With a clip already playing and `fadeSeconds` > 0 the
    // old one fades out over `fadeSeconds`, then the new one fades in over the same time;
    // otherwise the new one starts at once (fading in over `fadeSeconds` when given).
    void PlayMusic(std::shared_ptr<const AudioClip> clip, bool loop = true,
                   float fadeSeconds = 0.0f) override;
    // Stops the music, fading out over `fadeSeconds` (0 = at once).
    void StopMusic(float fadeSeconds = 0.0f) override;
    // Volumes are clamped to [0, 1]. They apply from the next mixed frame, gliding there over
    // kVolumeRampFrames while something plays, at once while all is quiet.
    void SetMusicVolume(float volume) override;
    void PlayEffect(std::shared_ptr<const AudioClip> clip, float volume = 1.0f, float pitch = 1.0f) override;
    void StopAllEffects() override;
    void SetEffectsVolume(float volume) override;
    void SetMasterVolume(float volume);

    // --- audio callback ---
    // Fills `frames` stereo frames (L R interleaved), overwriting the buffer; samples stay in
    // [-1, 1], the loudest bent softly towards full scale rather than cut.
    void Mix(float* interleavedStereo, int frames);

    // --- any thread: the state as of the last Mix ---
    bool MusicPlaying() const { return musicPlaying.load(); }
    int ActiveEffects() const { return activeEffects.load(); }

private:
    struct PlayMusicCommand {
        std::shared_ptr<const AudioClip> clip;
        bool loop;
        float fadeSeconds;
    };
    struct StopMusicCommand {
        float fadeSeconds;
    };
    struct PlayEffectCommand {
        std::shared_ptr<const AudioClip> clip;
        float volume;
        float pitch;
    };
    struct StopEffectsCommand {};
    enum class VOLUME { MUSIC = 0, EFFECTS = 1, MASTER = 2 };
    struct VolumeCommand {
        VOLUME which;
        float volume;
    };
    using Command = std::variant<PlayMusicCommand, StopMusicCommand, PlayEffectCommand, StopEffectsCommand,
                                 VolumeCommand>;

    struct MusicTrack {
        std::shared_ptr<const AudioClip> clip;
        bool loop = true;
        int frame = 0;
    };
    struct Voice {
        std::shared_ptr<const AudioClip> clip;
        double position = 0.0;
        float step = 1.0f;
        float volume = 1.0f;
    };

    void Post(Command command);
    // Applies queued commands; the caller holds stateMutex.
    void ApplyPending();
    void Apply(Command& command);
    void StartFade(float target, float seconds);
    void FillRamps(int frames);
    void MixMusic(float* out, int frames);
    void MixEffects(float* out, int frames);
    void Publish();

    std::mutex queueMutex;
    std::vector<Command> pending;

    // Held by Mix while mixing; taken by the game thread only when it has to apply a backlog.
    std::mutex stateMutex;
    std::vector<Command> applying;
    MusicTrack music;
    MusicTrack nextMusic; // waits for the current music to fade out
    float nextFadeSeconds = 0.0f;
    float musicGain = 1.0f; // the fade position, 0..1
    float fadeTarget = 1.0f;
    float fadeStep = 0.0f; // gain change per frame; 0 when no fade runs
    bool stopAfterFade = false;
    // Volumes asked for, and the ones applied now (gliding towards them).
    float musicVolume = 1.0f;
    float effectsVolume = 1.0f;
    float masterVolume = 1.0f;
    float musicVolumeNow = 1.0f;
    float effectsVolumeNow = 1.0f;
    float masterVolumeNow = 1.0f;
    // Per-frame channel gains of the block being mixed.
    std::vector<float> musicRamp;
    std::vector<float> effectsRamp;
    std::vector<Voice> voices;

    std::atomic<bool> musicPlaying{false};
    std::atomic<int> activeEffects{0};
};

} // namespace km
