/*
 * Gives a board cell one of two background shades: Setup turns the cell into an index and Picture
 * turns the index into a sprite name.
 */
#include "board/background_sprite.h"

#include "board/board_art.h"
#include "engine/core/game_object.h"
#include "engine/render/sprite_renderer.h"

namespace km {

std::string_view BackgroundSprite::Picture(int index) {
    // Two shades laid so that neighbouring cells differ.
    const bool odd = (index < 12) ? (index % 2 == 1) : (index % 2 == 0);
    return odd ? BoardArt::kBackground1 : BoardArt::kBackground0;
}

void BackgroundSprite::Awake() {
    if (!sr) {
        sr = GetComponentInChildren<SpriteRenderer>(true);
    }
}

void BackgroundSprite::Setup(int x, int y) {
    // Cell (0, 3) gives 3, kBackground1; its neighbour (1, 3) gives 15, kBackground0, as the
    // second dozen flips the parity.
    pictureIndex = y % 12 + (x % 2) * 12;
    if (sr && pictureIndex >= 0 && pictureIndex < kPictures) {
        sr->SetSprite(Picture(pictureIndex));
    }
}

} // namespace km
