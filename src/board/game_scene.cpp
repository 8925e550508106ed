/*
 * Assembles a board room and, when it is shown, the scenery around it. Build makes the tile pool
 * and the GameLayer in both modes, and for a visible room also the root component, whose Start
 * later picks a backdrop and ambient effects from the lists BuildRoot filled. The room to play
 * travels through the static record behind NextRoom, so SetRoom has to run before Build copies
 * that record into the layer.
 */
#include "board/game_scene.h"

#include "board/board_art.h"
#include "board/board_mask.h"
#include "board/board_prefabs.h"
#include "board/breaking_wall.h"
#include "board/game_constants.h"
#include "board/game_layer.h"
#include "effects/effect_support.h"
#include "engine/core/game_object.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/render/camera.h"
#include "engine/render/sorting_layers.h"
#include "engine/render/sprite_atlas.h"
#include "engine/render/sprite_renderer.h"
#include "engine/tween/tweens.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "tiles/tile_pool.h"
#include "tiles/tile_prefabs.h"

#include <array>
#include <cmath>

namespace km {

namespace {

// Backs Instance(). It is set in Awake and cleared in OnDestroy, with a separate reference for
// each thread.
ObjectRef<GameScene>& Current() {
    thread_local ObjectRef<GameScene> current;
    return current;
}

// Tints of the first background picture.
constexpr std::array<Color, 3> kFirstBackgroundTints{
    Color{1.0f, 0.35f, 1.0f, 1.0f}, Color{0.85f, 0.2f, 0.2f, 1.0f}, Color{0.5f, 1.0f, 0.5f, 1.0f}};
// The board's background pictures (BoardArt) are dark washes already, so the tiles keep their
// contrast: they are shown as drawn.
constexpr float kBackgroundShade = 1.0f;
// Backdrop and glows share one sorting layer; the glows use this order + 1 and so draw in front of
// the picture.
constexpr int kBackgroundOrder = -1000;
constexpr int kEffects = 4;
constexpr int kMinEffectsShown = 2;
constexpr int kMaxEffectsShown = 3;
constexpr float kEffectSize = 7.0f;
constexpr float kEffectDriftSeconds = 7.0f;
constexpr float kEffectDrift = 1.2f;
constexpr float kEffectAlpha = 0.16f;

// The room's title wall: a plate over the upper board at room start, which fades once the
// player has read it (the top bar keeps the label). Reference pixels of the design canvas.
constexpr float kTitleFontSize = 44.0f;
constexpr float kTitlePlateWidth = 560.0f;
constexpr float kTitlePlateHeight = 96.0f;
constexpr float kTitlePlateTop = 420.0f;
constexpr float kTitlePlateCorner = 22.0f;

// Builds the plate with an empty label and hands that label to BreakingWall. Both the plate's
// raycast target and the canvas group's raycast blocking are off, so the title does not take input
// meant for the board under it.
void BuildTitleWall() {
    Canvas* hud = Canvas::Create("RoomTitle");
    GameObject* plate =
        Image::Create(hud->gameObject(), "plate", Color::FromBytes(14, 24, 52, 215))->gameObject();
    plate->GetComponent<Image>()->cornerRadius = kTitlePlateCorner;
    plate->GetComponent<Image>()->raycastTarget = false;
    RectTransform::Of(plate)->Place({0.5f, 0.0f}, {0.0f, kTitlePlateTop},
                                    {kTitlePlateWidth, kTitlePlateHeight});
    Text* title = Text::Create(plate, "levelText", "", kTitleFontSize, Color::kWhite);
    title->bold = true;
    title->wrap = false;
    title->shadowColor = Color::FromBytes(0, 0, 0, 150);
    RectTransform::Of(title->gameObject())
        ->Place({0.0f, 0.0f}, {0.0f, 0.0f}, {kTitlePlateWidth, kTitlePlateHeight});
    hud->gameObject()->AddComponent<CanvasGroup>()->blocksRaycasts = false;
    hud->gameObject()->AddComponent<BreakingWall>()->levelText = title;
}

} // namespace

// Null when no root is alive, which includes a room built with visible false, since Build makes no
// root for it.
GameScene* GameScene::Instance() {
    return Current().Get();
}

void GameScene::Awake() {
    Current() = this;
    const bool autoPlay = GameConstants::DEBUG && GameConstants::DEBUG_AUTO_PLAY;
    // Written in both cases, so a faster scale left by an earlier scene does not carry over into
    // this one.
    Time::SetTimeScale(autoPlay ? GameConstants::DEBUG_AUTO_PLAY_TIMESCALE : 1.0f);
}

void GameScene::OnDestroy() {
    // Clears the reference only if it still names this object. If a newer scene's Awake has
    // already replaced it, the newer root stays current.
    if (Current().Get() == this) {
        Current() = nullptr;
    }
}

void GameScene::Start() {
    PickBackground();
    PickEffects();
}

void GameScene::PickBackground() {
    // Leaving here makes no draw and keeps backgroundIndex at -1.
    if (backgroundImages.empty() || !backgroundImage) {
        return;
    }
    RandomGenerator& draws = EffectSupport::Draws();
    backgroundIndex = draws.Range(0, static_cast<int>(backgroundImages.size()));
    backgroundTint = Color::kWhite;
    // Only picture 0 takes a tint, so the second draw happens for it alone. The bound 3 must match
    // the length of kFirstBackgroundTints.
    if (backgroundIndex == 0) {
        backgroundTint = kFirstBackgroundTints[static_cast<std::size_t>(draws.Range(0, 3))];
    }
    backgroundImage->SetSprite(backgroundImages[static_cast<std::size_t>(backgroundIndex)]);
    backgroundImage->color = Color{backgroundTint.r * kBackgroundShade, backgroundTint.g * kBackgroundShade,
                                   backgroundTint.b * kBackgroundShade, 1.0f};
}

void GameScene::PickEffects() {
    RandomGenerator& draws = EffectSupport::Draws();
    // The list's shuffle: two passes, each position exchanged with a uniformly drawn one.
    for (int pass = 0; pass < 2; ++pass) {
        // With an empty list the body never runs, so Range is not asked for an empty interval.
        for (std::size_t i = 0; i < gameSceneEffects.size(); ++i) {
            const auto j =
                static_cast<std::size_t>(draws.Range(0, static_cast<int>(gameSceneEffects.size())));
            if (j != i) {
                std::swap(gameSceneEffects[i], gameSceneEffects[j]);
            }
        }
    }
    // The upper bound is exclusive: Range(2, 4) gives 2 or 3. The list is already shuffled, so
    // showing its first entries shows a random choice.
    effectsShown = draws.Range(kMinEffectsShown, kMaxEffectsShown + 1);
    for (std::size_t i = 0; i < gameSceneEffects.size(); ++i) {
        if (GameObject* effect = gameSceneEffects[i].Get()) {
            // Sets both states: with effectsShown 2, positions 0 and 1 are switched on, 2 and 3
            // off. An entry whose object is gone still uses up its position, so fewer may be
            // visible.
            effect->SetActive(static_cast<int>(i) < effectsShown);
        }
    }
}

void GameScene::SaveGameScene() {
    // Without a live layer the request does nothing.
    if (GameLayer* layer = GameLayer::Instance()) {
        layer->SaveGameState();
    }
}

// One record for the whole process, kept across scene loads, so reloading the scene plays the same
// room until the record is changed.
PlayerRoomLink& GameScene::NextRoom() {
    static PlayerRoomLink room;
    return room;
}

// Changes only these two fields of the record. A room already built has its own copy and is not
// affected.
void GameScene::SetRoom(int stage, int gameLevel) {
    NextRoom().currentStage = stage;
    NextRoom().gameLevel = gameLevel;
}

GameScene* GameScene::BuildRoot(Scene& scene) {
    BoardArt::EnsureSprites();
    GameObject* object = GameObject::Create("GameScene", scene);
    auto* root = object->AddComponent<GameScene>();
    // PickBackground and PickEffects read the lists filled in this method, so they must be
    // complete before the root's Start runs.
    for (int i = 0; i < BoardArt::kBackdropCount; ++i) {
        root->backgroundImages.push_back(BoardArt::Backdrop(i));
    }
    GameObject* background = GameObject::Create("BackgroundImage", object);
    auto* picture = background->AddComponent<SpriteRenderer>();
    picture->SetSortingLayerName(SortingLayers::kBackground);
    picture->sortingOrder = kBackgroundOrder;
    // Fills the view around the board, also in a window wider than the design.
    picture->size = {kViewWidth * 1.8f, kViewHeight * 1.8f};
    root->backgroundImage = picture;
    for (int i = 0; i < kEffects; ++i) {
        GameObject* effect = GameObject::Create("AmbientEffect" + std::to_string(i + 1), object);
        // Steps of 1.7 radians spread the glows around an ellipse with half-axes 3.5 and 4.725;
        // glow 0 sits at (3.5, 0).
        const float angle = static_cast<float>(i) * 1.7f;
        const Vector3 at{std::cos(angle) * kViewWidth * 0.35f, std::sin(angle) * kViewHeight * 0.35f, 0.0f};
        effect->transform()->SetPosition(at);
        auto* glow = effect->AddComponent<SpriteRenderer>();
        glow->SetSprite("glow");
        glow->size = {kEffectSize, kEffectSize};
        glow->color = Color{0.55f + 0.1f * static_cast<float>(i), 0.6f, 1.0f, kEffectAlpha};
        glow->SetSortingLayerName(SortingLayers::kBackground);
        glow->sortingOrder = kBackgroundOrder + 1;
        // Glow 0 drifts from (3.5, 0) to (4.7, 0.72) and back. The delay of i seconds keeps the
        // glows out of step with one another.
        Tweens::Move(*effect->transform(), at + Vector3{kEffectDrift, kEffectDrift * 0.6f, 0.0f},
                     kEffectDriftSeconds)
            .SetEase(Ease::IN_OUT_SINE)
            .SetLoops(-1, LoopType::YOYO)
            .SetDelay(static_cast<float>(i));
        root->gameSceneEffects.emplace_back(effect);
    }
    return root;
}

GameLayer* GameScene::Build(Scene& scene, bool visible) {
    if (visible) {
        BoardPrefabs::RegisterAll();
        Camera::Main().SetPosition(Vector2{0.0f, 0.0f});
        Camera::Main().ShowAtLeast(kViewWidth, kViewHeight);
        BoardMask::Install();
    } else {
        // Headless rooms still need the tile templates; pictures are drawn only when shown.
        TilePrefabs::RegisterAll();
    }
    GameScene* root = nullptr;
    if (visible) {
        root = BuildRoot(scene);
    }
    GameObject* poolObject = GameObject::Create("TilePool", scene);
    poolObject->AddComponent<TilePool>();
    GameObject* board = GameObject::Create("GameLayer", scene);
    auto* layer = board->AddComponent<GameLayer>();
    if (visible) {
        BoardPrefabs::Assign(*layer);
        // Comes after Assign because it copies the layer's colours as they stand at this moment;
        // later changes to them do not reach the root.
        root->subTypeColors = layer->subTypeColors;
        BuildTitleWall();
    }
    layer->player = NextRoom();
    // Set after the copy above, which would otherwise overwrite it. The reload goes through Build
    // again and so reads NextRoom afresh.
    layer->player.requestNewGame = [] { SceneManager::LoadScene(kSceneName); };
    return layer;
}

void GameScene::Register() {
    // Scenes loaded by name are always shown; a headless room comes from calling Build directly
    // with visible false.
    SceneManager::RegisterScene(kSceneName, [](Scene& scene) { Build(scene, true); });
}

} // namespace km
