// The platform without a window: every frame is 1/60 s of game time, run as fast as the CPU
// allows, with no sound. The real-time clock is a fake that advances with the steps, so a run
// is the same every time. Frames are drawn with SDL's software renderer into a surface (no
// display needed) and can be saved as PNG.
#pragma once

#include "engine/core/platform.h"
#include "engine/core/rect.h"
#include "engine/render/camera.h"

#include <filesystem>
#include <memory>

struct SDL_Surface;
struct SDL_Renderer;

namespace km {

class SdlDrawer;
class SdlText;

struct HeadlessOptions {
    // Size of the output picture in pixels; a shape other than the game's gets bars.
    int width = kDesignWidth / 2;
    int height = kDesignHeight / 2;
    // PumpEvents answers false after this many frames (negative: no limit).
    int maxFrames = -1;
    // Draws the frame in Present (needed only to look at frames as they go; SavePng draws
    // the last frame itself).
    bool drawEveryFrame = false;
};

class HeadlessPlatform : public Platform {
public:
    static constexpr int kFramesPerSecond = 60;
    static constexpr float kFrameStep = 1.0f / kFramesPerSecond;

    // Installs the fake real-time clock, the render and input phases, the camera's mapping
    // for pointer positions and the fonts (as the text measurer). Throws std::runtime_error with SDL's
    // message when the software renderer or the fonts cannot be made, or when the size is not positive.
    explicit HeadlessPlatform(const HeadlessOptions& options = {});
    ~HeadlessPlatform() override;
    HeadlessPlatform(const HeadlessPlatform&) = delete;
    HeadlessPlatform& operator=(const HeadlessPlatform&) = delete;

    bool PumpEvents() override;
    float NextFrameStep() override { return kFrameStep; }
    void Present() override;
    int ScreenWidth() const override { return static_cast<int>(picture.width); }
    int ScreenHeight() const override { return static_cast<int>(picture.height); }

    // Runs `frames` frames of the engine (Application::RunFrame) and presents each.
    void RunFrames(int frames);
    int framesRun() const { return frames; }
    double fakeRealTime() const { return realSeconds; }

    // Draws the frame's RenderList (as the last render phase left it) into the surface.
    void Draw();
    // Draw, then writes the surface as PNG. Throws std::runtime_error naming the file on failure.
    void SavePng(const std::filesystem::path& file);
    // The drawn picture (whole surface, bars included), ARGB8888.
    SDL_Surface* surface() const;
    // Where the game's picture sits in the surface.
    Rect pictureRect() const { return picture; }

private:
    struct Sdl;
    std::unique_ptr<Sdl> sdl;
    HeadlessOptions options;
    Rect picture;
    int frames = 0;
    double realSeconds = 0.0;
};

} // namespace km
