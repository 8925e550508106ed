/*
 * Runs the engine on a counted clock and draws it into a surface in memory. The constructor builds
 * the surface, the software renderer on it, then fonts and drawer, and registers them with the
 * engine's static services; the destructor takes back the clock, the text measurer and the pointer
 * mapping. Frames come from an outside loop through PumpEvents and Present, or from RunFrames;
 * both ways Present counts the frame and moves the clock. Draw turns the current RenderList into
 * pixels, and SavePng calls it before writing.
 */
#include "engine/headless/headless_platform.h"

#include "engine/core/application.h"
#include "engine/core/platform_services.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/render/render_list.h"
#include "engine/render/renderer.h"
#include "engine/sdl/sdl_drawer.h"
#include "engine/sdl/sdl_handles.h"
#include "engine/sdl/sdl_text.h"

#include <SDL_image.h>

#include <stdexcept>
#include <string>

namespace km {

// The order of members matters: they are destroyed from last to first, so the drawer goes before
// the text and renderer it was built on, and the renderer before the surface it draws into.
struct HeadlessPlatform::Sdl {
    SdlSurfacePtr surface;
    SdlRendererPtr renderer;
    std::unique_ptr<SdlText> text;
    std::unique_ptr<SdlDrawer> drawer;
};

HeadlessPlatform::HeadlessPlatform(const HeadlessOptions& opts)
    : sdl(std::make_unique<Sdl>()), options(opts) {
    if (options.width <= 0 || options.height <= 0) {
        throw std::runtime_error("headless picture size must be positive, got " +
                                 std::to_string(options.width) + "x" + std::to_string(options.height));
    }
    // Must come before SetScreenSize below, since ScreenWidth and ScreenHeight read this
    // rectangle.
    picture = Camera::Letterbox(options.width, options.height, kDesignAspect);
    sdl->surface.reset(
        SDL_CreateRGBSurfaceWithFormat(0, options.width, options.height, 32, SDL_PIXELFORMAT_ARGB8888));
    if (!sdl->surface) {
        throw std::runtime_error(SdlErrorText("cannot make the headless picture"));
    }
    sdl->renderer.reset(SDL_CreateSoftwareRenderer(sdl->surface.get()));
    if (!sdl->renderer) {
        throw std::runtime_error(SdlErrorText("cannot make the software renderer"));
    }
    sdl->text = std::make_unique<SdlText>();
    sdl->drawer = std::make_unique<SdlDrawer>(sdl->renderer.get(), *sdl->text);
    TextMeasurer::Install(sdl->text.get());
    // The clock captures this, so it must be removed before the object dies; the destructor does
    // that.
    Time::SetRealClock([this] { return realSeconds; });
    Camera::Main().SetScreenSize(ScreenWidth(), ScreenHeight());
    RenderSystem::Install();
    // Injected pointer events (scripted runs, tests) reach the UI and the world as in a window.
    Input::InstallFrameHook();
    Input::SetScreenToWorld([](Vector2 p) { return Camera::Main().ScreenToWorldPoint(p); });
}

HeadlessPlatform::~HeadlessPlatform() {
    Time::SetRealClock(nullptr);
    TextMeasurer::Install(nullptr);
    Input::SetScreenToWorld(nullptr);
    // Another platform may have been set since; that one stays in place.
    if (Application::platform() == this) {
        Application::SetPlatform(nullptr);
    }
}

bool HeadlessPlatform::PumpEvents() {
    // With maxFrames = 3 the answer is true at 0, 1 and 2 frames run and false at 3; with 0 no
    // frame runs at all.
    if (options.maxFrames >= 0 && frames >= options.maxFrames) {
        return false;
    }
    Camera::Main().SetScreenSize(ScreenWidth(), ScreenHeight());
    return !PlatformServices::QuitRequested();
}

void HeadlessPlatform::Present() {
    ++frames;
    // From the frame count, so that the fake clock does not drift with float sums.
    realSeconds = static_cast<double>(frames) / kFramesPerSecond;
    if (options.drawEveryFrame) {
        Draw();
    }
}

void HeadlessPlatform::RunFrames(int count) {
    // PumpEvents is not asked here, so neither maxFrames nor a quit request cuts the run short.
    for (int i = 0; i < count; ++i) {
        Camera::Main().SetScreenSize(ScreenWidth(), ScreenHeight());
        Application::RunFrame(NextFrameStep());
        // The clock moves after the frame, so the first frame runs at 0 s and the 61st at exactly
        // 1 s.
        Present();
    }
}

void HeadlessPlatform::Draw() {
    SDL_Renderer* renderer = sdl->renderer.get();
    // The whole surface is cleared to black first, which gives the bars their colour; the second
    // viewport then confines the game's drawing to its picture.
    SDL_RenderSetViewport(renderer, nullptr);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    const SDL_Rect viewport{static_cast<int>(picture.x), static_cast<int>(picture.y),
                            static_cast<int>(picture.width), static_cast<int>(picture.height)};
    SDL_RenderSetViewport(renderer, &viewport);
    Camera& camera = Camera::Main();
    camera.SetScreenSize(ScreenWidth(), ScreenHeight());
    sdl->drawer->Clear(camera);
    sdl->drawer->Draw(RenderList::Main(), camera);
    // Flushes the drawing SDL may still hold back, so the surface has its final pixels when
    // SavePng reads it.
    SDL_RenderPresent(renderer);
}

void HeadlessPlatform::SavePng(const std::filesystem::path& file) {
    Draw();
    if (IMG_SavePNG(sdl->surface.get(), file.string().c_str()) != 0) {
        throw std::runtime_error("cannot write " + file.string() + ": " + IMG_GetError());
    }
}

// The platform keeps ownership: callers must not free the surface or use it after the platform is
// gone.
SDL_Surface* HeadlessPlatform::surface() const {
    return sdl->surface.get();
}

} // namespace km
