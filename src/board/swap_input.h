// Swap input and the wait for a swap, one phase of the room (fsmWaitForTouch): presses and drags
// become swap requests, the board is searched for a match left over or the next hint, the hint
// and the shine waves show on their timers, and the bot takes its move here. It owns what only
// it uses: the tile being dragged, the drawn hint and its arrow, and the timers.
#pragma once

#include "board/hint_tiles.h"
#include "engine/core/vector.h"

#include <optional>

namespace km {

class GameLayer;
class GameObject;
class Tile;

class SwapInput {
public:
    explicit SwapInput(GameLayer& room) : room_(room) {}
    SwapInput(const SwapInput&) = delete;
    SwapInput& operator=(const SwapInput&) = delete;

    // The state's enter, execute and exit work.
    void Enter();
    void Execute();
    void Exit();

    void TouchBegan();
    void TouchMoved();
    void TouchEnded();
    // The tile a press on (x, y) picks up for a swap: null when there is none that can move
    // now (a locked or webbed tile shows that it cannot). The mouse and the keyboard pick here.
    Tile* PickTile(int x, int y);
    void ShowHints();
    void StopHints();
    void ShineGems(bool CoinsOnly);

    // The board has been searched since this wait began (a match sends it to the destroy pass,
    // no move to the shuffle).
    bool checkedNoMove = false;
    // The swap the hint shows (and the bot plays), drawn from the search.
    std::optional<HintTiles> aHint;
    // The tile picked up by the press being dragged.
    Tile* touchingTile = nullptr;

private:
    void ShowHintArrow(const HintTiles& hint);
    void AutoPlayStep();

    GameLayer& room_;
    Vector2 touchingTileIdx{-1.0f, -1.0f};
    Vector2 touchingTileBeganPosition;
    GameObject* hintArrow = nullptr;
    bool hintArrowShowing = false;
    float show_hint_elapsed_time = 0.0f;
    float shine_gems_elapsed_time = 0.0f;
    float shine_coins_elapsed_time = 0.0f;
};

} // namespace km
