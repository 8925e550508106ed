#include "engine/audio/audio_clips.h"
#include "engine/audio/synthesizer.h"

#include "foundation/log_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace km {
namespace {

float Peak(const std::vector<float>& samples) {
    float peak = 0.0f;
    for (float s : samples) {
        peak = std::max(peak, std::abs(s));
    }
    return peak;
}

int SignChanges(const std::vector<float>& samples) {
    int changes = 0;
    for (size_t i = 1; i < samples.size(); ++i) {
        changes += (samples[i - 1] < 0.0f) != (samples[i] < 0.0f) ? 1 : 0;
    }
    return changes;
}

TEST(Synthesizer, TonesChirpsNoiseAndMelodiesHaveTheAskedShape) {
    using S = Synthesizer;
    const auto tone = S::Tone(440.0f, 1.0f, WAVEFORM::SINE, 0.5f);
    EXPECT_EQ(tone.size(), 44100u);
    EXPECT_NEAR(SignChanges(tone), 880, 4);
    EXPECT_NEAR(Peak(tone), 0.5f, 0.01f);
    EXPECT_LT(std::abs(tone.front()), 1e-6f) << "the attack starts from silence";
    EXPECT_LT(std::abs(tone.back()), 0.01f) << "the release ends in silence";

    // The second half of a rising chirp crosses zero more often than the first.
    const auto chirp = S::Chirp(200.0f, 800.0f, 1.0f, WAVEFORM::SINE, 1.0f);
    const std::vector<float> first(chirp.begin(), chirp.begin() + 22050),
        second(chirp.begin() + 22050, chirp.end());
    EXPECT_GT(SignChanges(second), SignChanges(first) * 3 / 2);

    EXPECT_EQ(S::Noise(0.1f, 1.0f, 5u, 0.5f), S::Noise(0.1f, 1.0f, 5u, 0.5f));
    EXPECT_NE(S::Noise(0.1f, 1.0f, 5u, 0.5f), S::Noise(0.1f, 1.0f, 6u, 0.5f));
    EXPECT_GT(SignChanges(S::Noise(0.1f, 1.0f, 5u, 0.0f)), SignChanges(S::Noise(0.1f, 1.0f, 5u, 0.95f)) * 3);

    // Four beats at 120 bpm are two seconds, rests included.
    const auto melody = S::Melody({{60, 1}, {-1, 2}, {67, 1}}, 120.0f, WAVEFORM::SQUARE, 0.3f, Envelope{});
    EXPECT_EQ(melody.size(), 88200u);
    EXPECT_EQ(Peak(std::vector<float>(melody.begin() + 23000, melody.begin() + 64000)), 0.0f);
}

TEST(AudioClips, EveryNamedSoundIsAudibleBoundedAndShared) {
    const auto names = AudioClips::Names();
    for (const char* expected : {"UIClick", "tileSwap", "tileClear01", "tileClear08", "tileBombSmallExplode",
                                 "tileBombLineExplode", "tileBombColorExplode", "CoinGet", "KeyGet",
                                 "_LevelCompleteTune", "Shuffle", "LadyBug", "_ThemeMusic", "_BgMusic6"}) {
        EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;
    }
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const auto clip = AudioClips::Load(std::string(AudioClips::kSoundsFolder) + name);
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->Name(), name);
        EXPECT_GT(Peak(clip->Samples()), 0.1f);
        EXPECT_LE(Peak(clip->Samples()), 0.75f) << "room left for overlapping sounds";
        const bool music = name.starts_with("_") && name.find("Music") != std::string::npos;
        EXPECT_EQ(clip->Seconds() > 10.0f, music);
        EXPECT_EQ(AudioClips::Load("Sounds/" + name), clip);
    }
}

TEST(AudioClips, UnknownSoundIsNullWithOneLogLine) {
    for (const char* path : {"Sounds/NoSuchSound", "tileSwap", "Sounds/", "Levels/Level1"}) {
        test::LogCapture log;
        EXPECT_EQ(AudioClips::Load(path), nullptr) << path;
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_NE(log.lines[0].find(path), std::string::npos);
    }
}

} // namespace
} // namespace km
