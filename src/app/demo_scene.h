// The "Demo" scene: what `keymaze play` shows until the game's own scenes exist. It exercises
// the engine layer: the six tile shapes bobbing and swapping on tweens, particle bursts (on a
// timer and wherever the player clicks), world text, a button and a slider.
#pragma once

namespace km {

class DemoScene {
public:
    static constexpr const char* kName = "Demo";
    // Registers the scene with the SceneManager (done once at start-up; again is harmless).
    static void Register();
};

} // namespace km
