// TQMusic on the game clock, against a recording output: rate limits, the silence threshold,
// named and random effects, music volume and enabling, the stepped fade-out; and TQPlaySfx.
#include "engine/audio/audio_clips.h"
#include "engine/audio/audio_source.h"
#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/ui/button.h"
#include "shell/recording_output.h"
#include "shell/tq_music.h"
#include "shell/tq_play_sfx.h"

#include <gtest/gtest.h>

#include <cmath>

namespace km {
namespace {

using test::RecordingOutput;

// Gives TQMusic a recording output in place of a sound device. Tests move the game clock by hand
// and read back which effects, tunes, volumes and stops were sent, with their times.
class MusicTest : public ::testing::Test {
protected:
    void SetUp() override {
        Application::ResetForTests();
        music = TQMusic::Instance();
        music->Init(out);
        // Both volumes are set outright, since TQMusic::musicVolume is static and could carry a
        // value over from an earlier test.
        music->SfxVolume(1.0f);
        music->MusicVolume(0.8f);
        // Setting up has already sent volume events; they are dropped so that tests count only
        // their own.
        out.events.clear();
    }
    // Resets while `out` still exists: gtest calls TearDown before the fixture's members are
    // destroyed, and the player was given that output.
    void TearDown() override { Application::ResetForTests(); }
    // Runs frames of `step` seconds until the game clock has reached `seconds`.
    void RunTo(double seconds, float step = 0.01f) {
        // Adding up float steps can end a hair below the target, and without the tolerance one
        // frame too many would run. The time is absolute on the game clock, not a span from now.
        while (Time::time() < seconds - 1e-6) {
            Application::RunFrame(step);
        }
    }

    RecordingOutput out;
    TQMusic* music = nullptr;
};

TEST_F(MusicTest, InstanceMakesOnePlayerWithTwoChannelsThatOutlivesScenes) {
    EXPECT_EQ(TQMusic::Instance(), music);
    EXPECT_EQ(music->gameObject()->name, "TQMusic");
    ASSERT_NE(music->sfxAudioSource(), nullptr);
    ASSERT_NE(music->musicAudioSource(), nullptr);
    EXPECT_EQ(music->sfxAudioSource()->gameObject()->name, "Sfx");
    EXPECT_EQ(music->musicAudioSource()->gameObject()->name, "Music");
    EXPECT_EQ(music->sfxAudioSource()->gameObject()->transform()->parent(), music->transform());
}

// Requests of one clip at game times; which of them play.
struct LimitCase {
    // Used as the test's name in the suite, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    float interval;
    // Seconds on the game clock, in rising order because the clock only runs forward. `plays`
    // holds one answer for each entry.
    std::vector<double> at;
    std::vector<bool> plays;
};

class RateLimit : public ::testing::TestWithParam<LimitCase> {};

// Runs to each request time in turn and compares the number of recorded effects before and after
// the request, which shows whether that one request played.
TEST_P(RateLimit, AClipPlaysAgainOnlyOnceItsIntervalHasPassedSinceItLastPlayed) {
    const LimitCase& c = GetParam();
    Application::ResetForTests();
    RecordingOutput out;
    TQMusic* music = TQMusic::Instance();
    music->Init(out);
    music->SfxVolume(1.0f);
    for (size_t i = 0; i < c.at.size(); ++i) {
        while (Time::time() < c.at[i] - 1e-6) {
            Application::RunFrame(0.01f);
        }
        const size_t before = out.Effects("tileDrop1").size();
        music->PlaySfx(TQMusic::sfxTileDrop, 0, c.interval);
        EXPECT_EQ(out.Effects("tileDrop1").size() - before, c.plays[i] ? 1u : 0u) << "request " << i;
    }
    // Done before `out` leaves its scope, as the player still holds on to it.
    Application::ResetForTests();
}

// DropInterval traced with 0.085 s: 0.0 plays, 0.05 is refused, and 0.09 plays because the last
// playing was at 0.0. Then 0.15 is only 0.06 after 0.09 and is refused, and 0.2 is 0.11 after it
// and plays.
INSTANTIATE_TEST_SUITE_P(
    TQMusic, RateLimit,
    ::testing::Values(
        LimitCase{"Unlimited", 0.0f, {0.0, 0.0, 0.01}, {true, true, true}},
        // A refused request does not restart the interval; a played one does.
        LimitCase{"DropInterval", 0.085f, {0.0, 0.05, 0.09, 0.15, 0.2}, {true, false, true, false, true}},
        LimitCase{"LongInterval", 1.0f, {0.0, 0.5, 0.99, 1.01}, {true, false, false, true}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MusicTest, BelowTheThresholdNothingPlaysButLimitedClipsStillCountAsPlayed) {
    // The threshold lies between this 0.02, which is silent, and the 0.03 set further down, which
    // is audible.
    music->SfxVolume(0.02f);
    music->PlaySfx(TQMusic::sfxCoinGet, 0, 0.5f);
    music->PlaySfxRandomPitch(TQMusic::sfxTileClear, 0.1f);
    EXPECT_TRUE(out.Of("effect").empty());
    music->SfxVolume(0.03f);
    RunTo(0.2);
    // Still within the interval that the silent request started.
    music->PlaySfx(TQMusic::sfxCoinGet, 0, 0.5f);
    EXPECT_TRUE(out.Of("effect").empty());
    // The silent request at 0 started an interval of 0.5 s, so the one at 0.2 was refused. At 0.6
    // the interval is over and the clip is heard for the first time.
    RunTo(0.6);
    music->PlaySfx(TQMusic::sfxCoinGet, 0, 0.5f);
    EXPECT_EQ(out.Effects("CoinGet").size(), 1u);
    // The volume is clamped to 0..1 and reaches the effects bus.
    music->SfxVolume(7.0f);
    EXPECT_FLOAT_EQ(out.Of("effectsVolume").back().value, 1.0f);
}

TEST_F(MusicTest, NamedEffectsClampTheirIndexAndRandomOnesKeepToTheirOwnDraws) {
    // Index 99 is held to the last clip, tileClear08, and -4 to the first. File numbers start at
    // 1, so index 2 is tileClear03.
    music->PlaySfx(TQMusic::sfxTileClear, 99);
    music->PlaySfx(TQMusic::sfxTileClear, -4);
    music->PlaySfx(TQMusic::sfxTileClear, 2);
    ASSERT_EQ(out.Of("effect").size(), 3u);
    EXPECT_EQ(out.Of("effect")[0].clip, "tileClear08");
    EXPECT_EQ(out.Of("effect")[1].clip, "tileClear01");
    EXPECT_EQ(out.Of("effect")[2].clip, "tileClear03");

    // Drawing variants and pitches never moves the game's random numbers.
    Random::InitState(5);
    const float expected = Random::value();
    // Seeding again puts the generator back where `expected` was drawn. If any of the 80 requests
    // below took a number from it, the next value would differ.
    Random::InitState(5);
    out.events.clear();
    // Forty rounds make it practically certain that both tileDrop variants come up at least once.
    for (int i = 0; i < 40; ++i) {
        music->PlaySfxRandom(TQMusic::sfxTileDrop);
        music->PlaySfxRandomPitch(TQMusic::sfxTileClear, 0.2f);
    }
    EXPECT_FLOAT_EQ(Random::value(), expected);
    EXPECT_FALSE(out.Effects("tileDrop1").empty());
    EXPECT_FALSE(out.Effects("tileDrop2").empty());
    // Both start outside the possible range of 0.8 to 1.2, so the first recorded pitch replaces
    // them.
    float lowest = 2.0f, highest = 0.0f;
    for (const auto& e : out.Effects("tileClear")) {
        lowest = std::min(lowest, e.value);
        highest = std::max(highest, e.value);
    }
    EXPECT_GE(lowest, 0.8f);
    EXPECT_LE(highest, 1.2f);
    EXPECT_LT(lowest, highest);
    // A plain request plays at pitch 1 again.
    music->PlaySfx(TQMusic::sfxTick, 0);
    EXPECT_FLOAT_EQ(out.Of("effect").back().value, 1.0f);
}

// The interval belongs to the list, not to the single clip: the second request in a frame is
// refused even when it would have drawn the other variant.
TEST_F(MusicTest, ALimitedRandomPickCountsTheWholeListAsOneSound) {
    int played = 0;
    for (int frame = 0; frame < 30; ++frame) {
        const size_t before = out.Of("effect").size();
        music->PlaySfxRandom(TQMusic::sfxTileDrop, 0.085f);
        music->PlaySfxRandom(TQMusic::sfxTileDrop, 0.085f);
        played += static_cast<int>(out.Of("effect").size() - before);
        Application::RunFrame(0.02f);
    }
    // Frames are 0.02 s apart, so 0.08 s is too soon and every fifth frame, at 0.1 s, may play.
    // Over 30 frames that gives six playings, at 0.0, 0.1 and so on to 0.5; five are required.
    const auto drops = out.Effects("tileDrop");
    ASSERT_EQ(static_cast<int>(drops.size()), played);
    ASSERT_GE(drops.size(), 5u);
    for (size_t i = 1; i < drops.size(); ++i) {
        EXPECT_GE(drops[i].time - drops[i - 1].time, 0.085 - 1e-6) << i;
    }
}

// The player keeps the wanted tune apart from what is heard. Volume and enabling decide whether it
// sounds, and only StopMusic makes it forget the tune.
TEST_F(MusicTest, MusicPlaysByLevelAndFollowsVolumeAndEnabling) {
    music->PlayBgMusicForLevel(TQMusic::musicTitle, 7, true);
    ASSERT_EQ(out.Of("music").size(), 1u);
    // Levels run round the list of tunes: level 0 gives _BgMusic1, level 7 gives _BgMusic2 and
    // level -1 gives _BgMusic6, which fits six tunes taken in a circle.
    EXPECT_EQ(out.Of("music")[0].clip, "_BgMusic2");
    EXPECT_TRUE(out.Of("music")[0].loop);
    EXPECT_EQ(music->playingMusicFile(), "Sounds/_BgMusic2");
    // A negative level still picks a tune of the list.
    music->PlayBgMusicForLevel(TQMusic::musicTitle, -1, true);
    EXPECT_EQ(out.Of("music").back().clip, "_BgMusic6");

    // Silent: the music stops but stays wanted; audible again: it starts from the beginning.
    music->MusicVolume(0.0f);
    EXPECT_EQ(out.Of("stopMusic").size(), 1u);
    EXPECT_FALSE(music->musicAudioSource()->isPlaying());
    music->MusicVolume(0.5f);
    // Three starts so far: level 7, level -1, and this restart after the silence.
    EXPECT_EQ(out.Of("music").size(), 3u);
    EXPECT_EQ(out.Of("music").back().clip, "_BgMusic6");
    EXPECT_FLOAT_EQ(out.Of("musicVolume").back().value, 0.5f);
    EXPECT_FLOAT_EQ(TQMusic::musicVolume, 0.5f);
    // Raising an audible volume does not restart what plays.
    music->MusicVolume(0.6f);
    EXPECT_EQ(out.Of("music").size(), 3u);

    // A tune asked for while silent waits for the volume.
    music->MusicVolume(0.01f);
    music->PlayMusic(TQMusic::musicTheme, true);
    EXPECT_EQ(out.Of("music").size(), 3u);
    // The wanted file changes at once although nothing was sent to the output.
    EXPECT_EQ(music->playingMusicFile(), "Sounds/_ThemeMusic");
    music->MusicVolume(0.5f);
    EXPECT_EQ(out.Of("music").back().clip, "_ThemeMusic");

    // Disabled: nothing new starts, what plays plays on; enabling starts the wanted music.
    out.events.clear();
    music->SetMusicEnabled(false);
    // Disabling by itself sends no stop, unlike a volume of zero.
    EXPECT_TRUE(out.Of("stopMusic").empty());
    music->PlayBgMusicForLevel(TQMusic::musicTitle, 0, true);
    EXPECT_TRUE(out.Of("music").empty());
    music->SetMusicEnabled(true);
    ASSERT_EQ(out.Of("music").size(), 1u);
    EXPECT_EQ(out.Of("music")[0].clip, "_BgMusic1");

    // Stopping forgets the wanted music: raising the volume later starts nothing.
    music->StopMusic();
    EXPECT_TRUE(music->playingMusicFile().empty());
    // Going silent and audible again is what restarted the music earlier; with no wanted tune it
    // sends no new start.
    music->MusicVolume(0.0f);
    music->MusicVolume(0.7f);
    EXPECT_EQ(out.Of("music").size(), 1u);
}

TEST_F(MusicTest, AFadeLowersTheVolumeInGameTimeStepsThenStopsAndRestoresIt) {
    music->PlayMusic(TQMusic::musicTheme, true);
    out.events.clear();
    music->StopMusic(2.0f);
    // The wanted tune is forgotten when the fade begins, not when it ends.
    EXPECT_TRUE(music->playingMusicFile().empty());
    EXPECT_TRUE(music->IsFadingOut());
    // The fade stands still while the game is paused.
    Time::SetTimeScale(0.0f);
    // Twenty frames of 0.05 s would be a full second of fading, yet at time scale 0 no step may be
    // sent.
    for (int i = 0; i < 20; ++i) {
        Application::RunFrame(0.05f);
    }
    EXPECT_TRUE(out.Of("musicVolume").empty());
    Time::SetTimeScale(1.0f);
    RunTo(Time::time() + 2.2, 0.05f);
    const auto volumes = out.Of("musicVolume");
    // Two seconds in 40 steps make one step every 0.05 s, each lowering 0.8 by 0.02: the first
    // gives 0.78 and the fortieth 0. The extra event puts the volume back.
    ASSERT_EQ(volumes.size(), 41u) << "40 steps down, then back to the start volume";
    for (size_t i = 0; i < 40; ++i) {
        EXPECT_NEAR(volumes[i].value, 0.8f - 0.02f * static_cast<float>(i + 1), 1e-4f) << i;
    }
    for (size_t i = 1; i < 40; ++i) {
        EXPECT_NEAR(volumes[i].time - volumes[i - 1].time, 0.05, 1e-3) << i;
    }
    ASSERT_EQ(out.Of("stopMusic").size(), 1u);
    // The stop must not come before the last step, or the tune would be cut off while still
    // audible.
    EXPECT_GE(out.Of("stopMusic")[0].time, volumes[39].time);
    EXPECT_FLOAT_EQ(volumes[40].value, 0.8f);
    // Back at the set volume, so the next tune does not start silent.
    EXPECT_FLOAT_EQ(music->musicAudioSource()->volume(), 0.8f);
    EXPECT_FALSE(music->IsFadingOut());
}

TEST_F(MusicTest, StartingMusicCancelsARunningFadeAndStoppingAtOnceEndsIt) {
    music->PlayMusic(TQMusic::musicTheme, true);
    music->StopMusic(2.0f);
    RunTo(0.5, 0.05f);
    // A quarter of the fade has passed, so the volume is already lowered and the new tune has
    // something to restore.
    ASSERT_LT(music->musicAudioSource()->volume(), 0.8f);
    music->PlayBgMusicForLevel(TQMusic::musicTitle, 2, true);
    EXPECT_FALSE(music->IsFadingOut());
    EXPECT_FLOAT_EQ(music->musicAudioSource()->volume(), 0.8f);
    out.events.clear();
    // Runs past 2.0 s, when the old fade would have ended and stopped the music.
    RunTo(3.0, 0.05f);
    EXPECT_TRUE(out.Of("stopMusic").empty()) << "the cancelled fade must not stop the new tune";
    EXPECT_TRUE(music->musicAudioSource()->isPlaying());

    music->StopMusic(1.0f);
    RunTo(3.3, 0.05f);
    // Comes about 0.3 s into a fade of 1 s. The stop takes effect at once, and the volume is still
    // restored.
    music->StopMusic(0.0f);
    EXPECT_FALSE(music->IsFadingOut());
    EXPECT_FLOAT_EQ(music->musicAudioSource()->volume(), 0.8f);
    EXPECT_FALSE(music->musicAudioSource()->isPlaying());
}

TEST_F(MusicTest, PlaySfxComponentPlaysOnActivationAfterItsDelayOrOnItsButtonsClick) {
    const auto clip = AudioClips::Load("Sounds/UIClick");
    GameObject* banner = GameObject::Create("Banner");
    // Switched off before the component is added, so that clip and delay are in place when
    // activation starts the countdown.
    banner->SetActive(false);
    auto* sfx = banner->AddComponent<TQPlaySfx>();
    sfx->clip = clip;
    sfx->delay = 0.3f;
    banner->SetActive(true);
    Application::RunFrame(0.1f);
    EXPECT_TRUE(out.Of("effect").empty());
    // The delay of 0.3 s counts from the activation: silent after 0.1 s, heard once by 0.5 s.
    RunTo(0.5);
    EXPECT_EQ(out.Effects("UIClick").size(), 1u);
    // Each activation plays it again.
    banner->SetActive(false);
    banner->SetActive(true);
    RunTo(1.0);
    EXPECT_EQ(out.Effects("UIClick").size(), 2u);

    GameObject* canvas = GameObject::Create("Canvas");
    Button* button = Button::Create(canvas, "Play", "Play");
    auto* click = button->gameObject()->AddComponent<TQPlaySfx>();
    click->clip = AudioClips::Load("Sounds/Tick");
    // One frame lets the component find its button; it then turns normalPlaySfx off and waits for
    // clicks instead of playing on activation.
    Application::RunFrame(0.02f);
    EXPECT_FALSE(click->normalPlaySfx);
    EXPECT_TRUE(out.Effects("Tick").empty());
    button->onClick.Invoke();
    button->onClick.Invoke();
    // Both clicks fall in the same frame and both are heard, so clicks carry no rate limit.
    EXPECT_EQ(out.Effects("Tick").size(), 2u);
}

} // namespace
} // namespace km
