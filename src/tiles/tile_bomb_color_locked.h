// The locked colour bomb: an obstacle under two lock layers. Each blast or colour-bomb hit takes
// one layer off; the second turns it into a colour bomb on its cell. Surround hits of matches
// do not touch it.
#pragma once

#include "tiles/tile_plain.h"

namespace km {

class GameObject;

class TileBombColorLocked : public TilePlain {
public:
    // From the hit to the layer's loss or the change into a colour bomb.
    static constexpr float kLayerSeconds = 1.0f / 6.0f;

    // The two visible lock layers, the children "layer1" and "layer2" when the template has them.
    GameObject* layer1 = nullptr;
    GameObject* layer2 = nullptr;
    float idx_x = -1.0f;
    float idx_y = -1.0f;

    int level() const { return level_; }
    // Hits taken, 0 or 1: layer1 shows only at 0, layer2 always.
    void SetLevel(int value);

    // Adds the two lock layers to a template root (drawn above the bomb).
    static void BuildLayers(GameObject& root);

    void Reset() override;
    void SetAdditionalSpritesDisplayOrder(int order) override;
    void TileDestroy() override;
    void ChangeToBombColor();
    void AnimationCompleted();

private:
    int level_ = 0;
};

} // namespace km
