/*
 * Gives the burst's particle systems one shared tile colour, skipping a system that is not set.
 */
#include "effects/pat_tile_destroy.h"

#include "engine/core/game_object.h"
#include "engine/render/particle_system.h"

namespace km {

void PatTileDestroy::Awake() {
    // A system already assigned is kept; otherwise the first one found below, active or not, is
    // used.
    if (!juicePS) {
        juicePS = GetComponentInChildren<ParticleSystem>(true);
    }
}

void PatTileDestroy::UpdateJuiceColor(Color aColor) {
    for (ParticleSystem* ps : {juicePS, ringPS}) {
        if (!ps) {
            continue;
        }
        ps->startColor = aColor;
        ps->startColorAlt.reset();
    }
}

} // namespace km
