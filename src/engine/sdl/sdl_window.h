// The game's desktop window: resizable, with a fullscreen toggle and vsync, and the game's
// picture letterboxed into it at a fixed aspect. Owns the SDL window and its renderer.
#pragma once

#include "engine/core/rect.h"
#include "engine/render/camera.h"
#include "engine/sdl/renderer_choice.h"
#include "engine/sdl/sdl_handles.h"

#include <optional>
#include <string>
#include <vector>

namespace km {

// A window's place and size on the desktop, in screen coordinates.
struct WindowGeometry {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

struct SdlWindowOptions {
    std::string title = "keymaze";
    // Window size in screen coordinates; 0 x 0: the largest that fits the usable area of the
    // display it opens on, at the picture's aspect.
    int width = 0;
    int height = 0;
    // Top left corner on the desktop; none (or one on no display): centred.
    std::optional<int> x;
    std::optional<int> y;
    // A size that is larger than the display it opens on is fitted to it instead (a remembered
    // size; a size asked for on the command line is kept).
    bool shrinkToDisplay = false;
    bool fullscreen = false;
    bool vsync = true;
    float aspect = kDesignAspect; // width / height of the game's picture
    RendererWish renderer = RendererWish::AUTO;
};

class SdlWindow {
public:
    // Throws std::runtime_error with SDL's message when no window or renderer can be made.
    explicit SdlWindow(const SdlWindowOptions& options);
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    // Share of a display's usable area a fitted window may take (room for its title bar).
    static constexpr float kFitShare = 0.92f;
    // The largest `aspect` (width / height) size within kFitShare of `usable`.
    static WindowGeometry FittedSize(int usableWidth, int usableHeight, float aspect);
    // The window that opens for `options` on these displays' usable areas: the asked size (or
    // the fitted one, and never larger than the display it opens on), at the asked place when
    // that lies on a display, else centred on the first display.
    static WindowGeometry Placement(const SdlWindowOptions& options,
                                    const std::vector<SDL_Rect>& usableAreas);

    SDL_Window* window() const { return windowHandle.get(); }
    // Where the window is and how big, as it would open next time: in fullscreen, the window it
    // goes back to.
    WindowGeometry geometry() const;
    SDL_Renderer* renderer() const { return rendererHandle.get(); }
    // Why the window draws with the renderer it has (see renderer_choice.h).
    const std::string& rendererChoiceReason() const { return rendererReason; }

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
    std::string rendererReason;
    bool fullscreen = false;
    float pictureAspect = kDesignAspect;
    int drawableW = 0;
    int drawableH = 0;
    int windowW = 0;
    int windowH = 0;
    Rect picture;
    SDL_Rect pictureRect{};
    WindowGeometry windowed;
};

} // namespace km
