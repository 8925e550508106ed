#include "board/game_scene.h"

#include "board/board_prefabs.h"
#include "board/breaking_wall.h"
#include "board/game_layer.h"
#include "engine/core/game_object.h"
#include "engine/core/scene_manager.h"
#include "engine/render/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "tiles/tile_pool.h"
#include "tiles/tile_prefabs.h"

namespace km {

namespace {

// The room title in the top bar, above the board (reference pixels of the design canvas).
constexpr float kTitleFontSize = 32.0f;
constexpr float kTitleMargin = 28.0f;
constexpr float kTitleTop = 14.0f;
constexpr float kTitleHeight = 44.0f;

void BuildTitleWall() {
    Canvas* hud = Canvas::Create("RoomTitle");
    Text* title = Text::Create(hud->gameObject(), "levelText", "", kTitleFontSize, Color::kWhite);
    title->align = TextAlign::LEFT;
    title->bold = true;
    title->wrap = false;
    title->shadowColor = Color::FromBytes(0, 0, 0, 150);
    RectTransform::Of(title->gameObject())
        ->Place({0.0f, 0.0f}, {kTitleMargin, kTitleTop},
                {static_cast<float>(kDesignWidth) - 2.0f * kTitleMargin, kTitleHeight});
    hud->gameObject()->AddComponent<BreakingWall>()->levelText = title;
}

} // namespace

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
        BuildTitleWall();
    }
    layer->player = NextRoom();
    layer->player.requestNewGame = [] { SceneManager::LoadScene(kSceneName); };
    return layer;
}

void GameScene::Register() {
    SceneManager::RegisterScene(kSceneName, [](Scene& scene) { Build(scene, true); });
}

} // namespace km
