// Writes a clip as a 16-bit PCM WAV file, to hear or inspect a synthesized sound outside the
// game. Samples beyond [-1, 1] are clamped.
#pragma once

#include "engine/audio/audio_clip.h"

#include <string>

namespace km {

class WavFile {
public:
    // Empty on success; otherwise the reason, naming the path.
    static std::string Write(const AudioClip& clip, const std::string& path);
};

} // namespace km
