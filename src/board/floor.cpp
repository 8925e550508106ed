#include "board/floor.h"

#include "board/board_art.h"
#include "board/board_mask.h"
#include "board/game_layer.h"
#include "effects/effect_support.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/render/sprite_renderer.h"

namespace km {

void Floor::Awake() {
    if (!sr) {
        sr = GetComponentInChildren<SpriteRenderer>(true);
    }
}

void Floor::UseFloorPattern(int aValue, bool /*useTrappedHoleSprite*/, int stage) {
    if (aValue < 1 || aValue > kShapes) {
        return;
    }
    shape = aValue;
    setIndex = GameLayer::FloorSetForStage(stage);
    const PictureSet* sets[] = {&spriteSet1, &spriteSet2, &spriteSet3, &spriteSet4, &spriteSet5};
    std::string picture = (*sets[setIndex])[static_cast<std::size_t>(aValue - 1)];
    if (setIndex == 0) {
        const std::vector<std::string>* variants = nullptr;
        switch (aValue) {
        case 3:
            variants = &set1Segment3;
            break;
        case 5:
            variants = &set1Segment5;
            break;
        case 10:
            variants = &set1Segment10;
            break;
        case 12:
            variants = &set1Segment12;
            break;
        default:
            break;
        }
        // The picture's own draws: a shown floor must not change the room's game.
        RandomGenerator& draws = EffectSupport::Draws();
        if (variants && !variants->empty() && draws.Value() < kVariantChance) {
            picture =
                (*variants)[static_cast<std::size_t>(draws.Range(0, static_cast<int>(variants->size())))];
        }
    }
    if (sr) {
        if (!picture.empty()) {
            sr->SetSprite(picture);
        }
        sr->sortingOrder = BoardMask::kFrameOrder - aValue;
    }
}

} // namespace km
