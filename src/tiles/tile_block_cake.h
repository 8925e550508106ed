// One quarter of a 2 x 2 cake. Each quarter has two lasers, switched off by matches beside it
// (left or right) and above or below it; a blast switches both off. When all four quarters are
// off the destroy pass ends the cake (TileRealDestroy): one second later both rows and both
// columns through it are blasted, and the quarters leave at 2.5 s. The bottom-left quarter
// controls the cake; set-up groups the quarters (GameLayer::RebuildCakePosition).
#pragma once

#include "tiles/tile_plain.h"

#include <array>

namespace km {

class GameObject;

enum class CAKE_POSITION : int {
    NOT_DEFINED = 0,
    BOTTOM_LEFT = 1,
    BOTTOM_RIGHT = 2,
    TOP_LEFT = 3,
    TOP_RIGHT = 4,
};

class TileBlockCake : public TilePlain {
public:
    // Lasers still on in this quarter: bit 1 cleared by a match above or below, bit 2 beside.
    static constexpr int kFullLevel = 3;
    static constexpr float kBlastDelay = 1.0f;
    static constexpr float kLeaveSeconds = 2.5f;

    TileBlockCake* controllerBlockCake = nullptr;
    // 1: the last neighbouring match was above or below, 0: left or right.
    int matchTileDir = 0;
    int level = kFullLevel;
    CAKE_POSITION position = CAKE_POSITION::NOT_DEFINED;
    // Laser visuals on the controller (children "laser0".."laser7" when the template has them).
    std::array<GameObject*, 8> lasers{};

    void Reset() override;
    void TileDestroy() override;
    void TileRealDestroy();
    void PerformHVLineBomb();
    void SetLevel(int value);
    void RefreshLasers(CAKE_POSITION pos, int lv);
    void SetAdditionalSpritesDisplayOrder(int /*order*/) override {}

private:
    static void RefreshTwoLasers(GameObject* obj1, GameObject* obj2, int lv);
};

} // namespace km
