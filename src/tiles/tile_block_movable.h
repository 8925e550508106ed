// The movable block: a stone that falls with the drops (through gaps and colour destroyers),
// is never swapped, matched or hit by a neighbouring match, and leaves the board when it reaches
// the bottom of its column or is blasted.
#pragma once

#include "tiles/tile_plain.h"

namespace km {

class GameObject;

class TileBlockMovable : public TilePlain {
public:
    static constexpr int kMaxLevel = 2;
    static constexpr int kBottomOrderLift = 10000;
    static constexpr float kLeaveSeconds = 1.0f;

    GameObject* dustPS = nullptr;

    int level() const { return lv; }
    // 1 or 2; other values are kept to that range.
    void SetLevel(int value);

    void Reset() override;
    void TileDestroy() override;
    void ReachBottom() override;
    void Ani_TileDropped() override;
    void ReachBottomSpritesDisplayOrder(int order);
    void ReachBottomCompleted();

private:
    int lv = kMaxLevel;
};

} // namespace km
