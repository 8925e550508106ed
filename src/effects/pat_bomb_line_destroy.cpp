/*
 * Recolours the particle systems below the effect from the room's colour table, leaving the stars
 * as they are.
 */
#include "effects/pat_bomb_line_destroy.h"

#include "board/room.h"
#include "engine/core/game_object.h"
#include "engine/render/particle_system.h"

namespace km {

void PatBombLineDestroy::SetColor(const Room* layer, int subType) {
    if (!layer || subType < 0 || subType >= static_cast<int>(layer->subTypeColors.size())) {
        return;
    }
    const Color colour = layer->subTypeColors[static_cast<std::size_t>(subType)];
    for (ParticleSystem* ps : gameObject()->GetComponentsInChildren<ParticleSystem>(true)) {
        if (ps->gameObject()->name == kStarsName) {
            continue;
        }
        ps->startColor = colour;
        // The alternate start colour is cleared too, so no template colour stays mixed with the
        // tile's.
        ps->startColorAlt.reset();
    }
}

} // namespace km
