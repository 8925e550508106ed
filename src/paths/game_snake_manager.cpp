/*
 * Keeps the list of live snakes, runs their turn and tells others which edges they occupy. In a
 * turn the present snakes crawl first, then at most one new snake may be made, and finally the
 * dead ones are destroyed. A snake joins snakeList only after its Generate succeeds, and its place
 * in the list sets its drawing order. HitOtherSnake steers snakes and sees every edge, while
 * AnySnakeBlocked answers for moves between cells and counts shown segments only.
 */
#include "paths/game_snake_manager.h"

#include "board/game_constants.h"
#include "board/game_layer.h"
#include "effects/effect_art.h"
#include "engine/core/game_object.h"
#include "engine/core/prefabs.h"
#include "engine/core/random.h"
#include "engine/render/sorting_layers.h"
#include "engine/render/sprite_renderer.h"
#include "levels/game_layout.h"
#include "paths/game_snake.h"

#include <cmath>

namespace km {

namespace {

constexpr float kSegmentLength = 1.0f;
constexpr float kSegmentWidth = 0.55f;

// An edge has no direction, so both orders of its ends match.
bool SameEdge(Vector2 a, Vector2 b, int x1, int y1, int x2, int y2) {
    const int ax = static_cast<int>(std::lround(a.x));
    const int ay = static_cast<int>(std::lround(a.y));
    const int bx = static_cast<int>(std::lround(b.x));
    const int by = static_cast<int>(std::lround(b.y));
    return (ax == x1 && ay == y1 && bx == x2 && by == y2) || (ax == x2 && ay == y2 && bx == x1 && by == y1);
}

} // namespace

void GameSnakeManager::Awake() {
    instance = this;
}

void GameSnakeManager::OnDestroy() {
    if (instance == this) {
        instance = nullptr;
    }
}

GameSnakeManager* GameSnakeManager::SetupForRoom(GameLayer& board) {
    // Made below as a child of the board under its own name: looked for there, by name first.
    GameSnakeManager* manager = nullptr;
    for (std::size_t i = 0; i < board.transform()->childCount() && !manager; ++i) {
        GameObject* child = board.transform()->GetChild(i)->gameObject();
        if (child->name == "GameSnakeManager") {
            manager = child->GetComponent<GameSnakeManager>();
        }
    }
    if (!manager) {
        GameObject* object = GameObject::Create("GameSnakeManager", board.gameObject());
        manager = object->AddComponent<GameSnakeManager>();
    }
    manager->layer = &board;
    // A room started anew takes its snake chance from the level file; a restored room keeps
    // the chance it was saved with.
    if (!board.gameLoaded && board.gameLayout) {
        // A level without snakes starts from a chance of 0. The gameLoaded flag must be settled
        // before this call, or a restored chance would be overwritten.
        board.player.levelGenerateSnakeChance =
            board.gameLayout->header.useSnake ? GameConstants::kGenerateSnakeChance : 0.0f;
    }
    return manager;
}

void GameSnakeManager::RegisterTemplates() {
    EffectArt::EnsureSprites();
    Prefabs::Register(GameSnake::kSegmentPrefab, [](GameObject& root) {
        // No sprite is set here, because GameSnake::Refresh chooses head, body or tail by the
        // segment's place.
        auto* sr = root.AddComponent<SpriteRenderer>();
        sr->SetSortingLayerName(SortingLayers::kTiles);
        sr->size = Vector2{kSegmentLength, kSegmentWidth};
    });
    Prefabs::Register(kSnakePrefab, [](GameObject& root) {
        auto* snake = root.AddComponent<GameSnake>();
        snake->snakeHead = SpriteAtlas::Find(EffectArt::kSnakeHead);
        snake->snakeBody = SpriteAtlas::Find(EffectArt::kSnakeBody);
        snake->snakeTail = SpriteAtlas::Find(EffectArt::kSnakeTail);
        snake->snakeCorner = SpriteAtlas::Find(EffectArt::kSnakeCorner);
    });
}

GameLayer* GameSnakeManager::Board() const {
    return layer ? layer : GetComponentInParent<GameLayer>();
}

void GameSnakeManager::ExecuteMovement() {
    GameLayer* board = Board();
    if (!board) {
        return;
    }
    for (std::size_t i = 0; i < snakeList.size(); ++i) {
        // Removals shift the list, so the place is renewed before the move, whose Refresh uses it
        // for the sorting order.
        snakeList[i]->myPos = static_cast<int>(i);
        snakeList[i]->ExecuteMovement();
    }
    PlayerRoomLink& room = board->player;
    // Dead snakes are removed further down, so one that dies this turn still takes up a place in
    // this count.
    if (static_cast<int>(snakeList.size()) < GameConstants::kMaxSnakeGen) {
        const float r = Random::Range(0.0f, 100.0f);
        // The roll is in percent. A snake is tried only after the roll succeeds, and the room's
        // record changes only if one was really made; a failed entry leaves the chance and the
        // last step as they were.
        if (r < board->AdjustedDropChance(room.levelGenerateSnakeChance, room.levelLastSnakeAppearStep) &&
            GenerateSingleSnake()) {
            room.levelLastSnakeAppearStep = room.levelMovedStep;
            room.levelGenerateSnakeChance *= GameConstants::kDropChanceDying;
            room.dirtyFlag = true;
        }
    }
    // Going backwards, an erase shifts only entries already visited. The test lowers i before the
    // body runs, so the unsigned index stops cleanly at 0.
    for (std::size_t i = snakeList.size(); i-- > 0;) {
        if (snakeList[i]->IsDead()) {
            GameObject::Destroy(snakeList[i]->gameObject());
            snakeList.erase(snakeList.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

GameSnake* GameSnakeManager::GenerateSingleSnake() {
    GameObject* object = nullptr;
    if (!gameSnakePrefab.empty() && Prefabs::Exists(gameSnakePrefab)) {
        object = Prefabs::Instantiate(gameSnakePrefab, gameObject());
    } else {
        object = GameObject::Create("GameSnake", gameObject());
    }
    // Snake points are board coordinates, so the object must add no offset of its own.
    object->transform()->SetLocalPosition(Vector3{});
    GameSnake* snake = object->GetComponent<GameSnake>();
    if (!snake) {
        snake = object->AddComponent<GameSnake>();
    }
    // Generate reaches the board through this pointer and fails without it.
    snake->manager = this;
    snake->myPos = static_cast<int>(snakeList.size());
    // The snake is not in the list yet, so its entry is tested against the others only. On failure
    // the object goes and the list is unchanged.
    if (!snake->Generate()) {
        GameObject::Destroy(object);
        return nullptr;
    }
    snakeList.push_back(snake);
    return snake;
}

// Despite the name, a snake already in the list is tested against its own body too. Hidden
// segments count as well.
bool GameSnakeManager::HitOtherSnake(int x1, int y1, int x2, int y2) const {
    for (const GameSnake* snake : snakeList) {
        for (std::size_t i = 0; i + 1 < snake->spaces.size(); ++i) {
            if (SameEdge(snake->spaces[i], snake->spaces[i + 1], x1, y1, x2, y2)) {
                return true;
            }
        }
    }
    return false;
}

// Turns a move between neighbouring cells into the side they share. From (2, 3) to (3, 3) that is
// the edge (3, 3) to (3, 4); from (2, 3) to (2, 4) it is (2, 4) to (3, 4). The larger coordinate
// is used, so both directions give the same edge.
bool GameSnakeManager::AnySnakeBlocked(int fromX, int fromY, int toX, int toY) const {
    int x1 = 0;
    int y1 = 0;
    int x2 = 0;
    int y2 = 0;
    if (fromY == toY) {
        x1 = x2 = std::max(fromX, toX);
        y1 = fromY;
        y2 = fromY + 1;
    } else {
        y1 = y2 = std::max(fromY, toY);
        x1 = fromX;
        x2 = fromX + 1;
    }
    for (const GameSnake* snake : snakeList) {
        for (std::size_t i = 0; i + 1 < snake->spaces.size(); ++i) {
            // A segment that has faded or is still outside the board does not stop a move.
            if (snake->SegmentVisible(i) &&
                SameEdge(snake->spaces[i], snake->spaces[i + 1], x1, y1, x2, y2)) {
                return true;
            }
        }
    }
    return false;
}

} // namespace km
