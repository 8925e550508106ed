// A collected coin flying to the coin counter: the effect stands at the counter; the coin
// ("OffsetPt" and its "gp_tile") starts at the cell and flies along a bent curve at
// distancePerSecond, hides on arrival, and the effect goes particleEffectDuration later.
#pragma once

#include "engine/core/component.h"
#include "engine/core/vector.h"

namespace km {

class SpriteRenderer;

class PatCoinMove : public Component {
public:
    static constexpr int kPathResolution = 10;
    static constexpr float kMinBendDegrees = 5.0f;
    static constexpr float kMaxBendDegrees = 20.0f;

    GameObject* movePt = nullptr;
    SpriteRenderer* gp_tile = nullptr;
    GameObject* vipCoin = nullptr;
    float movementDuration = 0.0f;
    float distancePerSecond = 10.0f;
    float particleEffectDuration = 1.0f;
    // Shows the VIP coin instead of the plain one (the player is VIP).
    bool vip = false;

    void Shoot(Vector3 fromPt, Vector3 toPt);
    bool arrived() const { return hasArrived; }

protected:
    void Awake() override;
    // Not shot by its spawner: the coin does not stand at the counter; only the sparkle plays.
    void Start() override;

private:
    bool hasArrived = false;
    bool shot = false;
};

} // namespace km
