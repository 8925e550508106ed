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

namespace km {

namespace {

// Gems are drawn a little smaller than their cell so the back tile shows around them.
constexpr float kGemSize = 0.9f;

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

template <class T> Prefabs::Builder Make() {
    return [](GameObject& root) {
        BuildVisuals(root);
        root.AddComponent<T>();
    };
}

} // namespace

void TilePrefabs::RegisterAll() {
    BoardArt::EnsureSprites();
    Prefabs::Register(kNormal, Make<TileNormal>());
    Prefabs::Register(kBlockCake, Make<TileBlockCake>());
    Prefabs::Register(kIceBomb, Make<TileBombIce>());
    Prefabs::Register(kBombSmall, Make<TileBombSmall>());
    Prefabs::Register(kLineH, Make<TileBombLineH>());
    Prefabs::Register(kLineV, Make<TileBombLineV>());
    Prefabs::Register(kBombInactive, Make<TileBombInactive>());
    Prefabs::Register(kCoin, Make<TileCoin>());
    Prefabs::Register(kGenCoinJar, Make<TileGenCoinJar>());
    Prefabs::Register(kKey, Make<TileKey>());
    Prefabs::Register(kTrafficLight, Make<TileTrafficLight>());
    Prefabs::Register(kMine, Make<TileMine>());
    Prefabs::Register(kShield, Make<TileShield>());
    Prefabs::Register(kBlockMovable, Make<TileBlockMovable>());
    Prefabs::Register(kColorCube, Make<TileColorCube>());
    Prefabs::Register(kSuperRune, Make<TileSuperRune>());
    Prefabs::Register(kLadyBug, Make<TileLadyBug>());
    Prefabs::Register(kColorDestroyer, Make<TileColorDestroyer>());
    Prefabs::Register(kBombRandom, Make<TileBombRandom>());
    Prefabs::Register(kBombColor, Make<TileBombColor>());
    Prefabs::Register(kBombColorLocked, [](GameObject& root) {
        BuildVisuals(root);
        TileBombColorLocked::BuildLayers(root);
        root.AddComponent<TileBombColorLocked>();
    });
}

} // namespace km
