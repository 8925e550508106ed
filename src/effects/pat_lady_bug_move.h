// A destroyed ladybug tumbling off the board: its sprite for the colour, turned as the
// ladybug faced, drops kMaxRows cells with a random sideways drift over 1 s (ease in-back),
// then the effect goes.
#pragma once

#include "engine/core/component.h"
#include "engine/render/sprite_atlas.h"

#include <vector>

namespace km {

class SpriteRenderer;

class PatLadyBugMove : public Component {
public:
    static constexpr float kFallSeconds = 1.0f;
    static constexpr float kSideways = 2.0f;
    // Sprite turn per facing (0 right, 1 left, 2 up, 3 down), as the ladybug tile turns.
    static constexpr float kFacingDegrees[4] = {270.0f, 90.0f, 0.0f, 180.0f};

    // Colour 1..6 at index colour - 1.
    std::vector<SpriteId> ladyBugSprites;
    SpriteRenderer* gp_tile = nullptr;

    void Shoot(int direction, int subType);
};

} // namespace km
