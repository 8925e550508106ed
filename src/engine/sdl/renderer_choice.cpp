/*
 * Gathers what the window's display can do and turns it into a renderer path with a reason.
 * ProbeDisplay asks SDL, the environment, the X connection and /dev, and stops once the remaining
 * facts cannot change an automatic choice. ChooseRenderer then reads those facts in the same order
 * and touches nothing else. The two orders must stay in step: a fact that was not probed stays
 * false, and ChooseRenderer would take it for a no.
 */
#include "engine/sdl/renderer_choice.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

#include <sys/socket.h>
#include <unistd.h>

namespace km {

namespace {

// An empty variable or hint counts as unset.
bool Set(const char* value) {
    return value != nullptr && *value != '\0';
}

// Mesa reads any value but "0" (and "false") as "on".
bool SoftwareGlForced() {
    const char* value = std::getenv("LIBGL_ALWAYS_SOFTWARE");
    if (!Set(value)) {
        return false;
    }
    const std::string_view v(value);
    return v != "0" && v != "false";
}

// Asks for the permissions without opening the node; a missing node gives false as well.
bool OpensReadWrite(const std::filesystem::path& node) {
    return ::access(node.c_str(), R_OK | W_OK) == 0;
}

// A render node or a card node of the kernel's graphics drivers, or a vendor driver's control
// node: without one of these, GL can only rasterise on the CPU.
bool GpuNodeOpenable() {
    // With an error code, a missing or unreadable /dev/dri does not throw here: the loop is
    // skipped and the vendor's node is still tried.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
        const std::string name = entry.path().filename().string();
        if ((name.rfind("renderD", 0) == 0 || name.rfind("card", 0) == 0) && OpensReadWrite(entry.path())) {
            return true;
        }
    }
    return OpensReadWrite("/dev/nvidiactl");
}

#if defined(SDL_VIDEO_DRIVER_X11)
bool HasExtension(Display* display, const char* name) {
    int opcode = 0;
    int event = 0;
    int error = 0;
    return XQueryExtension(display, name, &opcode, &event, &error) != 0;
}

// A TCP connection, even to this same machine, has another address family and counts as remote. So
// does a socket whose address cannot be read.
bool LocalSocket(int fd) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    return ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
           address.ss_family == AF_UNIX;
}

void ProbeX11(SDL_Window* window, DisplayFacts& facts) {
    SDL_SysWMinfo info;
    // SDL wants the version filled in before the call. When the query fails, the X11 facts stay
    // false, which ChooseRenderer reads as a remote server.
    SDL_VERSION(&info.version);
    if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE ||
        info.subsystem != SDL_SYSWM_X11 || info.info.x11.display == nullptr) {
        return;
    }
    Display* display = info.info.x11.display;
    facts.localConnection = LocalSocket(ConnectionNumber(display));
    facts.serverOffersDri = HasExtension(display, "DRI3") || HasExtension(display, "DRI2");
    facts.serverOffersVendorGl = HasExtension(display, "NV-GLX");
}
#else
// An SDL without X11 never names "x11" as its driver.
void ProbeX11(SDL_Window*, DisplayFacts&) {}
#endif

} // namespace

// The first rule that matches wins, so the order carries meaning. On a local X server NV-GLX is
// enough by itself, while DRI3 or DRI2 also needs a device node that opens: DRI3 without such a
// node ends in SOFTWARE.
RendererDecision ChooseRenderer(const DisplayFacts& facts, RendererWish wish) {
    if (facts.rendererNamed) {
        return {RendererPath::AS_NAMED, "named by SDL_RENDER_DRIVER"};
    }
    if (wish == RendererWish::ACCELERATED) {
        return {RendererPath::ACCELERATED, "asked for with --renderer"};
    }
    if (wish == RendererWish::SOFTWARE) {
        return {RendererPath::SOFTWARE, "asked for with --renderer"};
    }
    if (facts.softwareGlForced) {
        return {RendererPath::SOFTWARE, "LIBGL_ALWAYS_SOFTWARE asks for software GL"};
    }
    if (facts.videoDriver == "x11") {
        if (!facts.localConnection) {
            return {RendererPath::SOFTWARE, "the X server is remote (no direct rendering)"};
        }
        if (facts.serverOffersVendorGl) {
            return {RendererPath::ACCELERATED, "the X server offers a vendor's direct GL"};
        }
        if (!facts.serverOffersDri) {
            return {RendererPath::SOFTWARE, "the X server offers no direct rendering"};
        }
        if (!facts.gpuNodeOpenable) {
            return {RendererPath::SOFTWARE, "no graphics device can be opened"};
        }
        return {RendererPath::ACCELERATED, "the X server offers direct rendering"};
    }
    if (facts.videoDriver == "wayland") {
        if (!facts.gpuNodeOpenable) {
            return {RendererPath::SOFTWARE, "no graphics device can be opened"};
        }
        return {RendererPath::ACCELERATED, "a graphics device can be opened"};
    }
    // Other systems' drivers give GL through the system's own driver: trust it.
    return {RendererPath::ACCELERATED, "the " + facts.videoDriver + " video driver"};
}

DisplayFacts ProbeDisplay(SDL_Window* window) {
    DisplayFacts facts;
    const char* driver = SDL_GetCurrentVideoDriver();
    facts.videoDriver = driver != nullptr ? driver : "";
    facts.rendererNamed = Set(SDL_GetHint(SDL_HINT_RENDER_DRIVER));
    facts.softwareGlForced = SoftwareGlForced();
    // Only what the decision reads on this driver is probed.
    if (facts.rendererNamed || facts.softwareGlForced) {
        return facts;
    }
    if (facts.videoDriver == "x11") {
        ProbeX11(window, facts);
        // The device node decides only for a local server that has DRI and no vendor extension, as
        // in ChooseRenderer's x11 branch.
        if (!facts.localConnection || facts.serverOffersVendorGl || !facts.serverOffersDri) {
            return facts;
        }
    } else if (facts.videoDriver != "wayland") {
        return facts;
    }
    facts.gpuNodeOpenable = GpuNodeOpenable();
    return facts;
}

} // namespace km
