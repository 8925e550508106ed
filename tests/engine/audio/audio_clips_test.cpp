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

// Short clips keep their floats exactly; long ones (the tunes) are held as 16-bit samples and
// read back within half a step of 16-bit, loud samples clamped as a WAV file would clamp them.
TEST(AudioClip, LongClipsAreHeldAsSixteenBitWithinHalfAStep) {
    for (const float seconds : {0.5f, AudioClip::kPackedSeconds + 0.5f}) {
        Synthesizer::Buffer wave = Synthesizer::Tone(233.0f, seconds, WAVEFORM::TRIANGLE, 0.7f);
        wave[100] = 1.6f;
        wave[101] = -2.0f;
        const AudioClip clip("wave", 1, wave);
        const bool longClip = seconds > AudioClip::kPackedSeconds;
        EXPECT_EQ(clip.Packed(), longClip) << seconds;
        EXPECT_EQ(clip.Frames(), static_cast<int>(wave.size())) << seconds;
        const std::vector<float> back = clip.Samples();
        ASSERT_EQ(back.size(), wave.size());
        float worst = 0.0f;
        for (size_t i = 0; i < wave.size(); ++i) {
            const float expected = longClip ? std::clamp(wave[i], -1.0f, 1.0f) : wave[i];
            worst = std::max(worst, std::abs(back[i] - expected));
            ASSERT_EQ(clip.Sample(static_cast<int>(i), 1), back[i]) << i;
        }
        if (longClip) {
            EXPECT_LE(worst, 0.5f / AudioClip::kPackedScale);
            EXPECT_GT(worst, 0.0f) << "the samples went through 16 bits";
        } else {
            EXPECT_EQ(worst, 0.0f);
        }
    }
}

TEST(AudioClips, EveryNamedSoundIsAudibleBoundedAndShared) {
    const auto names = AudioClips::Names();
    for (const char* expected : {"UIClick",
                                 "tileSwap",
                                 "tileClear01",
                                 "tileClear08",
                                 "tileBombSmallExplode",
                                 "tileBombLineExplode",
                                 "tileBombColorExplode",
                                 "tileBombRandomExplode",
                                 "CoinGet",
                                 "CoinDrop",
                                 "KeyGet",
                                 "BonusMode",
                                 "Chain",
                                 "Tick",
                                 "tileDrop1",
                                 "tileDrop2",
                                 "_LevelCompleteTune",
                                 "Shuffle",
                                 "LadyBug",
                                 "_ThemeMusic",
                                 "_BgMusic6"}) {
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
        EXPECT_EQ(AudioClips::IsMusic(name), music);
        if (!music) {
            // Synthesis is repeatable: built afresh, the same samples.
            EXPECT_EQ(AudioClips::Synthesize(name)->Samples(), clip->Samples());
        }
        EXPECT_EQ(AudioClips::Load("Sounds/" + name), clip);
    }
}

// Effects are heard as short, soft-edged sounds; these few are meant to be longer.
bool IsLongEffect(const std::string& name) {
    return name == "KeyGet" || name == "BonusMode" || name == "_LevelCompleteTune";
}

bool IsMusic(const std::string& name) {
    return AudioClips::IsMusic(name);
}

// Played round, a seamless loop's first sample carries on from its last: the notes ringing at
// the end go on sounding. A loop cut off at its end would jump from the last sample back to
// silence, the click this guards against.
bool Continues(const std::vector<float>& samples) {
    const float seam = std::abs(samples.front() - samples.back());
    return seam < 0.3f * std::abs(samples.back()) + 1e-3f;
}

TEST(AudioClips, EffectsAreShortAndStartAndEndWithoutAClick) {
    for (const std::string& name : AudioClips::Names()) {
        if (IsMusic(name)) {
            continue;
        }
        SCOPED_TRACE(name);
        const auto clip = AudioClips::Load("Sounds/" + name);
        ASSERT_NE(clip, nullptr);
        const std::vector<float>& s = clip->Samples();
        if (IsLongEffect(name)) {
            EXPECT_LE(clip->Seconds(), 3.0f);
        } else {
            EXPECT_GE(clip->Seconds(), 0.04f);
            EXPECT_LE(clip->Seconds(), 0.3f);
        }
        const float peak = Peak(s);
        EXPECT_LT(std::abs(s.front()), 1e-3f);
        EXPECT_LT(std::abs(s.back()), 1e-3f) << "the sound dies away before it ends";
        // A soft attack: the first half millisecond stays well under the peak.
        const std::vector<float> onset(s.begin(), s.begin() + 22);
        EXPECT_LT(Peak(onset), 0.35f * peak);
    }
}

TEST(AudioClips, TheClearSoundsRiseOneStepPerPass) {
    int last = 0;
    for (int i = 1; i <= 8; ++i) {
        const auto clip = AudioClips::Load("Sounds/tileClear0" + std::to_string(i));
        ASSERT_NE(clip, nullptr);
        const int crossings = SignChanges(clip->Samples());
        EXPECT_GT(crossings, last) << "tileClear0" << i;
        last = crossings;
    }
}

TEST(AudioClips, MusicLoopsWholeBarsWithoutASeamAndStaysUnderTheEffects) {
    std::vector<float> lengths;
    for (const std::string& name : AudioClips::Names()) {
        if (!IsMusic(name)) {
            continue;
        }
        SCOPED_TRACE(name);
        const auto clip = AudioClips::Load("Sounds/" + name);
        ASSERT_NE(clip, nullptr);
        // 16 to 32 bars of four beats at 90 to 120 beats a minute.
        EXPECT_GE(clip->Seconds(), 16 * 4 * 60.0f / 120.0f);
        EXPECT_LE(clip->Seconds(), 32 * 4 * 60.0f / 90.0f);
        EXPECT_LE(Peak(clip->Samples()), 0.45f);
        EXPECT_TRUE(Continues(clip->Samples()))
            << clip->Samples().back() << " then " << clip->Samples().front();
        lengths.push_back(clip->Seconds());
    }
    ASSERT_EQ(lengths.size(), 7u);
    // The tunes differ: no two share a length (key, tempo or piece).
    std::sort(lengths.begin(), lengths.end());
    EXPECT_EQ(std::adjacent_find(lengths.begin(), lengths.end()), lengths.end());
}

TEST(Synthesizer, AFoldedLoopCarriesWhatRangOnPastItsEndToItsStart) {
    // A tone that starts near the end of a 1 s loop and rings on for 0.3 s.
    Synthesizer::Buffer buffer(44100, 0.0f);
    Synthesizer::MixInto(buffer, Synthesizer::Tone(440.0f, 0.3f, WAVEFORM::SINE, 0.5f), 0.9025f);
    const Synthesizer::Buffer unfolded = buffer;
    ASSERT_GT(buffer.size(), 44100u);
    Synthesizer::FoldLoop(buffer, 44100);
    ASSERT_EQ(buffer.size(), 44100u);
    EXPECT_GT(Peak(std::vector<float>(buffer.begin(), buffer.begin() + 8000)), 0.3f);
    for (size_t i = 0; i < 100; ++i) {
        EXPECT_FLOAT_EQ(buffer[i], unfolded[44100 + i]);
    }
    // The tone still rings at the seam: the fold keeps it going, a cut would not.
    EXPECT_GT(std::abs(unfolded[44099]), 0.05f);
    EXPECT_TRUE(Continues(buffer));
    Synthesizer::Buffer cut = unfolded;
    cut.resize(44100);
    EXPECT_FALSE(Continues(cut));
}

TEST(AudioClips, APrefetchedTuneIsTheOneLoadGivesAndUnknownPrefetchesAreLogged) {
    AudioClips::Prefetch("Sounds/_BgMusic4");
    AudioClips::Prefetch("Sounds/_BgMusic4");
    const auto clip = AudioClips::Load("Sounds/_BgMusic4");
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->Samples(), AudioClips::Synthesize("_BgMusic4")->Samples());
    EXPECT_EQ(AudioClips::Load("Sounds/_BgMusic4"), clip);
    for (const char* path : {"Sounds/NoSuchTune", "_BgMusic4"}) {
        test::LogCapture log;
        AudioClips::Prefetch(path);
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_NE(log.lines[0].find(path), std::string::npos);
    }
}

TEST(AudioClips, UnknownSoundIsNullWithOneLogLine) {
    for (const char* path : {"Sounds/NoSuchSound", "tileSwap", "Sounds/", "Levels/Level1"}) {
        test::LogCapture log;
        EXPECT_EQ(AudioClips::Load(path), nullptr) << path;
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_NE(log.lines[0].find(path), std::string::npos);
    }
    EXPECT_EQ(AudioClips::Synthesize("NoSuchSound"), nullptr);
    EXPECT_EQ(AudioClips::Synthesize("Sounds/tileSwap"), nullptr) << "a name, not a path";
}

} // namespace
} // namespace km
