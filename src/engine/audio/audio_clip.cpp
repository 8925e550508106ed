/*
 * Picks a clip's storage once, at construction, by its length, and turns either form back into
 * floats on request.
 */
#include "engine/audio/audio_clip.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace km {

AudioClip::AudioClip(std::string name, int channels, std::vector<float> floats)
    : name(std::move(name)), channels(channels) {
    assert((channels == 1 || channels == 2) && "AudioClip: channels must be 1 or 2");
    assert(floats.size() % static_cast<size_t>(channels) == 0 && "AudioClip: partial stereo frame");
    // Length is counted in frames, so stereo gets the same limit: 176400 frames, exactly 4 s,
    // still stay float.
    if (static_cast<float>(floats.size() / static_cast<size_t>(channels)) <= kPackedSeconds * kSampleRate) {
        samples = std::move(floats);
        return;
    }
    // Rounded as a 16-bit WAV file stores them, so a packed clip writes out unchanged.
    packed.resize(floats.size());
    std::transform(floats.begin(), floats.end(), packed.begin(), [](float s) {
        // clamp would pass NaN through to lround, which has no specified result for it, so NaN
        // becomes silence; 0.5 is stored as 16384, -1 as -32767.
        const float clamped = std::isnan(s) ? 0.0f : std::clamp(s, -1.0f, 1.0f);
        return static_cast<std::int16_t>(std::lround(clamped * kPackedScale));
    });
}

std::vector<float> AudioClip::Samples() const {
    // An empty clip also returns here, with an empty vector.
    if (packed.empty()) {
        return samples;
    }
    std::vector<float> out(packed.size());
    std::transform(packed.begin(), packed.end(), out.begin(),
                   [](std::int16_t s) { return static_cast<float>(s) * (1.0f / kPackedScale); });
    return out;
}

} // namespace km
