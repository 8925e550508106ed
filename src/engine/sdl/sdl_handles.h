// Owning handles for SDL objects: each frees its object exactly once and cannot be copied.
// SdlSubsystem keeps an SDL subsystem initialised for as long as it lives.
#pragma once

#include <SDL.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace km {

struct SdlWindowDeleter {
    void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
};
struct SdlRendererDeleter {
    void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
};
struct SdlTextureDeleter {
    void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
};
struct SdlSurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};

using SdlWindowPtr = std::unique_ptr<SDL_Window, SdlWindowDeleter>;
using SdlRendererPtr = std::unique_ptr<SDL_Renderer, SdlRendererDeleter>;
using SdlTexturePtr = std::unique_ptr<SDL_Texture, SdlTextureDeleter>;
using SdlSurfacePtr = std::unique_ptr<SDL_Surface, SdlSurfaceDeleter>;

// SDL's own message for the last failure, prefixed with what was being done.
inline std::string SdlErrorText(const std::string& what) {
    return what + ": " + SDL_GetError();
}

class SdlSubsystem {
public:
    // Throws std::runtime_error with SDL's message when the subsystem cannot start.
    explicit SdlSubsystem(Uint32 flags) : flags(flags) {
        if (SDL_InitSubSystem(flags) != 0) {
            throw std::runtime_error(SdlErrorText("SDL could not start"));
        }
    }
    ~SdlSubsystem() { SDL_QuitSubSystem(flags); }
    SdlSubsystem(const SdlSubsystem&) = delete;
    SdlSubsystem& operator=(const SdlSubsystem&) = delete;

private:
    Uint32 flags;
};

} // namespace km
