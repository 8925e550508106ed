// A sound held in memory: float PCM at the mixer's rate (44100 Hz), one or two channels,
// samples interleaved for stereo. Clips are immutable once built and shared between voices.
#pragma once

#include <string>
#include <vector>

namespace km {

class AudioClip {
public:
    static constexpr int kSampleRate = 44100;

    AudioClip() = default;
    // `channels` is 1 (mono) or 2 (stereo, interleaved L R).
    AudioClip(std::string name, int channels, std::vector<float> samples);

    const std::string& Name() const { return name; }
    int Channels() const { return channels; }
    int Frames() const { return static_cast<int>(samples.size()) / channels; }
    float Seconds() const { return static_cast<float>(Frames()) / kSampleRate; }
    const std::vector<float>& Samples() const { return samples; }
    // One channel's sample at a frame; a mono clip gives the same for both channels.
    float Sample(int frame, int channel) const {
        return samples[static_cast<size_t>(frame) * channels + (channels == 2 ? channel : 0)];
    }

private:
    std::string name;
    int channels = 1;
    std::vector<float> samples;
};

} // namespace km
