/*
 * Supplies the builders from which the tile pool's objects are instantiated, keyed by template
 * path. Each builder adds the shared sprite children first, then the kind's behaviour, and last
 * the TileView when the board is drawn. The view comes last because its Awake looks up both the
 * Tile component and the sprite child.
 */
#include "tiles/tile_prefabs.h"

#include "board/board_art.h"
#include "engine/core/game_object.h"
#include "engine/core/prefabs.h"
#include "engine/render/sorting_layers.h"
#include "engine/render/sprite_renderer.h"
#include "tiles/tile_block_cake.h"
#include "tiles/tile_block_movable.h"
#include "tiles/tile_bomb_color.h"
#include "tiles/tile_bomb_color_locked.h"
#include "tiles/tile_bomb_ice.h"
#include "tiles/tile_bomb_inactive.h"
#include "tiles/tile_bomb_line_h.h"
#include "tiles/tile_bomb_line_v.h"
#include "tiles/tile_bomb_random.h"
#include "tiles/tile_bomb_small.h"
#include "tiles/tile_coin.h"
#include "tiles/tile_color_cube.h"
#include "tiles/tile_color_destroyer.h"
#include "tiles/tile_gen_coin_jar.h"
#include "tiles/tile_key.h"
#include "tiles/tile_lady_bug.h"
#include "tiles/tile_mine.h"
#include "tiles/tile_normal.h"
#include "tiles/tile_plain.h"
#include "tiles/tile_shield.h"
#include "tiles/tile_super_rune.h"
#include "tiles/tile_traffic_light.h"
#include "tiles/tile_view.h"

namespace km {

namespace {

// Gems are drawn a little smaller than their cell so the back tile shows around them.
constexpr float kGemSize = 0.9f;

// The child names are part of the contract: TileView finds its sprite by the path
// "OffsetPt/gp_tile", so renaming either one breaks that lookup. The main sprite gets no picture
// here, since that depends on the kind and colour known only at Reset.
void BuildVisuals(GameObject& root) {
    GameObject* offset = GameObject::Create("OffsetPt", &root);
    GameObject* sprite = GameObject::Create("gp_tile", offset);
    auto* sr = sprite->AddComponent<SpriteRenderer>();
    sr->SetSortingLayerName(SortingLayers::kTiles);
    sr->size = Vector2{kGemSize, kGemSize};
    GameObject* shine = GameObject::Create("gp_tileHL", offset);
    auto* hl = shine->AddComponent<SpriteRenderer>();
    hl->SetSortingLayerName(SortingLayers::kTiles);
    hl->size = Vector2{kGemSize, kGemSize};
    hl->SetSprite(BoardArt::kTileShine);
}

// The flag is captured by value, so the builder stays valid after RegisterAll has returned.
template <class T> Prefabs::Builder Make(bool shown) {
    return [shown](GameObject& root) {
        BuildVisuals(root);
        root.AddComponent<T>();
        // Without the view the tile keeps its sprite renderers, but the moving extras and the
        // pictures that follow a tile's state are not drawn by it.
        if (shown) {
            root.AddComponent<TileView>();
        }
    };
}

} // namespace

void TilePrefabs::RegisterAll(bool shown) {
    // The sprites come first because the builders refer to them by name.
    BoardArt::EnsureSprites();
    // A new kind needs an entry here, a path in TilePool's constructor and a case in
    // TilePool::TemplateFor; if one is missing, the pool cannot make it.
    Prefabs::Register(kNormal, Make<TileNormal>(shown));
    Prefabs::Register(kBlockCake, Make<TileBlockCake>(shown));
    Prefabs::Register(kIceBomb, Make<TileBombIce>(shown));
    Prefabs::Register(kBombSmall, Make<TileBombSmall>(shown));
    Prefabs::Register(kLineH, Make<TileBombLineH>(shown));
    Prefabs::Register(kLineV, Make<TileBombLineV>(shown));
    Prefabs::Register(kBombInactive, Make<TileBombInactive>(shown));
    Prefabs::Register(kCoin, Make<TileCoin>(shown));
    Prefabs::Register(kGenCoinJar, Make<TileGenCoinJar>(shown));
    Prefabs::Register(kKey, Make<TileKey>(shown));
    Prefabs::Register(kTrafficLight, Make<TileTrafficLight>(shown));
    Prefabs::Register(kMine, Make<TileMine>(shown));
    Prefabs::Register(kShield, Make<TileShield>(shown));
    Prefabs::Register(kBlockMovable, Make<TileBlockMovable>(shown));
    Prefabs::Register(kColorCube, Make<TileColorCube>(shown));
    Prefabs::Register(kSuperRune, Make<TileSuperRune>(shown));
    Prefabs::Register(kLadyBug, Make<TileLadyBug>(shown));
    Prefabs::Register(kColorDestroyer, Make<TileColorDestroyer>(shown));
    Prefabs::Register(kBombRandom, Make<TileBombRandom>(shown));
    Prefabs::Register(kBombColor, Make<TileBombColor>(shown));
    // This kind has layers of its own that go between the shared sprites and the behaviour, a step
    // Make does not have. The rest follows the same order.
    Prefabs::Register(kBombColorLocked, [shown](GameObject& root) {
        BuildVisuals(root);
        TileBombColorLocked::BuildLayers(root);
        root.AddComponent<TileBombColorLocked>();
        if (shown) {
            root.AddComponent<TileView>();
        }
    });
}

} // namespace km
