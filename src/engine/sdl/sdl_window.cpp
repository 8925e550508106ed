/*
 * Opens the game's window, chooses a renderer for it and keeps a picture of fixed aspect inside
 * it. Placement settles size and position from the displays' usable areas before the window
 * exists. From then on UpdateViewport is the one place that recomputes the window size, drawable
 * size and picture rectangle, which ClearFrame and WindowToPicture rely on, so it has to run after
 * every change of size, mode or aspect. The windowed geometry is remembered separately while the
 * window is fullscreen.
 */
#include "engine/sdl/sdl_window.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace km {

namespace {

// Smallest window we allow: the picture stays big enough to tap.
constexpr int kMinWindowWidth = 180;
constexpr int kMinWindowHeight = 320;

// Used when no display reports its usable area.
constexpr int kFallbackWidth = kDesignWidth * 3 / 4;
constexpr int kFallbackHeight = kDesignHeight * 3 / 4;

// The right and bottom edges are excluded, so a point on the seam of two adjoining displays
// belongs to one of them: an area at 0 with width 1920 holds 1919 but not 1920.
bool Contains(const SDL_Rect& area, int x, int y) {
    return x >= area.x && y >= area.y && x < area.x + area.w && y < area.y + area.h;
}

// Displays that fail to answer or report an empty area are skipped, so a position in the result is
// not a display index, and the result may be empty.
std::vector<SDL_Rect> UsableAreas() {
    std::vector<SDL_Rect> areas;
    const int displays = SDL_GetNumVideoDisplays();
    for (int i = 0; i < displays; ++i) {
        SDL_Rect area;
        if (SDL_GetDisplayUsableBounds(i, &area) == 0 && area.w > 0 && area.h > 0) {
            areas.push_back(area);
        }
    }
    return areas;
}

} // namespace

// Height is tried first and width corrects it: with limits of 400 by 1000 and an aspect of 0.5,
// the width 500 is too much, so the size becomes 400 by 800. The minimums come last and win over
// both the limits and the aspect on a very small display.
WindowGeometry SdlWindow::FittedSize(int usableWidth, int usableHeight, float aspect) {
    const float maxW = static_cast<float>(usableWidth) * kFitShare;
    const float maxH = static_cast<float>(usableHeight) * kFitShare;
    float h = maxH;
    float w = h * aspect;
    if (w > maxW) {
        w = maxW;
        h = w / aspect;
    }
    WindowGeometry size;
    size.width = std::max(kMinWindowWidth, static_cast<int>(std::floor(w)));
    size.height = std::max(kMinWindowHeight, static_cast<int>(std::floor(h)));
    return size;
}

// Works from its arguments alone, without asking SDL. A requested position counts only if that
// point lies in a usable area, and that area then also governs the size; otherwise the first area
// is used and the window is centred on it.
WindowGeometry SdlWindow::Placement(const SdlWindowOptions& options,
                                    const std::vector<SDL_Rect>& usableAreas) {
    WindowGeometry g;
    const SDL_Rect* display = usableAreas.empty() ? nullptr : &usableAreas.front();
    bool placed = false;
    if (options.x && options.y) {
        for (const SDL_Rect& area : usableAreas) {
            if (Contains(area, *options.x, *options.y)) {
                display = &area;
                placed = true;
                break;
            }
        }
    }
    // Both dimensions have to be positive; a lone width or height is ignored.
    const bool asked = options.width > 0 && options.height > 0;
    if (asked) {
        g.width = options.width;
        g.height = options.height;
    } else if (display) {
        g = FittedSize(display->w, display->h, options.aspect);
    } else {
        g.width = kFallbackWidth;
        g.height = kFallbackHeight;
    }
    // An asked size larger than the display is kept unless shrinkToDisplay is set. Shrinking
    // refits from the aspect, so the proportions of the asked size are not preserved.
    if (display && (!asked || options.shrinkToDisplay) && (g.width > display->w || g.height > display->h)) {
        g = FittedSize(display->w, display->h, options.aspect);
    }
    if (placed) {
        g.x = *options.x;
        g.y = *options.y;
    } else if (display) {
        g.x = display->x + (display->w - g.width) / 2;
        // A window taller than the area starts at its top edge instead of above it: for 1200 in
        // 1040 the offset would be -80 and becomes 0.
        g.y = display->y + std::max(0, (display->h - g.height) / 2);
    } else {
        g.x = SDL_WINDOWPOS_CENTERED;
        g.y = SDL_WINDOWPOS_CENTERED;
    }
    return g;
}

SdlWindow::SdlWindow(const SdlWindowOptions& options) : pictureAspect(options.aspect) {
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    // Stored even for a fullscreen start, because geometry() reports this value for as long as the
    // window is fullscreen.
    windowed = Placement(options, UsableAreas());
    windowHandle.reset(SDL_CreateWindow(options.title.c_str(), windowed.x, windowed.y, windowed.width,
                                        windowed.height, flags));
    if (!windowHandle) {
        throw std::runtime_error(SdlErrorText("could not open a window"));
    }
    fullscreen = options.fullscreen;
    SDL_SetWindowMinimumSize(windowHandle.get(), kMinWindowWidth, kMinWindowHeight);

    Uint32 rendererFlags = SDL_RENDERER_ACCELERATED;
    if (options.vsync) {
        rendererFlags |= SDL_RENDERER_PRESENTVSYNC;
    }
    // SDL's software renderer draws into the window's surface, which SDL would otherwise back
    // with a GL texture: that loads a whole GL stack (tens of MB) to show a picture made without it.
    const RendererDecision choice = ChooseRenderer(ProbeDisplay(windowHandle.get()), options.renderer);
    rendererReason = choice.reason;
    const char* driver = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    // SDL's driver hint can select the software renderer even when the choice above did not, so it
    // is checked as well. The framebuffer hint has to be set before the renderer is created to
    // have an effect.
    const bool softwareAskedFor = driver && SDL_strcasecmp(driver, "software") == 0;
    if (choice.path == RendererPath::SOFTWARE || softwareAskedFor) {
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    if (choice.path == RendererPath::SOFTWARE) {
        rendererHandle.reset(SDL_CreateRenderer(windowHandle.get(), -1, SDL_RENDERER_SOFTWARE));
    } else {
        rendererHandle.reset(SDL_CreateRenderer(windowHandle.get(), -1, rendererFlags));
    }
    if (!rendererHandle) {
        // No accelerated driver (a plain X server, a remote session): the software one.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        rendererHandle.reset(SDL_CreateRenderer(windowHandle.get(), -1, SDL_RENDERER_SOFTWARE));
    }
    if (!rendererHandle) {
        // Throwing here still closes the window, as windowHandle already owns it.
        throw std::runtime_error(SdlErrorText("could not create a renderer for the window"));
    }
    // SDL's default mode for rectangles and lines ignores alpha; blending makes translucent ones
    // work.
    SDL_SetRenderDrawBlendMode(rendererHandle.get(), SDL_BLENDMODE_BLEND);
    UpdateViewport();
}

WindowGeometry SdlWindow::geometry() const {
    if (fullscreen) {
        return windowed;
    }
    WindowGeometry g;
    SDL_GetWindowPosition(windowHandle.get(), &g.x, &g.y);
    SDL_GetWindowSize(windowHandle.get(), &g.width, &g.height);
    return g;
}

void SdlWindow::SetFullscreen(bool on) {
    if (on == fullscreen) {
        return;
    }
    // Has to happen before the switch, while fullscreen is still false; afterwards geometry()
    // would only hand back the old stored value.
    if (on) {
        windowed = geometry();
    }
    // If SDL refuses, the flag keeps its old value and so still matches the window.
    if (SDL_SetWindowFullscreen(windowHandle.get(), on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) {
        fullscreen = on;
    }
    UpdateViewport();
}

void SdlWindow::SetAspect(float widthOverHeight) {
    pictureAspect = widthOverHeight;
    UpdateViewport();
}

// Returns true only when the picture's size changed; a picture that merely moved within the window
// gives false.
bool SdlWindow::UpdateViewport() {
    SDL_GetWindowSize(windowHandle.get(), &windowW, &windowH);
    // On high-density displays the renderer's output can have more pixels than the window has
    // units. If SDL cannot tell, the two are taken as equal.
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
    // The rounded rectangle is written back, so mouse mapping uses the same edges as drawing: an x
    // of 250.4 and a width of 499.6 become 250 and 500.
    picture = Rect(static_cast<float>(pictureRect.x), static_cast<float>(pictureRect.y),
                   static_cast<float>(pictureRect.w), static_cast<float>(pictureRect.h));
    SDL_RenderSetViewport(rendererHandle.get(), &pictureRect);
    return picture.width != before.width || picture.height != before.height;
}

// Scales window units to drawable pixels, then subtracts the picture's corner. With a window 800
// wide, a drawable 1600 wide and the picture at 350, wx 400 becomes 800 - 350 = 450. Points on the
// bars are not clamped, so they come out negative or beyond the picture's size.
void SdlWindow::WindowToPicture(float wx, float wy, float& px, float& py) const {
    const float sx = windowW > 0 ? static_cast<float>(drawableW) / static_cast<float>(windowW) : 1.0f;
    const float sy = windowH > 0 ? static_cast<float>(drawableH) / static_cast<float>(windowH) : 1.0f;
    px = wx * sx - picture.x;
    py = wy * sy - picture.y;
}

// Call before drawing each frame, since a presented back buffer's contents cannot be relied on. It
// leaves the picture as the viewport, which makes drawing coordinates start at the picture's top
// left corner.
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
