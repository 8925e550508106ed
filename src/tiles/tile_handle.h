// A reference to one life of a pooled tile: it answers the tile only while the pool has not
// handed the object out again and it is still active, so a delayed effect never strikes the
// next tile that happens to reuse the object (or the cell).
#pragma once

#include "engine/core/game_object.h"
#include "engine/core/object_ref.h"
#include "tiles/tile.h"

#include <cstdint>

namespace km {

class TileHandle {
public:
    TileHandle() = default;
    explicit TileHandle(Tile* tile) : ref(tile), serial(tile ? tile->lifeSerial : 0) {}

    // The tile of that life, or null once it went back to the pool (or was freed).
    Tile* Get() const {
        Tile* t = ref.Get();
        if (!t || t->lifeSerial != serial || !t->gameObject()->activeSelf()) {
            return nullptr;
        }
        return t;
    }

private:
    ObjectRef<Tile> ref;
    std::uint32_t serial = 0;
};

} // namespace km
