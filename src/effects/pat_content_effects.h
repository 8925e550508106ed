// Effect components no board rule calls: only effect content reaches them (boosters, thrown
// time bombs, meteors, rocks and ice flying in, a bomb gliding to a cell, a traffic light's
// ray). Kept together as they are a few lines each.
#pragma once

#include "engine/core/component.h"
#include "engine/core/vector.h"
#include "engine/render/sprite_atlas.h"

#include <string>
#include <vector>

namespace km {

class SpriteRenderer;

// Spins slowly while a booster is active; KillWithDelay stops its systems and then goes.
class PatBoosterActive : public Component {
public:
    static constexpr float kDegreesPerFrame = -5.0f;
    static constexpr float kDiscardSeconds = 1.0f;
    void KillWithDelay(float delay);

protected:
    void Update() override;
};

// A ray stretched from a traffic light to a cell: start size = distance, scale rayScale / d.
class PatTrafficLightDestroy : public Component {
public:
    GameObject* expandingRayObj = nullptr;
    GameObject* expandingRayPS = nullptr;
    Vector3 storedFromPt;
    Vector3 storedToPt;
    float rayScale = 2.0f;

    void ShootWithDelay(Vector3 fromPt, Vector3 toPt, float delay);
    void Shoot();

protected:
    void Awake() override;
};

// A time bomb thrown onto its cell in 1 s, in its colour's sprite.
class PatTimeBombThrow : public Component {
public:
    static constexpr float kMoveSeconds = 1.0f;
    std::vector<SpriteId> timeBombSprites;
    GameObject* movementPt = nullptr;
    float particleMoveDuration = 1.5f;

    void SetSubType(int subType);
    int subType() const { return subType_; }
    void Shoot(Vector3 fromPt, Vector3 toPt);

private:
    int subType_ = 0;
};

// Hidden until its delay is over.
class PatMeteor : public Component {
public:
    void ShootWithDelay(float delay);

protected:
    void Awake() override;
};

// A child burst ("FountainRockBurst" for blocks, "FountainIceBurst" for locks) flying from a
// cell onto this one along a curve bent 30 degrees.
class PatGenBlock : public Component {
public:
    static constexpr float kBendDegrees = 30.0f;
    static constexpr int kPathResolution = 5;
    std::string childName = "FountainRockBurst";
    float particleMoveDuration = 1.0f;

    void Shoot(Vector3 fromPt, Vector3 toPt);
};

class PatGenLock : public PatGenBlock {
public:
    PatGenLock() { childName = "FountainIceBurst"; }
};

// Glides to a point in the shared duration.
class PatBombFormByMoveLeft : public Component {
public:
    static inline float duration = 0.8f;
    void Play(Vector3 toPt);
};

} // namespace km
