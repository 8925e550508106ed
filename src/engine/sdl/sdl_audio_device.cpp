#include "engine/sdl/sdl_audio_device.h"

#include "engine/audio/mixer.h"
#include "engine/core/log.h"

#include <cstring>
#include <string>

namespace km {

namespace {

constexpr int kChannels = 2;

} // namespace

SdlAudioDevice::SdlAudioDevice(Mixer& mixer) : mixer(mixer) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        TQDebug::LogWarning(std::string("Audio: no sound, SDL audio could not start: ") + SDL_GetError());
        return;
    }
    subsystemStarted = true;

    SDL_AudioSpec wanted{};
    wanted.freq = Mixer::kSampleRate;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = kChannels;
    wanted.samples = kBufferFrames;
    wanted.callback = &SdlAudioDevice::Callback;
    wanted.userdata = this;
    // No allowed changes: SDL converts to whatever the card wants, so the mixer always sees its format.
    SDL_AudioSpec obtained{};
    device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device == 0) {
        TQDebug::LogWarning(std::string("Audio: no sound, no audio device could be opened: ") +
                            SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        subsystemStarted = false;
        return;
    }
    SDL_PauseAudioDevice(device, 0);
}

SdlAudioDevice::~SdlAudioDevice() {
    if (device != 0) {
        // Waits for a running callback, so the mixer is no longer touched after this.
        SDL_CloseAudioDevice(device);
    }
    if (subsystemStarted) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

void SdlAudioDevice::Callback(void* userData, Uint8* stream, int bytes) {
    auto* self = static_cast<SdlAudioDevice*>(userData);
    const int frames = bytes / static_cast<int>(kChannels * sizeof(float));
    self->mixer.Mix(reinterpret_cast<float*>(stream), frames);
    // A partial frame at the end (never expected) must not play stale memory.
    const int used = frames * kChannels * static_cast<int>(sizeof(float));
    if (used < bytes) {
        std::memset(stream + used, 0, static_cast<size_t>(bytes - used));
    }
}

} // namespace km
