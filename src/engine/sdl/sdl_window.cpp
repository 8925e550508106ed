#include "engine/sdl/sdl_window.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace km {

namespace {

// Smallest window we allow: the picture stays big enough to tap.
constexpr int kMinWindowWidth = 180;
constexpr int kMinWindowHeight = 320;

} // namespace

SdlWindow::SdlWindow(const SdlWindowOptions& options) : pictureAspect(options.aspect) {
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    windowHandle.reset(SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        options.width, options.height, flags));
    if (!windowHandle) {
        throw std::runtime_error(SdlErrorText("could not open a window"));
    }
    fullscreen = options.fullscreen;
    SDL_SetWindowMinimumSize(windowHandle.get(), kMinWindowWidth, kMinWindowHeight);

    Uint32 rendererFlags = SDL_RENDERER_ACCELERATED;
    if (options.vsync) {
        rendererFlags |= SDL_RENDERER_PRESENTVSYNC;
    }
    rendererHandle.reset(SDL_CreateRenderer(windowHandle.get(), -1, rendererFlags));
    if (!rendererHandle) {
        // No accelerated driver (a plain X server, a remote session): the software one.
        rendererHandle.reset(SDL_CreateRenderer(windowHandle.get(), -1, SDL_RENDERER_SOFTWARE));
    }
    if (!rendererHandle) {
        throw std::runtime_error(SdlErrorText("could not create a renderer for the window"));
    }
    SDL_SetRenderDrawBlendMode(rendererHandle.get(), SDL_BLENDMODE_BLEND);
    UpdateViewport();
}

void SdlWindow::SetFullscreen(bool on) {
    if (on == fullscreen) {
        return;
    }
    if (SDL_SetWindowFullscreen(windowHandle.get(), on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) {
        fullscreen = on;
    }
    UpdateViewport();
}

void SdlWindow::SetAspect(float widthOverHeight) {
    pictureAspect = widthOverHeight;
    UpdateViewport();
}

bool SdlWindow::UpdateViewport() {
    SDL_GetWindowSize(windowHandle.get(), &windowW, &windowH);
    if (SDL_GetRendererOutputSize(rendererHandle.get(), &drawableW, &drawableH) != 0) {
        drawableW = windowW;
        drawableH = windowH;
    }
    const Rect before = picture;
    picture = Camera::Letterbox(drawableW, drawableH, pictureAspect);
    // Whole pixels, so the picture's edge is sharp and the mouse mapping exact.
    pictureRect = {static_cast<int>(std::lround(picture.x)), static_cast<int>(std::lround(picture.y)),
                   std::max(1, static_cast<int>(std::lround(picture.width))),
                   std::max(1, static_cast<int>(std::lround(picture.height)))};
    picture = Rect(static_cast<float>(pictureRect.x), static_cast<float>(pictureRect.y),
                   static_cast<float>(pictureRect.w), static_cast<float>(pictureRect.h));
    SDL_RenderSetViewport(rendererHandle.get(), &pictureRect);
    return picture.width != before.width || picture.height != before.height;
}

void SdlWindow::WindowToPicture(float wx, float wy, float& px, float& py) const {
    const float sx = windowW > 0 ? static_cast<float>(drawableW) / static_cast<float>(windowW) : 1.0f;
    const float sy = windowH > 0 ? static_cast<float>(drawableH) / static_cast<float>(windowH) : 1.0f;
    px = wx * sx - picture.x;
    py = wy * sy - picture.y;
}

void SdlWindow::ClearFrame() {
    SDL_Renderer* r = rendererHandle.get();
    // The bars are outside the viewport: clear everything, then draw inside the picture.
    SDL_RenderSetViewport(r, nullptr);
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    SDL_RenderSetViewport(r, &pictureRect);
}

void SdlWindow::Present() {
    SDL_RenderPresent(rendererHandle.get());
}

} // namespace km
