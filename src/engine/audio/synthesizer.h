// Builds sounds from code (no sound files are shipped): tones, chirps, noise bursts, envelopes
// and note sequences, as mono float buffers at AudioClip::kSampleRate. Deterministic: the same
// call gives the same samples (noise comes from a seed, never a clock).
#pragma once

#include "engine/audio/audio_clip.h"

#include <cstdint>
#include <string>
#include <vector>

namespace km {

enum class WAVEFORM { SINE = 0, SQUARE = 1, TRIANGLE = 2, SAW = 3 };

// Attack-decay-sustain-release over a sound's own length: the release ends with the sound.
struct Envelope {
    float attackSeconds = 0.004f; // a few milliseconds keep the start from clicking
    float decaySeconds = 0.0f;
    float sustainLevel = 1.0f;
    float releaseSeconds = 0.02f;
};

class Synthesizer {
public:
    using Buffer = std::vector<float>;

    struct Note {
        int midi;    // 69 = A4 (440 Hz); below 0 a rest
        float beats; // length in beats
    };

    // One sine partial of a struck sound: a multiple of the base frequency (need not be whole),
    // its level and how fast it dies away (1/e per `1 / decayPerSecond` seconds).
    struct Partial {
        float ratio;
        float level;
        float decayPerSecond;
    };

    static int FramesFor(float seconds);
    static float NoteHz(int midiNote);

    static Buffer Tone(float hz, float seconds, WAVEFORM wave, float amplitude,
                       const Envelope& envelope = {});
    // Frequency sliding exponentially from `fromHz` to `toHz`.
    static Buffer Chirp(float fromHz, float toHz, float seconds, WAVEFORM wave, float amplitude,
                        const Envelope& envelope = {});
    // White noise; `smoothing` in [0, 1) is a one-pole low-pass (0 = bright hiss, 0.95 = rumble).
    static Buffer Noise(float seconds, float amplitude, std::uint32_t seed, float smoothing,
                        const Envelope& envelope = {});
    // Each note a tone of its length shaped by `envelope`; rests are silence.
    static Buffer Melody(const std::vector<Note>& notes, float beatsPerMinute, WAVEFORM wave, float amplitude,
                         const Envelope& envelope);

    // A plucked or struck note: partials that each decay on their own, after a raised-cosine
    // attack of `attackSeconds`; the last few milliseconds fade to silence, so it never clicks.
    static Buffer Struck(float hz, float seconds, const std::vector<Partial>& partials, float amplitude,
                         float attackSeconds = 0.003f);
    // Noise through a filter whose corner slides exponentially from `fromHz` to `toHz`: a
    // two-pole low-pass (a muffled burst) or, with `highPass`, the part above a one-pole corner
    // (a hiss).
    static Buffer SweptNoise(float seconds, float amplitude, std::uint32_t seed, float fromHz, float toHz,
                             bool highPass, const Envelope& envelope = {});

    static void ApplyEnvelope(Buffer& buffer, const Envelope& envelope);
    // Cuts `buffer` to `loopFrames` and adds what rang on past the end onto its start, so the
    // sound loops without a seam: the last frame runs on into the first as if it had played on.
    static void FoldLoop(Buffer& buffer, int loopFrames);
    // Adds `source` (times `gain`) into `target` from `atSeconds`, growing `target` as needed.
    static void MixInto(Buffer& target, const Buffer& source, float atSeconds, float gain = 1.0f);
    // Scales so the loudest sample is `peak` (silence stays silent).
    static void Normalize(Buffer& buffer, float peak);

    static AudioClip ToClip(std::string name, Buffer mono);
};

} // namespace km
