// The colour destroyer's beam: from the destroyer, the beam `segment` grows from startRatio
// of the distance to the whole of it while its `lightTail` runs to the target and the beam
// swings 45 degrees onto the target, all over durationMove; the effect goes 2 s later.
#pragma once

#include "engine/core/component.h"
#include "engine/core/vector.h"

namespace km {

class PatColorDestroyerLightBeam : public Component {
public:
    static constexpr float kSwingDegrees = 45.0f;
    static constexpr float kBeamWidth = 0.8f;
    static constexpr float kTailDepth = -1.5f;
    static constexpr float kLingerSeconds = 2.0f;

    GameObject* segment = nullptr;
    GameObject* lightTail = nullptr;
    float durationMove = 0.5f;
    float startRatio = 0.4f;
    float durationStay = 2.0f;

    void Shoot(Vector3 fromPt, Vector3 toPt);
};

} // namespace km
