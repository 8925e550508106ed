/*
 * Spawns an effect after checking that its template exists, so an unknown path yields null and no
 * object.
 */
#include "board/board_effects.h"

#include "engine/core/prefabs.h"

namespace km {

GameObject* BoardEffects::Spawn(std::string_view resourcePath, Vector3 worldPosition, GameObject* parent) {
    if (!Prefabs::Exists(resourcePath)) {
        return nullptr;
    }
    return Prefabs::Instantiate(resourcePath, parent, worldPosition);
}

} // namespace km
