// The game's desktop window: resizable, with a fullscreen toggle and vsync, and the game's
// picture letterboxed into it at a fixed aspect. Owns the SDL window and its renderer.
#pragma once

#include "engine/core/rect.h"
#include "engine/render/camera.h"
#include "engine/sdl/sdl_handles.h"

#include <string>

namespace km {

struct SdlWindowOptions {
    std::string title = "keymaze";
    int width = kDesignWidth * 3 / 4; // window size in screen coordinates
    int height = kDesignHeight * 3 / 4;
    bool fullscreen = false;
    bool vsync = true;
    float aspect = kDesignAspect; // width / height of the game's picture
};

class SdlWindow {
public:
    // Throws std::runtime_error with SDL's message when no window or renderer can be made.
    explicit SdlWindow(const SdlWindowOptions& options);
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    SDL_Window* window() const { return windowHandle.get(); }
    SDL_Renderer* renderer() const { return rendererHandle.get(); }

    // Borderless desktop fullscreen and back to the window size it had before.
    void SetFullscreen(bool on);
    void ToggleFullscreen() { SetFullscreen(!fullscreen); }
    bool isFullscreen() const { return fullscreen; }

    void SetAspect(float widthOverHeight);
    float aspect() const { return pictureAspect; }

    // Re-reads the window's pixel size (after a resize) and sets the renderer's viewport to
    // the letterboxed picture. Returns true when the picture's size changed.
    bool UpdateViewport();
    // The game's picture in renderer pixels (inside the drawable area).
    const Rect& viewport() const { return picture; }
    int drawableWidth() const { return drawableW; }
    int drawableHeight() const { return drawableH; }

    // A point in window coordinates (as mouse events give them) in picture pixels,
    // origin at the picture's top left; points on the bars fall outside 0..size.
    void WindowToPicture(float wx, float wy, float& px, float& py) const;

    // Clears the whole drawable (bars included) to black, ready for the frame's drawing.
    void ClearFrame();
    void Present();

private:
    SdlWindowPtr windowHandle;
    SdlRendererPtr rendererHandle;
    bool fullscreen = false;
    float pictureAspect = kDesignAspect;
    int drawableW = 0;
    int drawableH = 0;
    int windowW = 0;
    int windowH = 0;
    Rect picture;
    SDL_Rect pictureRect{};
};

} // namespace km
