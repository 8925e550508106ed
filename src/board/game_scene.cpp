#include "board/game_scene.h"

#include "board/board_prefabs.h"
#include "board/game_layer.h"
#include "engine/core/game_object.h"
#include "engine/core/scene_manager.h"
#include "engine/render/camera.h"
#include "tiles/tile_pool.h"
#include "tiles/tile_prefabs.h"

namespace km {

PlayerRoomLink& GameScene::NextRoom() {
    static PlayerRoomLink room;
    return room;
}

void GameScene::SetRoom(int stage, int gameLevel) {
    NextRoom().currentStage = stage;
    NextRoom().gameLevel = gameLevel;
}

GameLayer* GameScene::Build(Scene& scene, bool visible) {
    if (visible) {
        BoardPrefabs::RegisterAll();
        Camera::Main().SetPosition(Vector2{0.0f, 0.0f});
        Camera::Main().ShowAtLeast(kViewWidth, kViewHeight);
    } else {
        // Headless rooms still need the tile templates; pictures are drawn only when shown.
        TilePrefabs::RegisterAll();
    }
    GameObject* poolObject = GameObject::Create("TilePool", scene);
    poolObject->AddComponent<TilePool>();
    GameObject* board = GameObject::Create("GameLayer", scene);
    auto* layer = board->AddComponent<GameLayer>();
    if (visible) {
        BoardPrefabs::Assign(*layer);
    }
    layer->player = NextRoom();
    layer->player.requestNewGame = [] { SceneManager::LoadScene(kSceneName); };
    return layer;
}

void GameScene::Register() {
    SceneManager::RegisterScene(kSceneName, [](Scene& scene) { Build(scene, true); });
}

} // namespace km
