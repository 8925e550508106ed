/*
 * Spawns the shield's break effect at its position, then runs the base destruction.
 */
#include "tiles/tile_shield.h"

#include "board/board_effects.h"

namespace km {

void TileShield::TileDestroy() {
    BoardEffects::Spawn("Prefabs/Particles/PatShieldDestroy", transform()->position());
    BaseTileDestroy();
}

} // namespace km
