/*
 * Counts the hits on the lock and swaps the tile for a real colour bomb on the second one.
 * BuildLayers prepares a template with the children that Reset looks up by name, so the names in
 * both must agree. TileDestroy either moves the level from 0 to 1 and reopens the tile through
 * AnimationCompleted, or schedules ChangeToBombColor.
 */
#include "tiles/tile_bomb_color_locked.h"

#include "board/board_art.h"
#include "board/board_effects.h"
#include "board/game_layer.h"
#include "engine/core/game_object.h"
#include "engine/render/sorting_layers.h"
#include "engine/render/sprite_renderer.h"
#include "tiles/tile.h"

namespace km {

namespace {

constexpr float kLayerSize = 0.95f;
// Above the bomb's own drawing, the way a lock add-on draws.
constexpr int kLayerOrderStep = 6;

} // namespace

void TileBombColorLocked::BuildLayers(GameObject& root) {
    // Outer layer first: it is the one the first hit takes off.
    const char* sprites[] = {BoardIcons::kChain1, BoardIcons::kChain2};
    const char* names[] = {"layer1", "layer2"};
    for (int i = 0; i < 2; ++i) {
        GameObject* layer = GameObject::Create(names[i], &root);
        auto* sr = layer->AddComponent<SpriteRenderer>();
        sr->SetSortingLayerName(SortingLayers::kTiles);
        sr->size = Vector2{kLayerSize, kLayerSize};
        sr->SetSprite(sprites[i]);
    }
}

void TileBombColorLocked::Reset() {
    TilePlain::Reset();
    if (!layer1) {
        if (Transform* t = transform()->Find("layer1")) {
            layer1 = t->gameObject();
        }
    }
    if (!layer2) {
        if (Transform* t = transform()->Find("layer2")) {
            layer2 = t->gameObject();
        }
    }
    SetLevel(0);
}

void TileBombColorLocked::SetAdditionalSpritesDisplayOrder(int order) {
    // With order 10, layer2 gets 16 and layer1 gets 17, so the outer layer covers the inner one.
    // The step also grows for an absent layer, which keeps the other's place fixed.
    int step = kLayerOrderStep;
    for (GameObject* layer : {layer2, layer1}) {
        if (layer) {
            if (auto* sr = layer->GetComponent<SpriteRenderer>()) {
                sr->sortingOrder = order + step;
            }
        }
        step += 1;
    }
}

void TileBombColorLocked::SetLevel(int value) {
    level_ = value;
    if (layer1) {
        layer1->SetActive(value == 0);
    }
    if (layer2) {
        layer2->SetActive(true);
    }
}

void TileBombColorLocked::TileDestroy() {
    BoardEffects::Spawn("Prefabs/Particles/PatBombColorLockedLayer", transform()->position());
    // The first hit hides layer1 at once; only the release of `moving` waits for the timer.
    if (level_ != 1) {
        SetLevel(level_ + 1);
        Invoke("AnimationCompleted", kLayerSeconds, [this] { AnimationCompleted(); });
        return;
    }
    Invoke("ChangeToBombColor", kLayerSeconds, [this] { ChangeToBombColor(); });
}

void TileBombColorLocked::AnimationCompleted() {
    // From here the tile counts as resting again and can take its second hit.
    moving = false;
}

void TileBombColorLocked::ChangeToBombColor() {
    // The cell is read before RemoveTile, because the new bomb has to go into it.
    const Vector2 idx = CellIndex();
    idx_x = idx.x;
    idx_y = idx.y;
    Room* layer = room();
    if (!layer) {
        return;
    }
    layer->RemoveTile(this);
    // Without a cell the locked tile is removed and nothing takes its place.
    if (idx_x < 0.0f) {
        return;
    }
    if (Tile* bomb = TileOf(
            layer->AddTile(static_cast<int>(idx_x), static_cast<int>(idx_y), TILE_TYPE::BOMBCOLOR, -1))) {
        bomb->PlayInitEffect();
    }
}

} // namespace km
