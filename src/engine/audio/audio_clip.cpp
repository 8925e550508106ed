#include "engine/audio/audio_clip.h"

#include <cassert>

namespace km {

AudioClip::AudioClip(std::string name, int channels, std::vector<float> samples)
    : name(std::move(name)), channels(channels), samples(std::move(samples)) {
    assert((channels == 1 || channels == 2) && "AudioClip: channels must be 1 or 2");
    assert(this->samples.size() % static_cast<size_t>(channels) == 0 && "AudioClip: partial stereo frame");
}

} // namespace km
