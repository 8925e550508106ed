/*
 * Turns play, stop and volume calls into calls on the bound output. Whether something still sounds
 * is worked out from the clock alone, without asking the output. A channel that is not bound
 * therefore keeps the same play state as a bound one.
 */
#include "engine/audio/audio_source.h"

#include "engine/audio/audio_output.h"
#include "engine/core/time.h"

#include <algorithm>
#include <cmath>

namespace km {

void AudioSource::Bind(AudioOutput& out, AUDIO_BUS onBus) {
    output = &out;
    bus = onBus;
    SetVolume(volume_);
}

void AudioSource::SetVolume(float volume) {
    volume_ = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
    if (!output) {
        return;
    }
    if (bus == AUDIO_BUS::MUSIC) {
        output->SetMusicVolume(volume_);
    } else {
        output->SetEffectsVolume(volume_);
    }
}

void AudioSource::Play() {
    if (!clip) {
        return;
    }
    if (bus == AUDIO_BUS::EFFECTS) {
        PlayOneShot(clip);
        return;
    }
    if (output) {
        output->PlayMusic(clip, loop);
    }
    playing = true;
    playingLoop = loop;
    playingUntil = Time::realtimeSinceStartup() + clip->Seconds();
}

void AudioSource::PlayOneShot(std::shared_ptr<const AudioClip> oneShot) {
    if (!oneShot || bus != AUDIO_BUS::EFFECTS) {
        return;
    }
    // A 2 s clip at pitch 0.5 lasts 4 s; the floor keeps a pitch of zero from dividing by zero.
    const double endsAt = Time::realtimeSinceStartup() + oneShot->Seconds() / std::max(pitch, 0.01f);
    if (output) {
        output->PlayEffect(std::move(oneShot), 1.0f, pitch);
    }
    // Asked before playing is set, so the end time of a sound already stopped does not count.
    playingUntil = isPlaying() ? std::max(playingUntil, endsAt) : endsAt;
    playing = true;
    playingLoop = false;
}

void AudioSource::Stop() {
    if (output) {
        if (bus == AUDIO_BUS::MUSIC) {
            output->StopMusic();
        } else {
            output->StopAllEffects();
        }
    }
    playing = false;
}

bool AudioSource::isPlaying() const {
    return playing && (playingLoop || Time::realtimeSinceStartup() < playingUntil);
}

} // namespace km
