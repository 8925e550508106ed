// Turns SDL's events into the game's: pointer, wheel, keys and text go to Input; window
// changes (close, resize, focus, minimise, the fullscreen keys) come back as signals for the
// platform to act on. Touch screens reach us as SDL's synthesized mouse events.
#pragma once

#include <SDL.h>

#include <functional>
#include <optional>

namespace km {

struct WindowSignals {
    bool quit = false;
    bool closeButton = false;      // the window's close button (a quit from a signal is not)
    bool toggleFullscreen = false; // F11 or Alt+Enter
    bool resized = false;
    std::optional<bool> focus;     // gained (true) or lost (false), last one wins
    std::optional<bool> minimised; // minimised (true) or shown again (false)
};

class SdlEventTranslator {
public:
    // Maps window coordinates of mouse events to picture pixels.
    using PointMapper = std::function<void(float wx, float wy, float& px, float& py)>;
    explicit SdlEventTranslator(PointMapper mapper) : mapper(std::move(mapper)) {}

    // Feeds one event to Input or to `signals`.
    void Translate(const SDL_Event& event, WindowSignals& signals);

private:
    PointMapper mapper;
    bool pointerHeld = false;
};

} // namespace km
