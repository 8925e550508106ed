// The game's sounds by resource path ("Sounds/CoinGet"): each is synthesized the first time it
// is asked for (Prepare queues the short effects, Prefetch a tune, on a background thread, so
// the window's first frames never wait for them) and kept for the whole run. An unknown path is one log line and a null clip. Safe to call
// from any thread.
#pragma once

#include "engine/audio/audio_clip.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace km {

class AudioClips {
public:
    static constexpr std::string_view kSoundsFolder = "Sounds/";

    // The clip behind "Sounds/<name>", or nullptr (logged) when there is none.
    static std::shared_ptr<const AudioClip> Load(std::string_view resourcePath);
    // Starts building every effect in the background, so a first play seldom waits for one;
    // music stays lazy. A clip played before its turn is built by the caller.
    static void Prepare();
    // Starts building "Sounds/<name>" on a background thread, so a tune is ready when it is
    // first played; Load of a clip still being built waits for it. Unknown names are logged.
    static void Prefetch(std::string_view resourcePath);
    // The names that Load knows, without the folder.
    static std::vector<std::string> Names();
    // Whether the named sound is a looped tune (built on first use, not by Prepare).
    static bool IsMusic(std::string_view name);
    // Builds the named sound afresh, bypassing the kept clips (to time the synthesis); nullptr
    // for an unknown name.
    static std::shared_ptr<const AudioClip> Synthesize(std::string_view name);
};

} // namespace km
