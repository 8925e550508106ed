// The snakes of a room: in every computer turn of a room whose level file enables them each
// snake crawls, a new one may crawl in (at most kMaxSnakeGen at a time, with the room's dying
// chance), and the dead ones are removed. Swaps across a visible snake segment are refused
// (AnySnakeBlocked). One per board, reached through Instance() while it lives.
#pragma once

#include "engine/core/component.h"

#include <string>
#include <vector>

namespace km {

class GameLayer;
class GameSnake;

class GameSnakeManager : public Component {
public:
    static constexpr const char* kSnakePrefab = "Prefabs/Board/GameSnake";
    // Chance that a snake tries to keep its heading before turning.
    static constexpr float kGoStraight = 0.6f;

    static GameSnakeManager* Instance() { return instance; }
    // The board's manager, made under it when it has none.
    static GameSnakeManager* SetupForRoom(GameLayer& layer);
    // The snake and segment templates, drawn with the snake pictures.
    static void RegisterTemplates();

    std::string gameSnakePrefab = kSnakePrefab;
    float goStraight = kGoStraight;
    std::vector<GameSnake*> snakeList;
    // The board the snakes crawl on; the board's own GameLayer when null.
    GameLayer* layer = nullptr;

    // The computer turn's snake step (the caller checks levelGenerateSnakeChance > 0).
    void ExecuteMovement();
    // A new snake, or null when no entry qualified.
    GameSnake* GenerateSingleSnake();
    bool HitOtherSnake(int x1, int y1, int x2, int y2) const;
    bool AnySnakeBlocked(int fromX, int fromY, int toX, int toY) const;
    GameLayer* Board() const;

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    static inline thread_local GameSnakeManager* instance = nullptr;
};

} // namespace km
