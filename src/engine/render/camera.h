// The orthographic camera: maps world points (y up, one unit per board cell) to pixels of the
// game's picture (origin top left, y down) and back. The orthographic size is half the
// visible height in world units; the platform tells the camera the picture's size on every
// resize, so the mapping follows the window.
#pragma once

#include "engine/core/color.h"
#include "engine/core/rect.h"
#include "engine/core/vector.h"

namespace km {

// Width / height of the game's portrait picture; windows of any other shape get bars.
inline constexpr float kDesignAspect = 9.0f / 16.0f;
// Picture size the game is laid out for (UI sizes are chosen against it).
inline constexpr int kDesignWidth = 720;
inline constexpr int kDesignHeight = 1280;

class Camera {
public:
    static constexpr float kDefaultOrthographicSize = 8.0f;

    // The camera the frame is drawn with.
    static Camera& Main();

    // The largest rectangle of `aspect` (width / height) centred in a window, in window
    // pixels. A window without area, or an aspect that is not positive, gives the whole window.
    static Rect Letterbox(int windowWidth, int windowHeight, float aspect = kDesignAspect);

    Vector2 position() const { return centre; }
    void SetPosition(Vector2 worldCentre) { centre = worldCentre; }
    float orthographicSize() const { return halfHeight; }
    // Ignored (one log line) unless positive.
    void SetOrthographicSize(float halfHeightWorld);
    // Chooses the orthographic size so that a world area of at least this size is visible.
    void ShowAtLeast(float worldWidth, float worldHeight);

    // The picture's size in pixels; sizes below 1 are taken as 1.
    void SetScreenSize(int widthPixels, int heightPixels);
    int screenWidth() const { return width; }
    int screenHeight() const { return height; }
    float aspect() const { return static_cast<float>(width) / static_cast<float>(height); }
    // Pixels of the picture per world unit.
    float PixelsPerUnit() const { return static_cast<float>(height) / (2.0f * halfHeight); }

    Vector2 WorldToScreenPoint(Vector2 world) const;
    Vector2 ScreenToWorldPoint(Vector2 screen) const;
    // The world area the picture shows (x, y: its lower left).
    Rect VisibleWorldRect() const;

    // What the picture is cleared to before drawing.
    Color backgroundColor = Color::FromBytes(18, 20, 34);

    // Default position, size and colour (a fresh scene).
    void Reset();

private:
    Vector2 centre;
    float halfHeight = kDefaultOrthographicSize;
    int width = kDesignWidth;
    int height = kDesignHeight;
};

} // namespace km
