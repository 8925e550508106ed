#include "tiles/tile_key.h"

#include "board/game_layer.h"

namespace km {

void TileKey::TileDestroy() {
    // Nothing destroys the key: the hit only ends its busy time.
    moving = false;
}

void TileKey::ReachBottom() {
    if (moving) {
        return;
    }
    moving = true;
    if (Room* layer = room()) {
        layer->AcquiredKey();
    }
    SlideOffBoard(kSlideSeconds);
}

} // namespace km
