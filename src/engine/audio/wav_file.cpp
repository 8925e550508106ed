/*
 * Writes a clip as a 16-bit PCM WAV file, building the header and samples in memory first and
 * returning an empty string on success or a message on failure.
 */
#include "engine/audio/wav_file.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>

namespace km {

namespace {

// Lowest byte first, as WAV wants: 0x1234 in 2 bytes becomes 0x34, 0x12.
void Put(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xffu));
    }
}

} // namespace

std::string WavFile::Write(const AudioClip& clip, const std::string& path) {
    const std::uint32_t channels = static_cast<std::uint32_t>(clip.Channels());
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(clip.Samples().size() * 2);
    std::string out;
    out.reserve(44 + dataBytes);
    out += "RIFF";
    // Counts what follows this field: the other 36 bytes of the 44-byte header, then the samples.
    Put(out, 36 + dataBytes, 4);
    out += "WAVEfmt ";
    Put(out, 16, 4);
    Put(out, 1, 2); // PCM
    Put(out, channels, 2);
    Put(out, AudioClip::kSampleRate, 4);
    Put(out, AudioClip::kSampleRate * channels * 2, 4);
    Put(out, channels * 2, 2);
    Put(out, 16, 2);
    out += "data";
    Put(out, dataBytes, 4);
    for (float sample : clip.Samples()) {
        const float clamped = std::isnan(sample) ? 0.0f : std::clamp(sample, -1.0f, 1.0f);
        const auto pcm = static_cast<std::int16_t>(std::lround(clamped * 32767.0f));
        Put(out, static_cast<std::uint16_t>(pcm), 2);
    }
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) {
        return "cannot write " + path + ": " + std::strerror(errno);
    }
    file.write(out.data(), static_cast<std::streamsize>(out.size()));
    // Closing flushes the stream, so a write that fails only then is still caught by the test
    // below.
    file.close();
    if (!file) {
        return "cannot write " + path + ": " + std::strerror(errno);
    }
    return {};
}

} // namespace km
