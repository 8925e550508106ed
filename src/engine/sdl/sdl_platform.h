// The desktop platform: one SDL window (resizable, fullscreen on F11 or Alt+Enter, vsync),
// the game's portrait picture letterboxed into it, SDL's events fed to Input, window focus and
// minimising turned into the application's focus and pause, and closing the window into quit.
// Frame steps are measured, capped so that a stall does not jump the game forward.
#pragma once

#include "engine/core/platform.h"
#include "engine/sdl/sdl_event_translator.h"
#include "engine/sdl/sdl_handles.h"
#include "engine/sdl/sdl_window.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace km {

class SdlDrawer;
class SdlText;

class SdlPlatform : public Platform {
public:
    // Longest frame step handed to the game, in seconds.
    static constexpr float kMaxFrameStep = 0.1f;
    // Frames are paced to at most this rate when vsync does not hold them back.
    static constexpr int kDefaultFrameRate = 60;

    // Opens the window. Throws std::runtime_error with SDL's message when there is no display,
    // no window, no renderer or no font.
    explicit SdlPlatform(const SdlWindowOptions& options);
    ~SdlPlatform() override;
    SdlPlatform(const SdlPlatform&) = delete;
    SdlPlatform& operator=(const SdlPlatform&) = delete;

    // Why no window can be opened here (no DISPLAY or WAYLAND_DISPLAY), or empty when a
    // display is configured. A configured display may still fail to open.
    static std::string MissingDisplayReason();

    bool PumpEvents() override;
    float NextFrameStep() override;
    void Present() override;
    int ScreenWidth() const override {
        return window.viewport().width > 0 ? static_cast<int>(window.viewport().width) : 1;
    }
    int ScreenHeight() const override {
        return window.viewport().height > 0 ? static_cast<int>(window.viewport().height) : 1;
    }

    SdlWindow& sdlWindow() { return window; }
    // 0: no pacing beyond vsync.
    void SetTargetFrameRate(int framesPerSecond) { targetFrameRate = framesPerSecond; }
    // Called after each frame reaches the window, with the number of items it drew (for the
    // start-up timing); none by default.
    std::function<void(std::size_t drawnItems)> presented;

private:
    void ApplyResize();

    SdlSubsystem video;
    SdlWindow window;
    std::unique_ptr<SdlText> text;
    std::unique_ptr<SdlDrawer> drawer;
    SdlEventTranslator translator;
    bool minimised = false;
    bool textEntryOn = false;
    int targetFrameRate = kDefaultFrameRate;
    Uint64 lastFrameCounter = 0;
    Uint64 frameStartCounter = 0;
};

} // namespace km
