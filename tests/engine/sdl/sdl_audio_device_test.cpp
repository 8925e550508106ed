#include "engine/sdl/sdl_audio_device.h"

#include "engine/audio/mixer.h"
#include "foundation/log_capture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace km {
namespace {

class SdlAudioDeviceTest : public ::testing::Test {
protected:
    void TearDown() override { unsetenv("SDL_AUDIODRIVER"); }
};

TEST_F(SdlAudioDeviceTest, NoAudioDeviceMeansSilenceAndOneLogLine) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    test::LogCapture log;
    Mixer mixer;
    SdlAudioDevice device(mixer);
    EXPECT_FALSE(device.IsOpen());
    EXPECT_EQ(log.StartingWith("Audio: no sound").size(), 1u);
    // The game goes on posting sounds into the silent mixer.
    mixer.PlayEffect(std::make_shared<const AudioClip>("x", 1, std::vector<float>(10, 0.1f)));
}

TEST_F(SdlAudioDeviceTest, OpenDeviceDrivesTheMixerFromItsCallback) {
    // SDL's null output runs the callback on its own thread like a real card.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    Mixer mixer;
    SdlAudioDevice device(mixer);
    ASSERT_TRUE(device.IsOpen());
    // A few callbacks long, so it is seen playing and then seen ended.
    mixer.PlayMusic(std::make_shared<const AudioClip>(
                        "m", 1, std::vector<float>(4 * SdlAudioDevice::kBufferFrames, 0.1f)),
                    false);
    // Generous: the null output paces itself like real time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    bool started = false;
    while (std::chrono::steady_clock::now() < deadline) {
        if (mixer.MusicPlaying()) {
            started = true;
        } else if (started) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(started);
    EXPECT_FALSE(mixer.MusicPlaying()) << "the clip ended";
}

} // namespace
} // namespace km
