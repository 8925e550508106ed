// The life of a board effect that has no timing of its own: on its first frame it starts
// every particle system under it (so colours set by the spawner right after spawning apply
// to the first particles), and it removes its object `seconds` later.
#pragma once

#include "engine/core/component.h"

namespace km {

class EffectLifetime : public Component {
public:
    // Seconds from the first frame until the object goes; <= 0: it stays (the effect's own
    // code discards it).
    float seconds = 1.0f;
    // Started on the first frame; the effect's code may start its systems itself instead.
    bool playParticles = true;

protected:
    void Start() override;
};

} // namespace km
