// A back tile under a cell: the room's goal. Each hit takes one level (hits while one is in
// progress are lost); at 0 it leaves the grid, and a golden one sends a coin into the next spawn.
#pragma once

#include "engine/core/component.h"
#include "engine/core/object_ref.h"

#include <string>
#include <vector>

namespace km {

class GameLayer;
class SpriteRenderer;

enum class BACKTILE_DELETE_EFFECT : int { NORMAL = 0 };

class BackTile : public Component {
public:
    // Seconds before a back tile left with levels can be hit again.
    static constexpr float kRehitSeconds = 0.5f;

    SpriteRenderer* gp_backtile = nullptr;
    bool moving = false;

    int level() const { return level_; }
    void SetLevel(int value);
    bool golden() const { return golden_; }
    void SetGolden(bool value);
    // The board the back tile lies on (set when the board lays it).
    void SetRoom(GameLayer& room);

    void DestoryBackTileWithEffect(BACKTILE_DELETE_EFFECT effect, float delay, bool fullyDestroy);
    void RefreshBackTile();

protected:
    void Awake() override;

private:
    void Break();
    int level_ = 0;
    bool golden_ = false;
    ObjectRef<GameLayer> room_;
};

} // namespace km
