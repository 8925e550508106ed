/*
 * Queues sound commands from the posting thread and turns them into stereo blocks for the audio
 * callback. Play, stop and volume calls check their arguments and go through Post into pending;
 * Mix applies them in order, fills the volume ramps, adds music and voices to the buffer and
 * limits the sum. queueMutex guards only the queue, and stateMutex the rest of the mixing state.
 * Post lets go of the first before it takes the second, so the two threads cannot deadlock.
 */
#include "engine/audio/mixer.h"

#include "engine/core/log.h"

#include <algorithm>
#include <cmath>

namespace km {

namespace {

// Beyond this many unapplied commands nobody is mixing (no device, or a stalled one): the
// poster applies them itself.
constexpr size_t kMaxPendingCommands = 256;

// Tests for NaN first, because std::clamp would hand it through and one such volume would spoil
// the samples it is multiplied with.
float Clamp01(float value) {
    return std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
}

// Sounds that pile up past this level are bent smoothly towards full scale instead of being cut
// flat, which would crackle.
constexpr float kLimiterKnee = 0.9f;

float Limit(float sample) {
    const float level = std::abs(sample);
    if (level <= kLimiterKnee) {
        return sample;
    }
    const float room = 1.0f - kLimiterKnee;
    // The slope of tanh is 1 at 0, so the curve leaves the knee without a corner. A level of 1.2
    // gives 0.9 + 0.1 * tanh(3), about 0.9995.
    return std::copysign(kLimiterKnee + room * std::tanh((level - kLimiterKnee) / room), sample);
}

// Negative, NaN and infinite times become 0, which Apply takes as no fade.
float ValidSeconds(float seconds) {
    return std::isfinite(seconds) && seconds > 0.0f ? seconds : 0.0f;
}

} // namespace

Mixer& Mixer::Shared() {
    static Mixer mixer;
    return mixer;
}

Mixer::Mixer() {
    pending.reserve(kMaxPendingCommands);
    applying.reserve(kMaxPendingCommands);
    // Room for the voice that pushes out the oldest, so the callback never allocates for voices.
    voices.reserve(kMaxEffectVoices + 1);
    musicRamp.reserve(4096);
    effectsRamp.reserve(4096);
}

void Mixer::PlayMusic(std::shared_ptr<const AudioClip> clip, bool loop, float fadeSeconds) {
    // An empty clip has to stop here: MixMusic reads a frame before it compares the position with
    // the length.
    if (!clip || clip->Frames() == 0) {
        TQDebug::LogWarning("Mixer: PlayMusic without a clip; the music is left as it is");
        return;
    }
    Post(PlayMusicCommand{std::move(clip), loop, ValidSeconds(fadeSeconds)});
}

void Mixer::StopMusic(float fadeSeconds) {
    Post(StopMusicCommand{ValidSeconds(fadeSeconds)});
}

void Mixer::SetMusicVolume(float volume) {
    Post(VolumeCommand{VOLUME::MUSIC, Clamp01(volume)});
}

void Mixer::PlayEffect(std::shared_ptr<const AudioClip> clip, float volume, float pitch) {
    if (!clip || clip->Frames() == 0) {
        TQDebug::LogWarning("Mixer: PlayEffect without a clip");
        return;
    }
    if (!std::isfinite(pitch)) {
        pitch = 1.0f;
    }
    Post(PlayEffectCommand{std::move(clip), Clamp01(volume), std::clamp(pitch, kMinPitch, kMaxPitch)});
}

void Mixer::StopAllEffects() {
    Post(StopEffectsCommand{});
}

void Mixer::SetEffectsVolume(float volume) {
    Post(VolumeCommand{VOLUME::EFFECTS, Clamp01(volume)});
}

void Mixer::SetMasterVolume(float volume) {
    Post(VolumeCommand{VOLUME::MASTER, Clamp01(volume)});
}

// Normally only queues. The command that brings the queue to kMaxPendingCommands makes the poster
// take the whole backlog and apply it in posting order, after queueMutex is free again.
void Mixer::Post(Command command) {
    std::vector<Command> backlog;
    {
        std::lock_guard lock(queueMutex);
        pending.push_back(std::move(command));
        if (pending.size() < kMaxPendingCommands) {
            return;
        }
        backlog.swap(pending);
        pending.reserve(kMaxPendingCommands);
    }
    std::lock_guard state(stateMutex);
    for (Command& c : backlog) {
        Apply(c);
    }
    Publish();
}

void Mixer::ApplyPending() {
    {
        // Never wait for the game thread: what it is posting now is applied next time.
        std::unique_lock lock(queueMutex, std::try_to_lock);
        if (!lock.owns_lock() || pending.empty()) {
            return;
        }
        // Trading the two vectors keeps the lock short and both capacities in use, so the callback
        // does not allocate here. It relies on applying being empty, which the clear below
        // ensures.
        applying.swap(pending);
    }
    for (Command& command : applying) {
        Apply(command);
    }
    applying.clear();
}

void Mixer::Apply(Command& command) {
    if (auto* play = std::get_if<PlayMusicCommand>(&command)) {
        MusicTrack track{std::move(play->clip), play->loop, 0};
        if (music.clip && play->fadeSeconds > 0.0f) {
            // Replaces a track that was already waiting, so of several requests made during one
            // fade the last one plays.
            nextMusic = std::move(track);
            nextFadeSeconds = play->fadeSeconds;
            stopAfterFade = true;
            StartFade(0.0f, play->fadeSeconds);
        } else {
            music = std::move(track);
            nextMusic = {};
            stopAfterFade = false;
            fadeStep = 0.0f;
            musicGain = play->fadeSeconds > 0.0f ? 0.0f : 1.0f;
            if (play->fadeSeconds > 0.0f) {
                StartFade(1.0f, play->fadeSeconds);
            }
        }
    } else if (auto* stop = std::get_if<StopMusicCommand>(&command)) {
        nextMusic = {};
        if (music.clip && stop->fadeSeconds > 0.0f) {
            stopAfterFade = true;
            StartFade(0.0f, stop->fadeSeconds);
        } else {
            music = {};
            stopAfterFade = false;
            fadeStep = 0.0f;
            musicGain = 1.0f;
        }
    } else if (auto* effect = std::get_if<PlayEffectCommand>(&command)) {
        if (static_cast<int>(voices.size()) >= kMaxEffectVoices) {
            voices.erase(voices.begin());
        }
        voices.push_back(Voice{std::move(effect->clip), 0.0, effect->pitch, effect->volume});
    } else if (std::holds_alternative<StopEffectsCommand>(command)) {
        voices.clear();
    } else if (auto* volume = std::get_if<VolumeCommand>(&command)) {
        switch (volume->which) {
        case VOLUME::MUSIC:
            musicVolume = volume->volume;
            break;
        case VOLUME::EFFECTS:
            effectsVolume = volume->volume;
            break;
        case VOLUME::MASTER:
            masterVolume = volume->volume;
            break;
        }
        // Nothing sounds: nothing to glide.
        if (!music.clip && !nextMusic.clip && voices.empty()) {
            musicVolumeNow = musicVolume;
            effectsVolumeNow = effectsVolume;
            masterVolumeNow = masterVolume;
        }
    }
}

void Mixer::StartFade(float target, float seconds) {
    fadeTarget = target;
    const float frames = seconds * static_cast<float>(kSampleRate);
    // Measured from the present gain, so a fade that interrupts another starts without a jump.
    // From 1 to 0 over 1000 frames the step is -0.001; 0 is kept for no fade running.
    fadeStep = frames >= 1.0f ? (target - musicGain) / frames : 0.0f;
    if (fadeStep == 0.0f) {
        // Already there (or no time to fade): finish on the next frame.
        fadeStep = target >= musicGain ? 1.0f : -1.0f;
    }
}

// Must run before the mixing methods, which index the ramps by frame. Each volume moves by at most
// 1/256 per frame, so going from 1 to 0.5 takes 128 frames, and a glide can carry on into the next
// block.
void Mixer::FillRamps(int frames) {
    constexpr float kStep = 1.0f / kVolumeRampFrames;
    auto glide = [kStep](float& now, float target) {
        now = now < target ? std::min(target, now + kStep) : std::max(target, now - kStep);
    };
    const size_t n = static_cast<size_t>(std::max(frames, 0));
    musicRamp.resize(n);
    effectsRamp.resize(n);
    for (size_t i = 0; i < n; ++i) {
        glide(musicVolumeNow, musicVolume);
        glide(effectsVolumeNow, effectsVolume);
        glide(masterVolumeNow, masterVolume);
        musicRamp[i] = musicVolumeNow * masterVolumeNow;
        effectsRamp[i] = effectsVolumeNow * masterVolumeNow;
    }
}

void Mixer::MixMusic(float* out, int frames) {
    for (int i = 0; i < frames && music.clip; ++i) {
        const AudioClip& clip = *music.clip;
        const float gain = musicGain * musicRamp[static_cast<size_t>(i)];
        out[2 * i] += gain * clip.Sample(music.frame, 0);
        out[2 * i + 1] += gain * clip.Sample(music.frame, 1);

        if (++music.frame >= clip.Frames()) {
            if (music.loop) {
                music.frame = 0;
            } else {
                // Gives up this track's hold on the clip, so the reference taken above must not be
                // used past this point.
                music = {};
            }
        }
        if (fadeStep != 0.0f) {
            musicGain += fadeStep;
            if ((fadeStep > 0.0f && musicGain >= fadeTarget) ||
                (fadeStep < 0.0f && musicGain <= fadeTarget)) {
                musicGain = fadeTarget;
                fadeStep = 0.0f;
                if (stopAfterFade) {
                    stopAfterFade = false;
                    // At gain 0 the waiting track takes over in the middle of the block; if there
                    // is none, the loop condition ends the mixing.
                    music = std::move(nextMusic);
                    nextMusic = {};
                    musicGain = 1.0f;
                    if (music.clip) {
                        musicGain = 0.0f;
                        StartFade(1.0f, nextFadeSeconds);
                    }
                }
            }
        }
    }
    // A clip that ended on its own hands over to one waiting behind it.
    if (!music.clip && nextMusic.clip) {
        // The loop above has ended by now, so the new track's first sample comes with the next
        // block.
        music = std::move(nextMusic);
        nextMusic = {};
        stopAfterFade = false;
        musicGain = 0.0f;
        StartFade(1.0f, nextFadeSeconds);
    }
}

void Mixer::MixEffects(float* out, int frames) {
    for (Voice& voice : voices) {
        const AudioClip& clip = *voice.clip;
        const int length = clip.Frames();
        for (int i = 0; i < frames; ++i) {
            const float gain = voice.volume * effectsRamp[static_cast<size_t>(i)];
            // The position is fractional: at 10.25 the output is 0.75 of frame 10 plus 0.25 of
            // frame 11. Past the last frame the neighbour counts as 0.
            const int at = static_cast<int>(voice.position);
            if (at >= length) {
                break;
            }
            // Linear interpolation between neighbouring frames resamples for pitch.
            const float frac = static_cast<float>(voice.position - at);
            for (int channel = 0; channel < 2; ++channel) {
                const float a = clip.Sample(at, channel);
                const float b = at + 1 < length ? clip.Sample(at + 1, channel) : 0.0f;
                out[2 * i + channel] += gain * (a + (b - a) * frac);
            }
            voice.position += voice.step;
        }
    }
    std::erase_if(voices, [](const Voice& v) { return static_cast<int>(v.position) >= v.clip->Frames(); });
}

void Mixer::Publish() {
    // A waiting track counts as playing, so a handover between blocks is not reported as silence.
    musicPlaying = music.clip != nullptr || nextMusic.clip != nullptr;
    activeEffects = static_cast<int>(voices.size());
}

// Holds stateMutex for the whole block. The buffer is cleared first because music and voices add
// to it, and limiting comes last because it has to see their sum.
void Mixer::Mix(float* interleavedStereo, int frames) {
    std::lock_guard state(stateMutex);
    ApplyPending();
    std::fill(interleavedStereo, interleavedStereo + 2 * static_cast<size_t>(std::max(frames, 0)), 0.0f);
    FillRamps(frames);
    MixMusic(interleavedStereo, frames);
    MixEffects(interleavedStereo, frames);
    for (int i = 0; i < 2 * frames; ++i) {
        interleavedStereo[i] = Limit(interleavedStereo[i]);
    }
    Publish();
}

} // namespace km
