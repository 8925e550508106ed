/*
 * Converts between world units and picture pixels from a centre, a half height and a picture size.
 * Both directions and the visible rectangle are computed afresh from these on each call, so a new
 * zoom or size takes effect at once. The setters keep the half height and both pixel sides above
 * zero, because the conversions divide by them.
 */
#include "engine/render/camera.h"

#include "engine/core/log.h"

#include <algorithm>
#include <cmath>

namespace km {

Camera& Camera::Main() {
    thread_local Camera camera;
    return camera;
}

Rect Camera::Letterbox(int windowWidth, int windowHeight, float aspect) {
    const Rect whole{0.0f, 0.0f, static_cast<float>(std::max(windowWidth, 0)),
                     static_cast<float>(std::max(windowHeight, 0))};
    // The negated comparison also catches NaN, which would pass a plain aspect <= 0 test.
    if (windowWidth <= 0 || windowHeight <= 0 || !(aspect > 0.0f) || !std::isfinite(aspect)) {
        return whole;
    }
    const float windowAspect = whole.width / whole.height;
    float w = whole.width;
    float h = whole.height;
    if (windowAspect > aspect) {
        // A 1920 x 1080 window with aspect 0.5625 gives w = round(607.5) = 608, and the picture
        // starts at x = 656.
        w = std::round(h * aspect);
    } else {
        h = std::round(w / aspect);
    }
    return {std::floor((whole.width - w) / 2.0f), std::floor((whole.height - h) / 2.0f), w, h};
}

void Camera::SetOrthographicSize(float halfHeightWorld) {
    if (!(halfHeightWorld > 0.0f) || !std::isfinite(halfHeightWorld)) {
        TQDebug::LogWarning("Camera: orthographic size must be positive");
        return;
    }
    halfHeight = halfHeightWorld;
}

// Fixes the half height from the aspect at this moment: 9 x 12 units at 0.5625 need max(6, 8) = 8.
// A later SetScreenSize does not redo the choice.
void Camera::ShowAtLeast(float worldWidth, float worldHeight) {
    SetOrthographicSize(std::max(worldHeight / 2.0f, worldWidth / aspect() / 2.0f));
}

void Camera::SetScreenSize(int widthPixels, int heightPixels) {
    width = std::max(widthPixels, 1);
    height = std::max(heightPixels, 1);
}

Vector2 Camera::WorldToScreenPoint(Vector2 world) const {
    const float ppu = PixelsPerUnit();
    return {(world.x - centre.x) * ppu + static_cast<float>(width) / 2.0f,
            static_cast<float>(height) / 2.0f - (world.y - centre.y) * ppu};
}

Vector2 Camera::ScreenToWorldPoint(Vector2 screen) const {
    const float ppu = PixelsPerUnit();
    return {centre.x + (screen.x - static_cast<float>(width) / 2.0f) / ppu,
            centre.y + (static_cast<float>(height) / 2.0f - screen.y) / ppu};
}

Rect Camera::VisibleWorldRect() const {
    const float halfWidth = halfHeight * aspect();
    return {centre.x - halfWidth, centre.y - halfHeight, 2.0f * halfWidth, 2.0f * halfHeight};
}

void Camera::Reset() {
    // The picture size comes from outside the scene, so it is carried over the reset.
    const int w = width;
    const int h = height;
    *this = Camera{};
    width = w;
    height = h;
}

} // namespace km
