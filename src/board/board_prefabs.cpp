/*
 * Registers builder functions for the board's pieces under their path names, and hands the same
 * names to a GameLayer. A builder receives an empty root, adds the piece's component and hangs
 * sprite children below it, mostly through AddSprite. RegisterAll and Assign share the path
 * constants, so a new piece needs a line in both.
 */
#include "board/board_prefabs.h"

#include "board/affect_area.h"
#include "board/back_tile.h"
#include "board/background_sprite.h"
#include "board/board_art.h"
#include "board/board_mask.h"
#include "board/floor.h"
#include "board/game_layer.h"
#include "effects/effect_prefabs.h"
#include "engine/core/game_object.h"
#include "engine/core/prefabs.h"
#include "engine/render/sorting_layers.h"
#include "engine/render/sprite_renderer.h"
#include "tiles/tile_addon_block.h"
#include "tiles/tile_addon_block_web.h"
#include "tiles/tile_addon_frozen.h"
#include "tiles/tile_addon_lock.h"
#include "tiles/tile_prefabs.h"

namespace km {

namespace {

// Drawing orders inside the background layer: cell backgrounds under back tiles.
constexpr int kBackgroundOrder = -200;
// Higher than the cell backgrounds, so back tiles draw over them within the shared layer.
constexpr int kBackTileOrder = -100;
constexpr float kAddonSize = 0.95f;

// Puts the renderer on a child of its own and returns it, so the caller can store it in the
// piece's component or set its size. The child belongs to the parent's tree; the pointer is only a
// view of it.
SpriteRenderer* AddSprite(GameObject& parent, const char* name, std::string_view layer, int order) {
    GameObject* child = GameObject::Create(name, &parent);
    auto* sr = child->AddComponent<SpriteRenderer>();
    sr->SetSortingLayerName(layer);
    sr->sortingOrder = order;
    return sr;
}

// One builder serves the four add-ons, which differ only in their component type. The children are
// made before T is added, so they already exist when it arrives, and T is handed no pointer to the
// renderer here.
template <class T> Prefabs::Builder AddonBuilder() {
    return [](GameObject& root) {
        GameObject* offset = GameObject::Create("OffsetPt", &root);
        SpriteRenderer* sr = AddSprite(*offset, "gp_tile", SortingLayers::kTiles, 0);
        sr->size = Vector2{kAddonSize, kAddonSize};
        root.AddComponent<T>();
    };
}

} // namespace

void BoardPrefabs::RegisterAll() {
    // The art comes first, so its pictures are in place before a template that names one is built.
    BoardArt::EnsureSprites();
    TilePrefabs::RegisterAll(true);
    EffectPrefabs::RegisterAll();
    Prefabs::Register(kBackTile, [](GameObject& root) {
        auto* back = root.AddComponent<BackTile>();
        back->gp_backtile = AddSprite(root, "gp_backtile", SortingLayers::kBackground, kBackTileOrder);
    });
    Prefabs::Register(kBackground, [](GameObject& root) {
        auto* bg = root.AddComponent<BackgroundSprite>();
        bg->sr = AddSprite(root, "sr", SortingLayers::kBackground, kBackgroundOrder);
    });
    Prefabs::Register(kAffectArea, [](GameObject& root) {
        auto* area = root.AddComponent<AffectArea>();
        area->tileAffect = AddSprite(root, "tileAffect", SortingLayers::kEffects, 0);
        // The only template here that sets its picture by name; the other sprites leave this
        // builder without one.
        area->tileAffect->SetSprite(BoardArt::kAffectArea);
    });
    Prefabs::Register(kBorder, [](GameObject& root) {
        auto* floor = root.AddComponent<Floor>();
        // Over the tiles' edges and the cover that hides tiles outside the board.
        floor->sr = AddSprite(root, "sr", SortingLayers::kTiles, BoardMask::kFrameOrder);
        // Only the address is kept, so the set must outlive every border piece.
        floor->pictures = &Floor::BoardPictures();
    });
    Prefabs::Register(kAddonLock, AddonBuilder<TileAddonLock>());
    Prefabs::Register(kAddonBlock, AddonBuilder<TileAddonBlock>());
    Prefabs::Register(kAddonBlockWeb, AddonBuilder<TileAddonBlockWeb>());
    Prefabs::Register(kAddonFrozen, AddonBuilder<TileAddonFrozen>());
}

// Fills in names, not objects, so the templates must be registered under them before the layer
// builds a piece.
void BoardPrefabs::Assign(GameLayer& layer) {
    layer.backTilePrefab = kBackTile;
    layer.borderPrefab = kBorder;
    layer.backgroundPrefab = kBackground;
    layer.affectAreaPrefab = kAffectArea;
    layer.tileAddonLockPrefab = kAddonLock;
    layer.tileAddonBlockPrefab = kAddonBlock;
    layer.tileAddonBlockWebPrefab = kAddonBlockWeb;
    layer.tileAddonFrozenPrefab = kAddonFrozen;
    layer.tileDropCurve = AnimationCurve::EaseInOut(0.0f, 0.0f, 1.0f, 1.0f);
    // Position is what ties a colour to its kind: index 0 is grey, 1 near white, 2 red, 3 yellow,
    // 4 blue, 5 green and 6 violet. Inserting an entry shifts all those after it.
    layer.subTypeColors = {Color::FromBytes(200, 200, 210), Color::FromBytes(240, 242, 250),
                           Color::FromBytes(238, 70, 72),   Color::FromBytes(255, 208, 60),
                           Color::FromBytes(70, 135, 245),  Color::FromBytes(80, 205, 100),
                           Color::FromBytes(172, 92, 230)};
}

} // namespace km
