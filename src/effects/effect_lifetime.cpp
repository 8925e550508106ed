/*
 * Starts whichever particle systems under its object are still idle, then schedules the object's
 * removal when `seconds` is above zero.
 */
#include "effects/effect_lifetime.h"

#include "engine/core/game_object.h"
#include "engine/render/particle_system.h"

namespace km {

void EffectLifetime::Start() {
    if (playParticles) {
        for (ParticleSystem* ps : gameObject()->GetComponentsInChildren<ParticleSystem>()) {
            if (!ps->isPlaying()) {
                ps->Play();
            }
        }
    }
    if (seconds > 0.0f) {
        GameObject::Destroy(gameObject(), seconds);
    }
}

} // namespace km
