// One border piece at a grid corner: its shape (1..14, the four cells around the corner that
// belong to the board) picks its picture from the stage's picture set.
#pragma once

#include "engine/core/component.h"

#include <array>
#include <string>
#include <vector>

namespace km {

class SpriteRenderer;

class Floor : public Component {
public:
    static constexpr int kShapes = 14;
    // Chance that a straight piece of set 1 shows one of its variants.
    static constexpr float kVariantChance = 0.67f;

    static constexpr int kSets = 5;
    // The pictures of every set and shape, and the variants of set 1's straight pieces: one
    // table for every piece, built once.
    struct Pictures {
        std::array<std::array<std::string, kShapes>, kSets> sets;
        std::vector<std::string> set1Segment3, set1Segment5, set1Segment10, set1Segment12;
    };
    static const Pictures& BoardPictures();
    // Null for a piece made without pictures (headless rooms): it shows none.
    const Pictures* pictures = nullptr;
    SpriteRenderer* sr = nullptr;
    // The picture set used (0..4) and the shape, for tools and tests.
    int setIndex = 0;
    int shape = 0;

    // `useTrappedHoleSprite` has no effect; `stage` chooses the picture set.
    void UseFloorPattern(int aValue, bool useTrappedHoleSprite, int stage);

protected:
    void Awake() override;
};

} // namespace km
