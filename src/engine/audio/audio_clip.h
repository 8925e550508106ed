// A sound held in memory: PCM at the mixer's rate (44100 Hz), one or two channels, samples
// interleaved for stereo. Short clips keep their float samples; clips longer than
// kPackedSeconds (the tunes) are kept as 16-bit samples, half the memory, at the precision the
// sound device plays anyway. Clips are immutable once built and shared between voices.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace km {

class AudioClip {
public:
    static constexpr int kSampleRate = 44100;
    // Longer clips are stored as 16-bit samples.
    static constexpr float kPackedSeconds = 4.0f;
    static constexpr float kPackedScale = 32767.0f;

    AudioClip() = default;
    // `channels` is 1 (mono) or 2 (stereo, interleaved L R).
    AudioClip(std::string name, int channels, std::vector<float> samples);

    const std::string& Name() const { return name; }
    int Channels() const { return channels; }
    int Frames() const { return static_cast<int>(SampleCount()) / channels; }
    float Seconds() const { return static_cast<float>(Frames()) / kSampleRate; }
    // Whether the samples are held as 16-bit.
    bool Packed() const { return !packed.empty(); }
    // Every sample, interleaved, as floats (a packed clip's are made for the call).
    std::vector<float> Samples() const;
    // One channel's sample at a frame; a mono clip gives the same for both channels.
    float Sample(int frame, int channel) const {
        const size_t at = static_cast<size_t>(frame) * channels + (channels == 2 ? channel : 0);
        return packed.empty() ? samples[at] : static_cast<float>(packed[at]) * (1.0f / kPackedScale);
    }

private:
    size_t SampleCount() const { return packed.empty() ? samples.size() : packed.size(); }

    std::string name;
    int channels = 1;
    std::vector<float> samples;
    std::vector<std::int16_t> packed;
};

} // namespace km
