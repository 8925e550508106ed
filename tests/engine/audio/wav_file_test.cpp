/*
 * Writes a small stereo clip to a temporary WAV file, reads the raw bytes back and checks the
 * header fields and samples at their fixed offsets.
 */
#include "engine/audio/wav_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>

namespace km {
namespace {

// Assembles a little-endian number from its highest byte down: 44 AC 00 00 gives 0xAC44, or 44100.
// The cast to unsigned char keeps bytes of 0x80 and above from being sign-extended into the upper
// bits.
std::uint32_t Read(const std::string& bytes, size_t at, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) {
        value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
    }
    return value;
}

TEST(WavFile, WritesSixteenBitPcmThatReadsBackAndClampsLoudSamples) {
    // The process id keeps test runs going on at the same time out of each other's folder.
    const auto dir = std::filesystem::temp_directory_path() / ("km_wav_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "clip.wav").string();
    const AudioClip clip("clip", 2, {0.0f, 0.5f, -0.5f, 1.0f, 3.0f, -3.0f});
    ASSERT_EQ(WavFile::Write(clip, path), "");

    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), 44u + 12u);
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(Read(bytes, 4, 4), 36u + 12u);
    EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(Read(bytes, 20, 2), 1u); // PCM
    EXPECT_EQ(Read(bytes, 22, 2), 2u); // channels
    EXPECT_EQ(Read(bytes, 24, 4), 44100u);
    EXPECT_EQ(Read(bytes, 34, 2), 16u);
    EXPECT_EQ(bytes.substr(36, 4), "data");
    EXPECT_EQ(Read(bytes, 40, 4), 12u);
    // Samples are clamped to -1..1, then scaled by 32767 and rounded: 0.5 gives 16383.5, hence
    // 16384, and -3 ends at -32767, not -32768.
    const std::int16_t expected[] = {0, 16384, -16384, 32767, 32767, -32767};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(static_cast<std::int16_t>(Read(bytes, 44 + 2 * i, 2)), expected[i]) << i;
    }

    const std::string bad = (dir / "no" / "such" / "folder.wav").string();
    const std::string why = WavFile::Write(clip, bad);
    EXPECT_NE(why.find(bad), std::string::npos) << why;
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace km
