// The game window's size and place, remembered in the profile's settings (the preference
// store) between runs: read before the window opens, written when the game ends.
#pragma once

#include "engine/sdl/sdl_window.h"

namespace km {

class WindowMemory {
public:
    static constexpr const char* kX = "windowX";
    static constexpr const char* kY = "windowY";
    static constexpr const char* kWidth = "windowWidth";
    static constexpr const char* kHeight = "windowHeight";
    // Stored sides outside this range are not used (the window then fits the display).
    static constexpr int kMinSide = 100;
    static constexpr int kMaxSide = 8192;

    // Fills the size and place remembered last time; leaves `options` as it is without them.
    static void Recall(SdlWindowOptions& options);
    // Stores the geometry and writes the store.
    static void Remember(const WindowGeometry& geometry);
};

} // namespace km
