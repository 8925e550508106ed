// The shield: an immovable tile whose eight neighbours (another shield included) are immune to
// blasts, colour bombs and surround hits. Only a blast that reaches an unprotected shield ends it.
#pragma once

#include "tiles/tile_plain.h"

namespace km {

class TileShield : public TilePlain {
public:
    void TileDestroy() override;
};

} // namespace km
