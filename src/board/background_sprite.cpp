#include "board/background_sprite.h"

#include "board/board_art.h"
#include "engine/core/game_object.h"
#include "engine/render/sprite_renderer.h"

namespace km {

void BackgroundSprite::Awake() {
    if (!sr) {
        sr = GetComponentInChildren<SpriteRenderer>(true);
    }
    if (bgSprites.empty()) {
        // Two shades laid so that neighbouring cells differ.
        for (int i = 0; i < kPictures; ++i) {
            const bool odd = (i < 12) ? (i % 2 == 1) : (i % 2 == 0);
            bgSprites.emplace_back(odd ? BoardArt::kBackground1 : BoardArt::kBackground0);
        }
    }
}

void BackgroundSprite::Setup(int x, int y) {
    pictureIndex = y % 12 + (x % 2) * 12;
    if (sr && pictureIndex < static_cast<int>(bgSprites.size())) {
        sr->SetSprite(bgSprites[static_cast<std::size_t>(pictureIndex)]);
    }
}

} // namespace km
