#include "tiles/tile_plain.h"

#include "board/board_art.h"
#include "engine/core/game_object.h"
#include "engine/render/sprite_renderer.h"

namespace km {

namespace {

// Tints of the six colours for kinds drawn in white.
constexpr Color kColourTints[] = {
    Color{0.95f, 0.95f, 0.95f}, Color{0.95f, 0.3f, 0.3f},  Color{0.98f, 0.85f, 0.25f},
    Color{0.3f, 0.5f, 0.95f},   Color{0.35f, 0.85f, 0.4f}, Color{0.7f, 0.4f, 0.9f},
};

} // namespace

void TilePlain::Reset() {
    Tile::Reset();
    if (!gp_tile) {
        return;
    }
    gp_tile->SetSprite(BoardArt::KindSprite(static_cast<int>(baseType)));
    if (baseSubType >= 1 && baseSubType <= GameConstants::kMaxTileSubType) {
        gp_tile->color = kColourTints[baseSubType - 1];
    }
}

} // namespace km
