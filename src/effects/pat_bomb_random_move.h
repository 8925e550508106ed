// A random bomb's shot: the effect stands at the target; its child `movePt` starts at the
// bomb and flies along a curve onto the target, then fades; the effect goes when its
// particles are done (movementDuration + particleEffectDuration after the shot).
#pragma once

#include "engine/core/component.h"
#include "engine/core/vector.h"

namespace km {

class PatBombRandomMove : public Component {
public:
    static constexpr float kFadeSeconds = 0.5f;
    static constexpr int kPathResolution = 10;
    static constexpr float kMinBendDegrees = 5.0f;
    static constexpr float kMaxBendDegrees = 30.0f;
    // The flying drawing looks up at rotation 0; path orientation measures from +x.
    static constexpr float kDrawingFacesUpDegrees = -90.0f;

    float movementDuration = 0.0f;
    float movementMinimumTime = 0.3f;
    float movementTimePerPosition = 0.07f;
    float particleEffectDuration = 3.5f;
    GameObject* movePt = nullptr;

    // Flight time for a distance in cells.
    float FlightSeconds(float distance) const {
        return movementMinimumTime + distance * movementTimePerPosition;
    }
    void Shoot(Vector3 fromPt, Vector3 toPt);
    void ShootCompleted();
    // The waypoint the flight bends through, local to the effect (bend in degrees, >= 0).
    static Vector3 BendPoint(Vector3 fromPt, Vector3 toPt, float bendDegrees);

protected:
    // Not shot by its spawner: nothing flies, the effect goes.
    void Start() override;

private:
    bool shot = false;
};

} // namespace km
