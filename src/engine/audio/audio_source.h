// One audio channel on an object, feeding one bus of an AudioOutput (the Mixer unless bound
// otherwise): the music bus plays one clip at a time, from its start, looped or not; the
// effects bus plays overlapping one-shots, each at the channel's pitch when it starts. The
// channel's volume is its bus's volume. Game thread only; unbound, every call is silent.
#pragma once

#include "engine/audio/audio_clip.h"
#include "engine/core/component.h"

#include <memory>

namespace km {

class AudioOutput;

enum class AUDIO_BUS { MUSIC = 0, EFFECTS = 1 };

class AudioSource : public Component {
public:
    // Binds the channel and sends its volume to the bus. `output` must outlive the channel.
    void Bind(AudioOutput& output, AUDIO_BUS bus);

    std::shared_ptr<const AudioClip> clip;
    bool loop = false;
    // Playback-rate factor of the one-shots started from now on.
    float pitch = 1.0f;

    float volume() const { return volume_; }
    // Clamped to [0, 1].
    void SetVolume(float volume);

    // Music bus: starts `clip` from its beginning, replacing what played. Effects bus: `clip`
    // as a one-shot.
    void Play();
    // Effects bus: one more overlapping sound; the music bus ignores it.
    void PlayOneShot(std::shared_ptr<const AudioClip> oneShot);
    // Music bus: silence at once. Effects bus: every one-shot stops.
    void Stop();
    // Looped music plays until stopped; a clip that is not looped stops after its length of
    // real time.
    bool isPlaying() const;

private:
    AudioOutput* output = nullptr;
    AUDIO_BUS bus = AUDIO_BUS::EFFECTS;
    float volume_ = 1.0f;
    bool playing = false;
    bool playingLoop = false;
    double playingUntil = 0.0; // real time
};

} // namespace km
