// The sound card: opens SDL's audio output (float32 stereo at 44100 Hz) and feeds it from a
// Mixer through our own callback, on SDL's audio thread. When there is no audio device the game
// stays silent with one log line; start-up never fails for want of sound.
#pragma once

#include <SDL.h>

namespace km {

class Mixer;

class SdlAudioDevice {
public:
    // Frames per callback: about 23 ms at 44100 Hz, short enough for effects to feel immediate.
    static constexpr int kBufferFrames = 1024;

    // `mixer` must outlive the device; it is called from the audio thread until the device closes.
    explicit SdlAudioDevice(Mixer& mixer);
    ~SdlAudioDevice();
    SdlAudioDevice(const SdlAudioDevice&) = delete;
    SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

    // True when sound is playing through a device; false when silent.
    bool IsOpen() const { return device != 0; }

private:
    static void Callback(void* userData, Uint8* stream, int bytes);

    Mixer& mixer;
    bool subsystemStarted = false;
    SDL_AudioDeviceID device = 0;
};

} // namespace km
