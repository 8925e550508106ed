// Which of SDL's renderers the game's window asks for. A display that can only give GL through a
// software rasteriser (a virtual X server, a remote X session, a machine without a graphics
// card) gets SDL's own software renderer: it draws the same picture, starts in a fraction of the
// time and leaves the whole GL stack unloaded. A machine with a card keeps the accelerated one.
// The facts are gathered cheaply, without loading any GL library; the decision itself is a pure
// function of them so that every case can be tried without that display.
#pragma once

#include <string>

struct SDL_Window;

namespace km {

enum class RendererPath {
    ACCELERATED = 0, // SDL's first accelerated renderer (GL), its software one if none works
    SOFTWARE = 1,    // SDL's software renderer, with no GL behind the window's surface
    AS_NAMED = 2,    // the user named a renderer (SDL_RENDER_DRIVER): SDL takes that one
};

// What the player asked for on the command line.
enum class RendererWish {
    AUTO = 0,        // the display decides
    ACCELERATED = 1, // SDL's accelerated renderer whatever the display offers
    SOFTWARE = 2,    // SDL's software renderer
};

// What the window's display tells about direct (hardware) rendering.
struct DisplayFacts {
    std::string videoDriver;           // SDL's video driver: "x11", "wayland", ...
    bool rendererNamed = false;        // SDL_RENDER_DRIVER is set (in the environment or as a hint)
    bool softwareGlForced = false;     // LIBGL_ALWAYS_SOFTWARE tells the GL library to rasterise on the CPU
    bool localConnection = false;      // X11: the server is reached through a local socket
    bool serverOffersDri = false;      // X11: the server has the DRI3 or DRI2 extension
    bool serverOffersVendorGl = false; // X11: the server has a vendor's direct GL extension (NV-GLX)
    bool gpuNodeOpenable = false;      // a graphics device node (/dev/dri/*, /dev/nvidiactl) opens read-write
};

struct RendererDecision {
    RendererPath path = RendererPath::ACCELERATED;
    // Why, in a few words ("the X server offers no direct rendering").
    std::string reason;
};

// SDL_RENDER_DRIVER wins, then the player's wish, then the display's facts.
RendererDecision ChooseRenderer(const DisplayFacts& facts, RendererWish wish = RendererWish::AUTO);

// The facts for an open window (its X connection, the environment, /dev). Loads no GL.
DisplayFacts ProbeDisplay(SDL_Window* window);

} // namespace km
