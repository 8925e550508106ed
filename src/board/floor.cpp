/*
 * Chooses the sprite and sorting order of one border piece. BoardPictures builds a shared table of
 * sprite names on its first call, and UseFloorPattern picks from it by stage set and shape,
 * sometimes swapping in a variant. A piece without the table still records its set and shape and
 * gets its sorting order.
 */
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

const Floor::Pictures& Floor::BoardPictures() {
    static const Pictures pictures = [] {
        Pictures p;
        for (int set = 0; set < kSets; ++set) {
            for (int shape = 1; shape <= kShapes; ++shape) {
                // Shapes count from 1 and the array from 0, so shape 14 is stored at index 13.
                p.sets[static_cast<std::size_t>(set)][static_cast<std::size_t>(shape - 1)] =
                    BoardArt::FloorSprite(set, shape);
            }
        }
        p.set1Segment3 = {BoardArt::FloorSprite(0, 3, 1), BoardArt::FloorSprite(0, 3, 2)};
        p.set1Segment5 = {BoardArt::FloorSprite(0, 5, 1), BoardArt::FloorSprite(0, 5, 2)};
        p.set1Segment10 = {BoardArt::FloorSprite(0, 10, 1), BoardArt::FloorSprite(0, 10, 2)};
        p.set1Segment12 = {BoardArt::FloorSprite(0, 12, 1), BoardArt::FloorSprite(0, 12, 2)};
        return p;
    }();
    return pictures;
}

void Floor::UseFloorPattern(int aValue, bool /*useTrappedHoleSprite*/, int stage) {
    // A shape outside 1..14 leaves the piece exactly as it was, and keeps the index aValue - 1
    // inside the table.
    if (aValue < 1 || aValue > kShapes) {
        return;
    }
    shape = aValue;
    setIndex = GameLayer::FloorSetForStage(stage);
    // Static, so that `picture` has a valid empty string to point at when there is no table.
    static const std::string kNoPicture;
    const std::string* picture =
        pictures ? &pictures->sets[static_cast<std::size_t>(setIndex)][static_cast<std::size_t>(aValue - 1)]
                 : &kNoPicture;
    if (setIndex == 0 && pictures) {
        const std::vector<std::string>* variants = nullptr;
        switch (aValue) {
        case 3:
            variants = &pictures->set1Segment3;
            break;
        case 5:
            variants = &pictures->set1Segment5;
            break;
        case 10:
            variants = &pictures->set1Segment10;
            break;
        case 12:
            variants = &pictures->set1Segment12;
            break;
        default:
            break;
        }
        // The picture's own draws: a shown floor must not change the room's game.
        RandomGenerator& draws = EffectSupport::Draws();
        // The variant test comes before the draw, so shapes without variants use up no random
        // number.
        if (variants && !variants->empty() && draws.Value() < kVariantChance) {
            picture =
                &(*variants)[static_cast<std::size_t>(draws.Range(0, static_cast<int>(variants->size())))];
        }
    }
    if (sr) {
        if (!picture->empty()) {
            sr->SetSprite(*picture);
        }
        // Lower shapes get the higher order: shape 1 is one below the frame's, shape 14 fourteen
        // below.
        sr->sortingOrder = BoardMask::kFrameOrder - aValue;
    }
}

} // namespace km
