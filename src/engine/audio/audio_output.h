// Where audio channels send their sound: the two buses of the output (music and effects).
// The Mixer is the real one; tests put a recorder in its place to see what was asked to play.
// Game thread only.
#pragma once

#include "engine/audio/audio_clip.h"

#include <memory>

namespace km {

class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    virtual void PlayMusic(std::shared_ptr<const AudioClip> clip, bool loop = true,
                           float fadeSeconds = 0.0f) = 0;
    virtual void StopMusic(float fadeSeconds = 0.0f) = 0;
    virtual void SetMusicVolume(float volume) = 0;
    virtual void PlayEffect(std::shared_ptr<const AudioClip> clip, float volume = 1.0f,
                            float pitch = 1.0f) = 0;
    virtual void StopAllEffects() = 0;
    virtual void SetEffectsVolume(float volume) = 0;
};

} // namespace km
