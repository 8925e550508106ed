/*
 * Plays small clips of known samples through a Mixer and compares the mixed output with values
 * worked out by hand. Each test queues commands on its own Mixer, then calls Mix directly through
 * MixFrames, so no audio device is involved and frame counts are exact. Output is interleaved
 * stereo: frame i has its left sample at out[2 * i] and its right at out[2 * i + 1]. A Mixer keeps
 * play positions, fades and gains between calls, so later checks in a test depend on how many
 * frames were mixed before.
 */
#include "engine/audio/mixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace km {
namespace {

using Buffer = std::vector<float>;

std::shared_ptr<const AudioClip> MonoClip(int frames, const std::function<float(int)>& sample) {
    std::vector<float> samples(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        samples[static_cast<size_t>(i)] = sample(i);
    }
    return std::make_shared<const AudioClip>("test", 1, std::move(samples));
}

std::shared_ptr<const AudioClip> Constant(int frames, float value) {
    return MonoClip(frames, [value](int) { return value; });
}

Buffer MixFrames(Mixer& mixer, int frames) {
    // The buffer starts at 99 rather than 0, so a Mix that added to its output or left frames
    // unwritten would fail the silence checks instead of passing by luck.
    Buffer out(static_cast<size_t>(2 * frames), 99.0f);
    mixer.Mix(out.data(), frames);
    return out;
}

// Frames (counted on the left channel) that are not silent.
int AudibleFrames(const Buffer& out) {
    int count = 0;
    for (size_t i = 0; i < out.size(); i += 2) {
        count += std::abs(out[i]) > 1e-6f ? 1 : 0;
    }
    return count;
}

TEST(Mixer, OneShotMixesInWithItsVolumesAndEnds) {
    struct Case {
        float effect, channel, master, expected;
    };
    // The three volumes multiply the clip's constant 0.5: the third case gives 0.5 * 1 * 0.5 * 0.5
    // = 0.125.
    const Case cases[] = {{1, 1, 1, 0.5f}, {0.5f, 1, 1, 0.25f}, {1, 0.5f, 0.5f, 0.125f}, {1, 0, 1, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        Mixer mixer;
        // Volumes set before anything is mixed must hold from frame 0; only a change while
        // sounding glides in.
        mixer.SetEffectsVolume(c.channel);
        mixer.SetMasterVolume(c.master);
        mixer.PlayEffect(Constant(100, 0.5f), c.effect);
        const Buffer out = MixFrames(mixer, 256);
        for (int i = 0; i < 99; ++i) {
            ASSERT_FLOAT_EQ(out[2 * i], c.expected) << i;
            ASSERT_FLOAT_EQ(out[2 * i + 1], c.expected) << i;
        }
        for (int i = 100; i < 256; ++i) {
            ASSERT_EQ(out[2 * i], 0.0f) << i;
        }
        EXPECT_EQ(mixer.ActiveEffects(), 0);
    }
}

TEST(Mixer, PitchResamplesTheClipLength) {
    const int frames = 1000;
    // A clip lasts frames / pitch output frames, so pitch 2 turns 1000 into 500. Pitch 100 must
    // give the same 250 as pitch 4, which pins the upper limit on pitch.
    const std::pair<float, int> cases[] = {
        {1.0f, 1000}, {2.0f, 500}, {0.5f, 2000}, {4.0f, 250}, {100.0f, 250}};
    for (const auto& [pitch, expected] : cases) {
        SCOPED_TRACE(pitch);
        Mixer mixer;
        mixer.PlayEffect(Constant(frames, 0.5f), 1.0f, pitch);
        const Buffer out = MixFrames(mixer, 3000);
        EXPECT_NEAR(AudibleFrames(out), expected, 1);
    }
    // Between samples the value is interpolated: pitch 0.5 over a ramp lands half-way.
    Mixer mixer;
    mixer.PlayEffect(MonoClip(10, [](int i) { return 0.1f * i; }), 1.0f, 0.5f);
    // At pitch 0.5 the four frames read the ramp at 0, 0.5, 1 and 1.5. out[2] is frame 1, half-way
    // between 0 and 0.1, and out[6] is frame 3, half-way between 0.1 and 0.2.
    const Buffer out = MixFrames(mixer, 4);
    EXPECT_FLOAT_EQ(out[2], 0.05f);
    EXPECT_FLOAT_EQ(out[6], 0.15f);
}

TEST(Mixer, EffectsOverlapUpToTheVoiceLimitAndClip) {
    Mixer mixer;
    for (int i = 0; i < Mixer::kMaxEffectVoices + 5; ++i) {
        mixer.PlayEffect(Constant(50, 0.01f));
    }
    Buffer out = MixFrames(mixer, 10);
    // The five plays beyond the limit must add nothing to the sum. All clips are alike, so this
    // does not tell which of them are turned away.
    EXPECT_NEAR(out[0], 0.01f * Mixer::kMaxEffectVoices, 1e-5f);
    EXPECT_EQ(mixer.ActiveEffects(), Mixer::kMaxEffectVoices);

    // Voices left from above would add to the sum; with them stopped, the two clips alone reach
    // 1.6, well over full scale.
    mixer.StopAllEffects();
    mixer.PlayEffect(Constant(50, 0.8f));
    mixer.PlayEffect(Constant(50, 0.8f));
    out = MixFrames(mixer, 10);
    EXPECT_NEAR(out[0], 1.0f, 1e-4f);
    EXPECT_LE(out[0], 1.0f);
    EXPECT_EQ(mixer.ActiveEffects(), 2);
}

TEST(Mixer, LoudPileUpsBendTowardsFullScaleInsteadOfBeingCutFlat) {
    float last = 0.0f;
    for (const float level : {0.5f, 0.9f, 0.95f, 1.0f, 1.2f, 1.6f}) {
        SCOPED_TRACE(level);
        Mixer mixer;
        mixer.PlayEffect(Constant(10, level / 2.0f));
        // One voice is negative, so the four halves add up to exactly level: for 1.6 that is 0.8 -
        // 0.8 + 0.8 + 0.8.
        mixer.PlayEffect(Constant(10, -level / 2.0f));
        mixer.PlayEffect(Constant(10, level / 2.0f));
        mixer.PlayEffect(Constant(10, level / 2.0f));
        const float out = MixFrames(mixer, 1)[0];
        // Sums up to 0.9 pass through unchanged. Above that the output is squeezed but still
        // rises: at 0.95 it must lie between 0.9, the previous output, and 0.95.
        if (level <= 0.9f) {
            EXPECT_FLOAT_EQ(out, level);
        } else {
            EXPECT_LT(out, level);
            EXPECT_GT(out, last) << "louder in, louder out";
        }
        EXPECT_LE(out, 1.0f);
        last = out;
    }
}

TEST(Mixer, StereoClipsKeepTheirChannels) {
    Mixer mixer;
    mixer.PlayEffect(
        std::make_shared<const AudioClip>("lr", 2, std::vector<float>{0.25f, -0.5f, 0.25f, -0.5f}));
    // Four samples in two channels are two frames, so out[4], the left sample of frame 2, is
    // already past the end.
    const Buffer out = MixFrames(mixer, 3);
    EXPECT_FLOAT_EQ(out[0], 0.25f);
    EXPECT_FLOAT_EQ(out[1], -0.5f);
    EXPECT_EQ(out[4], 0.0f);
}

TEST(Mixer, MusicLoopsOrEndsAndFollowsItsVolume) {
    const auto ramp = MonoClip(100, [](int i) { return 0.005f * i; });
    Mixer mixer;
    mixer.PlayMusic(ramp, true);
    Buffer out = MixFrames(mixer, 250);
    for (int i = 0; i < 250; ++i) {
        ASSERT_FLOAT_EQ(out[2 * i], 0.005f * (i % 100)) << i;
    }
    EXPECT_TRUE(mixer.MusicPlaying());

    // A new volume glides in over a few milliseconds instead of jumping.
    mixer.SetMusicVolume(0.5f);
    // The 250 frames above left the 100-frame loop at position 50, where this block goes on. Frame
    // 60 therefore reads position 10 and must lie between the full 0.05 and the halved 0.025,
    // still gliding. Frame 200 reads position 50 again, with the new volume fully reached: 0.125.
    out = MixFrames(mixer, 250);
    EXPECT_NEAR(out[0], 0.005f * 50, 0.005f);
    EXPECT_LT(out[2 * 60], 0.005f * 10);
    EXPECT_GT(out[2 * 60], 0.5f * 0.005f * 10);
    EXPECT_FLOAT_EQ(out[2 * 200], 0.5f * 0.005f * 50);

    mixer.PlayMusic(ramp, false);
    out = MixFrames(mixer, 150);
    EXPECT_EQ(AudibleFrames(out), 99); // frame 0 of the ramp is silent
    EXPECT_FALSE(mixer.MusicPlaying());
}

TEST(Mixer, FadesReachTheirTargets) {
    constexpr float kFade = 0.01f; // 441 frames
    constexpr int kFadeFrames = 441;
    const auto up = Constant(10, 0.5f);
    const auto down = Constant(10, -0.5f);

    Mixer mixer;
    mixer.PlayMusic(up, true, kFade);
    Buffer out = MixFrames(mixer, kFadeFrames + 10);
    EXPECT_LT(out[0], 0.01f);
    EXPECT_NEAR(out[2 * (kFadeFrames / 2)], 0.25f, 0.01f);
    EXPECT_FLOAT_EQ(out[2 * (kFadeFrames + 5)], 0.5f);

    // Switching fades the old clip out, then the new one in.
    mixer.PlayMusic(down, true, kFade);
    // The two fades run one after the other, 882 frames in all: the old clip leaves from its full
    // 0.5, frame 441 is the near-silent turning point, and the new clip holds -0.5 from frame 882
    // on.
    out = MixFrames(mixer, 2 * kFadeFrames + 10);
    EXPECT_GT(out[0], 0.49f);
    EXPECT_NEAR(out[2 * kFadeFrames], 0.0f, 0.01f);
    EXPECT_FLOAT_EQ(out[2 * (2 * kFadeFrames + 5)], -0.5f);

    mixer.StopMusic(kFade);
    out = MixFrames(mixer, kFadeFrames + 10);
    EXPECT_LT(out[0], -0.49f);
    EXPECT_EQ(out[2 * (kFadeFrames + 5)], 0.0f);
    EXPECT_FALSE(mixer.MusicPlaying());

    // A new start after the fade-out plays at full volume again.
    mixer.PlayMusic(up);
    out = MixFrames(mixer, 1);
    EXPECT_FLOAT_EQ(out[0], 0.5f);
    mixer.StopMusic();
    out = MixFrames(mixer, 1);
    EXPECT_EQ(out[0], 0.0f);
}

TEST(Mixer, VolumeChangesWhileSoundingGlideWithoutASingleJump) {
    Mixer mixer;
    mixer.PlayMusic(Constant(100, 0.4f), true);
    mixer.PlayEffect(Constant(2000, 0.4f));
    // Both sounds must already be playing when the master volume changes, otherwise the new volume
    // would apply at once and there would be no glide to measure.
    MixFrames(mixer, 10);
    mixer.SetMasterVolume(0.0f);
    const Buffer out = MixFrames(mixer, Mixer::kVolumeRampFrames + 10);
    float biggestStep = 0.0f;
    for (int i = 1; i < Mixer::kVolumeRampFrames + 10; ++i) {
        biggestStep = std::max(biggestStep, std::abs(out[2 * i] - out[2 * (i - 1)]));
    }
    EXPECT_GT(out[0], 0.7f);
    EXPECT_EQ(out[2 * (Mixer::kVolumeRampFrames + 5)], 0.0f);
    // A sudden change would be a single step of 0.8, the sum of both clips. With each step below
    // 0.01 the fall has to spread over more than 80 frames.
    EXPECT_LT(biggestStep, 0.01f);
}

TEST(Mixer, WithoutACallbackCommandsStayBounded) {
    Mixer mixer;
    for (int i = 0; i < 10000; ++i) {
        mixer.PlayEffect(Constant(10, 0.1f));
    }
    // Nothing has been mixed yet, so the count and the limit must already hold for plays that are
    // only queued.
    EXPECT_EQ(mixer.ActiveEffects(), Mixer::kMaxEffectVoices);
    mixer.PlayMusic(nullptr);
    mixer.PlayEffect(nullptr);
    // The null clips must leave the queued effects as they were: those still sound for their 10
    // frames, then silence follows.
    const Buffer out = MixFrames(mixer, 20);
    EXPECT_EQ(AudibleFrames(out), 10);
}

} // namespace
} // namespace km
