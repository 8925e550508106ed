#include "engine/sdl/sdl_platform.h"

#include "engine/core/application.h"
#include "engine/core/platform_services.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/render/render_list.h"
#include "engine/render/renderer.h"
#include "engine/sdl/sdl_drawer.h"
#include "engine/sdl/sdl_text.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace km {

namespace {

// While minimised nothing is drawn; wait for events this long instead of spinning.
constexpr int kMinimisedWaitMilliseconds = 100;

SdlWindowOptions PrepareSdl(const SdlWindowOptions& options) {
    // When no display answers, SDL falls back to drivers that draw nowhere: the game would run
    // unseen. Only someone who asked for such a driver gets it.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    const std::string name = driver != nullptr ? driver : "";
    if ((name == "offscreen" || name == "dummy" || name == "evdev") && (asked == nullptr || name != asked)) {
        throw std::runtime_error("no display answered (SDL could only offer its \"" + name +
                                 "\" video driver)");
    }
    // Smooth scaling of the atlas when the picture is larger or smaller than it was drawn for.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    // Touch screens arrive as mouse events; mouse events must not come back as touches.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "1");
    // The game is usable while another window has the focus; do not minimise on focus loss.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    return options;
}

} // namespace

std::string SdlPlatform::MissingDisplayReason() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if ((x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0') ||
        (driver != nullptr && *driver != '\0')) {
        return {};
    }
    return "no display to open a window on (DISPLAY and WAYLAND_DISPLAY are not set)";
}

SdlPlatform::SdlPlatform(const SdlWindowOptions& options)
    : video(SDL_INIT_VIDEO | SDL_INIT_EVENTS), window(PrepareSdl(options)),
      translator(
          [this](float wx, float wy, float& px, float& py) { window.WindowToPicture(wx, wy, px, py); }) {
    text = std::make_unique<SdlText>();
    drawer = std::make_unique<SdlDrawer>(window.renderer(), *text);
    TextMeasurer::Install(text.get());
    // Typed text is switched on only while a text field has the focus.
    SDL_StopTextInput();
    Camera::Main().SetScreenSize(ScreenWidth(), ScreenHeight());
    RenderSystem::Install();
    Input::InstallFrameHook();
    Input::SetScreenToWorld([](Vector2 p) { return Camera::Main().ScreenToWorldPoint(p); });
    Application::SetFocus(true);
    lastFrameCounter = SDL_GetPerformanceCounter();
    frameStartCounter = lastFrameCounter;
}

SdlPlatform::~SdlPlatform() {
    Input::SetScreenToWorld(nullptr);
    TextMeasurer::Install(nullptr);
    if (Application::platform() == this) {
        Application::SetPlatform(nullptr);
    }
    if (textEntryOn) {
        SDL_StopTextInput();
    }
}

void SdlPlatform::ApplyResize() {
    window.UpdateViewport();
    Camera::Main().SetScreenSize(ScreenWidth(), ScreenHeight());
}

bool SdlPlatform::PumpEvents() {
    WindowSignals signals;
    SDL_Event event;
    if (minimised && SDL_WaitEventTimeout(&event, kMinimisedWaitMilliseconds) != 0) {
        translator.Translate(event, signals);
    }
    while (SDL_PollEvent(&event) != 0) {
        translator.Translate(event, signals);
    }
    if (signals.toggleFullscreen) {
        window.ToggleFullscreen();
        signals.resized = true;
    }
    if (signals.resized) {
        ApplyResize();
    }
    if (signals.focus) {
        Application::SetFocus(*signals.focus);
    }
    if (signals.minimised && *signals.minimised != minimised) {
        minimised = *signals.minimised;
        Application::SetPaused(minimised);
        if (!minimised) {
            ApplyResize();
        }
    }
    if (Input::textEntryWanted() != textEntryOn) {
        textEntryOn = Input::textEntryWanted();
        if (textEntryOn) {
            SDL_StartTextInput();
        } else {
            SDL_StopTextInput();
        }
    }
    // The close button may ask first (the exit dialog); the game goes on while it asks.
    if (signals.quit && signals.closeButton && PlatformServices::HandleCloseRequest()) {
        signals.quit = false;
    }
    // Keep the camera in step with the picture even if a resize event went missing.
    Camera::Main().SetScreenSize(ScreenWidth(), ScreenHeight());
    return !signals.quit && !PlatformServices::QuitRequested();
}

float SdlPlatform::NextFrameStep() {
    const Uint64 now = SDL_GetPerformanceCounter();
    const double seconds =
        static_cast<double>(now - lastFrameCounter) / static_cast<double>(SDL_GetPerformanceFrequency());
    lastFrameCounter = now;
    frameStartCounter = now;
    // While minimised the game is paused: hand out no time so nothing jumps on return.
    if (minimised) {
        return 0.0f;
    }
    return std::clamp(static_cast<float>(seconds), 0.0f, kMaxFrameStep);
}

void SdlPlatform::Present() {
    if (!minimised) {
        window.ClearFrame();
        Camera& camera = Camera::Main();
        drawer->Clear(camera);
        const std::size_t drawnItems = RenderList::Main().Size();
        drawer->Draw(RenderList::Main(), camera);
        window.Present();
        if (presented) {
            presented(drawnItems);
        }
    }
    if (targetFrameRate > 0) {
        const double frameSeconds = static_cast<double>(SDL_GetPerformanceCounter() - frameStartCounter) /
                                    static_cast<double>(SDL_GetPerformanceFrequency());
        const double wanted = 1.0 / targetFrameRate;
        if (frameSeconds < wanted) {
            SDL_Delay(static_cast<Uint32>((wanted - frameSeconds) * 1000.0));
        }
    }
}

} // namespace km
