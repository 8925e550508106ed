/*
 * Computes sounds sample by sample into mono float buffers. The generators turn seconds into
 * frames, fill a buffer from an oscillator or a noise register, and shape its loudness through
 * ApplyEnvelope or, in Struck, through fades of its own. Melody builds on Tone, which builds on
 * Chirp, and places its notes with MixInto. No state is shared between calls, so each result
 * depends on the arguments alone. FoldLoop, Normalize and ToClip work on a finished buffer.
 */
#include "engine/audio/synthesizer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace km {

namespace {

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
constexpr int kMidiA4 = 69;
constexpr float kHzA4 = 440.0f;

// One cycle of the waveform at `phase` in [0, 1).
float Wave(WAVEFORM wave, float phase) {
    switch (wave) {
    case WAVEFORM::SINE:
        return std::sin(kTwoPi * phase);
    case WAVEFORM::SQUARE:
        return phase < 0.5f ? 1.0f : -1.0f;
    case WAVEFORM::TRIANGLE:
        return phase < 0.5f ? 4.0f * phase - 1.0f : 3.0f - 4.0f * phase;
    case WAVEFORM::SAW:
        return 2.0f * phase - 1.0f;
    }
    return 0.0f;
}

} // namespace

// Rounds to the nearest frame; a negative length gives 0 frames, so callers can size a buffer with
// it.
int Synthesizer::FramesFor(float seconds) {
    return std::max(0, static_cast<int>(std::lround(seconds * AudioClip::kSampleRate)));
}

// Twelve notes double the frequency: 81 gives 880 Hz, 57 gives 220 Hz.
float Synthesizer::NoteHz(int midiNote) {
    return kHzA4 * std::pow(2.0f, static_cast<float>(midiNote - kMidiA4) / 12.0f);
}

Synthesizer::Buffer Synthesizer::Tone(float hz, float seconds, WAVEFORM wave, float amplitude,
                                      const Envelope& envelope) {
    return Chirp(hz, hz, seconds, wave, amplitude, envelope);
}

Synthesizer::Buffer Synthesizer::Chirp(float fromHz, float toHz, float seconds, WAVEFORM wave,
                                       float amplitude, const Envelope& envelope) {
    const int frames = FramesFor(seconds);
    Buffer out(static_cast<size_t>(frames));
    // Spread over frames - 1 steps so that the frequency reaches toHz at the last frame; halfway
    // from 200 to 800 Hz it is 400. toHz has to be positive for the logarithm.
    const float ratio =
        frames > 1 && fromHz > 0.0f ? std::log(toHz / fromHz) / static_cast<float>(frames - 1) : 0.0f;
    double phase = 0.0;
    for (int i = 0; i < frames; ++i) {
        out[static_cast<size_t>(i)] = amplitude * Wave(wave, static_cast<float>(phase));
        const float hz = fromHz * std::exp(ratio * static_cast<float>(i));
        // Adding up the phase keeps the wave continuous while the pitch moves, and dropping whole
        // cycles keeps it in the range Wave expects.
        phase += hz / AudioClip::kSampleRate;
        phase -= std::floor(phase);
    }
    ApplyEnvelope(out, envelope);
    return out;
}

Synthesizer::Buffer Synthesizer::Noise(float seconds, float amplitude, std::uint32_t seed, float smoothing,
                                       const Envelope& envelope) {
    const int frames = FramesFor(seconds);
    Buffer out(static_cast<size_t>(frames));
    // A state of 0 would stay 0 through every shift and xor, so seed 0 shares the sequence of seed
    // 1.
    std::uint32_t state = seed ? seed : 1u;
    float filtered = 0.0f;
    // Kept below 1 so that makeUp stays finite; at 0.75 it is 2.
    smoothing = std::clamp(smoothing, 0.0f, 0.999f);
    // A low-pass loses loudness; make some of it up so dark noise is still heard.
    const float makeUp = 1.0f / std::sqrt(1.0f - smoothing);
    for (int i = 0; i < frames; ++i) {
        // xorshift32: fast, and the same bytes on every machine.
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // The state runs from 1 to 2^32 - 1, so dividing by 2^31 and taking 1 off gives about -1
        // to 1.
        const float white = static_cast<float>(state) / 2147483648.0f - 1.0f;
        filtered = smoothing * filtered + (1.0f - smoothing) * white;
        out[static_cast<size_t>(i)] = std::clamp(amplitude * filtered * makeUp, -1.0f, 1.0f);
    }
    ApplyEnvelope(out, envelope);
    return out;
}

Synthesizer::Buffer Synthesizer::Melody(const std::vector<Note>& notes, float beatsPerMinute, WAVEFORM wave,
                                        float amplitude, const Envelope& envelope) {
    // At 120 beats per minute a beat is 0.5 s. The tempo must be above 0.
    const float secondsPerBeat = 60.0f / beatsPerMinute;
    float beats = 0.0f;
    for (const Note& note : notes) {
        beats += note.beats;
    }
    Buffer out(static_cast<size_t>(FramesFor(beats * secondsPerBeat)));
    float at = 0.0f;
    for (const Note& note : notes) {
        const float seconds = note.beats * secondsPerBeat;
        if (note.midi >= 0) {
            MixInto(out, Tone(NoteHz(note.midi), seconds, wave, amplitude, envelope), at);
        }
        // A rest only moves the start of what follows, leaving the zeros already in the buffer.
        at += seconds;
    }
    // Rounding of note starts may run a frame past the end; the loop length is the beat count.
    out.resize(static_cast<size_t>(FramesFor(beats * secondsPerBeat)));
    return out;
}

Synthesizer::Buffer Synthesizer::Struck(float hz, float seconds, const std::vector<Partial>& partials,
                                        float amplitude, float attackSeconds) {
    const int frames = FramesFor(seconds);
    Buffer out(static_cast<size_t>(frames), 0.0f);
    const float dt = 1.0f / AudioClip::kSampleRate;
    for (const Partial& partial : partials) {
        const float partialHz = hz * partial.ratio;
        if (partialHz <= 0.0f || partialHz >= AudioClip::kSampleRate / 2.0f) {
            continue; // above the output's range it would only alias
        }
        // A rotating phasor: one multiply per frame instead of a sine call, exact enough for
        // the few seconds a note lasts.
        const double step = kTwoPi * partialHz / AudioClip::kSampleRate;
        const double cosStep = std::cos(step), sinStep = std::sin(step);
        double c = 1.0, s = 0.0;
        // The factor per frame: after one second the level has been multiplied by
        // exp(-decayPerSecond).
        const float decay = std::exp(-partial.decayPerSecond * dt);
        float level = partial.level;
        for (int i = 0; i < frames; ++i) {
            out[static_cast<size_t>(i)] += level * static_cast<float>(s);
            // Holds the new cosine aside, because the sine's update still needs the old one.
            const double nc = c * cosStep - s * sinStep;
            s = s * cosStep + c * sinStep;
            c = nc;
            level *= decay;
        }
    }
    const int attack = std::min(frames, FramesFor(attackSeconds));
    const int fade = std::min(frames, FramesFor(0.008f));
    for (int i = 0; i < frames; ++i) {
        float gain = amplitude;
        if (i < attack) {
            gain *= 0.5f - 0.5f * std::cos(std::numbers::pi_v<float> * static_cast<float>(i) / attack);
        }
        if (i >= frames - fade) {
            // The last frame is multiplied by exactly 0. The branch is reached only with fade
            // above 0, so the division is defined.
            gain *= static_cast<float>(frames - 1 - i) / static_cast<float>(fade);
        }
        out[static_cast<size_t>(i)] *= gain;
    }
    return out;
}

Synthesizer::Buffer Synthesizer::SweptNoise(float seconds, float amplitude, std::uint32_t seed, float fromHz,
                                            float toHz, bool highPass, const Envelope& envelope) {
    const int frames = FramesFor(seconds);
    Buffer out(static_cast<size_t>(frames));
    std::uint32_t state = seed ? seed : 1u;
    const float ratio = frames > 1 && fromHz > 0.0f && toHz > 0.0f
                            ? std::log(toHz / fromHz) / static_cast<float>(frames - 1)
                            : 0.0f;
    float first = 0.0f, low = 0.0f;
    for (int i = 0; i < frames; ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        const float white = static_cast<float>(state) / 2147483648.0f - 1.0f;
        const float corner = std::min(fromHz * std::exp(ratio * static_cast<float>(i)), 20000.0f);
        // A higher corner gives a smaller a, so the filter follows the noise faster.
        const float a = std::exp(-kTwoPi * corner / AudioClip::kSampleRate);
        if (highPass) {
            low = (1.0f - a) * white + a * low;
            out[static_cast<size_t>(i)] = amplitude * (white - low);
        } else {
            // Two poles: a muffled burst, without the hiss one pole lets through.
            first = (1.0f - a) * white + a * first;
            low = (1.0f - a) * first + a * low;
            out[static_cast<size_t>(i)] = amplitude * low;
        }
    }
    ApplyEnvelope(out, envelope);
    return out;
}

void Synthesizer::FoldLoop(Buffer& buffer, int loopFrames) {
    if (loopFrames <= 0) {
        buffer.clear();
        return;
    }
    const size_t loop = static_cast<size_t>(loopFrames);
    if (buffer.size() < loop) {
        buffer.resize(loop, 0.0f);
        return;
    }
    // With a loop of 4 and 6 frames, frames 4 and 5 are added to 0 and 1; a tail longer than the
    // loop wraps round again.
    for (size_t i = loop; i < buffer.size(); ++i) {
        buffer[i % loop] += buffer[i];
    }
    buffer.resize(loop);
}

void Synthesizer::ApplyEnvelope(Buffer& buffer, const Envelope& envelope) {
    const int frames = static_cast<int>(buffer.size());
    const int attack = std::min(frames, FramesFor(envelope.attackSeconds));
    const int decay = FramesFor(envelope.decaySeconds);
    const int release = std::min(frames, FramesFor(envelope.releaseSeconds));
    const int releaseStart = frames - release;
    for (int i = 0; i < frames; ++i) {
        float gain = envelope.sustainLevel;
        if (i < attack) {
            gain = static_cast<float>(i) / static_cast<float>(attack);
        } else if (i < attack + decay) {
            const float t = static_cast<float>(i - attack) / static_cast<float>(decay);
            // With 100 attack frames, 200 decay frames and a sustain of 0.5, frame 200 has t = 0.5
            // and a gain of 0.75.
            gain = 1.0f + (envelope.sustainLevel - 1.0f) * t;
        }
        if (i >= releaseStart && release > 0) {
            // Multiplies the gain so far, so in a short sound the release also bends the attack or
            // decay. Three release frames get 3/4, 2/4 and 1/4, leaving 0 to the frame after the
            // end.
            gain *= static_cast<float>(frames - i) / static_cast<float>(release + 1);
        }
        buffer[static_cast<size_t>(i)] *= gain;
    }
}

// The sum is not limited and may pass 1. source must be another buffer than target, since growing
// target would change it too.
void Synthesizer::MixInto(Buffer& target, const Buffer& source, float atSeconds, float gain) {
    const size_t start = static_cast<size_t>(FramesFor(atSeconds));
    if (target.size() < start + source.size()) {
        target.resize(start + source.size(), 0.0f);
    }
    for (size_t i = 0; i < source.size(); ++i) {
        target[start + i] += gain * source[i];
    }
}

void Synthesizer::Normalize(Buffer& buffer, float peak) {
    float loudest = 0.0f;
    for (float sample : buffer) {
        loudest = std::max(loudest, std::abs(sample));
    }
    // Silence has no peak to scale, and dividing by 0 would fill the buffer with NaN.
    if (loudest <= 0.0f) {
        return;
    }
    const float scale = peak / loudest;
    for (float& sample : buffer) {
        sample *= scale;
    }
}

AudioClip Synthesizer::ToClip(std::string name, Buffer mono) {
    return AudioClip(std::move(name), 1, std::move(mono));
}

} // namespace km
