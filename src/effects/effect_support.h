// Small helpers shared by the board's effect components: the board's angle convention, turning
// an offset about z, and showing or hiding every renderer under an effect.
#pragma once

#include "engine/core/random.h"
#include "engine/core/vector.h"

namespace km {

class GameObject;

class EffectSupport {
public:
    // atan2(to.x - from.x, to.y - from.y) in degrees, in [0, 360): 0 is straight up, 90 right.
    static float Angle(Vector2 from, Vector2 to);
    static float Angle(Vector3 from, Vector3 to) { return Angle(from.xy(), to.xy()); }
    // `v` turned anticlockwise by `degrees` about z (z kept).
    static Vector3 RotateZ(Vector3 v, float degrees);
    // Enables or disables every renderer (sprites, particles) on the object and below it, so
    // a hidden effect costs nothing per frame; its object stays active for its timers.
    static void SetVisible(GameObject& object, bool visible);
    // The effects' own draws (bends, sides, slides): never the engine's Random, so that a room
    // replays the same whether its effects are shown or not. Reseed for repeatable pictures.
    static RandomGenerator& Draws();
};

} // namespace km
