// What the frame loop needs from the machine it runs on; implemented by the SDL backend
// (window, measured frame time) and the headless one (fixed 1/60 s step, no window).
#pragma once

namespace km {

class Platform {
public:
    virtual ~Platform() = default;

    // Handles the window and input events of this frame; false when quitting was asked for.
    virtual bool PumpEvents() = 0;
    // The unscaled time step of the next frame, in seconds.
    virtual float NextFrameStep() = 0;
    // Shows the frame that was rendered.
    virtual void Present() = 0;
    // The drawable area, in pixels.
    virtual int ScreenWidth() const = 0;
    virtual int ScreenHeight() const = 0;
};

} // namespace km
