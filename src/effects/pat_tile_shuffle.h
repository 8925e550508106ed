// One tile re-coloured by the shuffle: after `delay`, over `duration`, the old colour fades
// out sliding one cell to a random side while the new colour fades in from the opposite
// side; the effect goes 0.1 s after it ends.
#pragma once

#include "engine/core/component.h"
#include "engine/core/vector.h"
#include "engine/render/sprite_atlas.h"

#include <vector>

namespace km {

class SpriteRenderer;

class PatTileShuffle : public Component {
public:
    static constexpr float kDiscardSlack = 0.1f;

    // Colour 1..6 at index colour - 1.
    std::vector<SpriteId> subTypeSprites;
    SpriteRenderer* fromSR = nullptr;
    SpriteRenderer* toSR = nullptr;

    void Setup(int fromSubType, int toSubType, float duration, float delay);
    // The side the old colour slides to (a unit step), drawn by Setup.
    Vector3 slideDirection() const { return slide; }

private:
    Vector3 slide{1.0f, 0.0f, 0.0f};
};

} // namespace km
