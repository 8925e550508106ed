// Two bombs swapped together: the manager recognises the pair and plays its combined effect as
// a set of timed steps (an X blast, three lines, two large blasts, a colour turned into bombs,
// seeker shots that plant bombs, or the whole board). The tiles it touches stay busy until they
// are removed or fired, so the board settles only when the combination has played out. One per
// board, on the board's object.
#pragma once

#include "board/game_constants.h"
#include "engine/core/component.h"
#include "engine/core/vector.h"
#include "tiles/tile_handle.h"

#include <vector>

namespace km {

class GameLayer;
class Room;
class Tile;

class BombCombineManager : public Component {
public:
    // Mixing effect before the slow combinations start.
    static constexpr float kMixingSeconds = 1.0f;
    static constexpr float kTriggerIncrement = 0.2f;
    static constexpr float kTriggerFirstDelay = 0.01f;
    static constexpr float kLargeBombDelay = 0.01f;
    static constexpr float kBombLeaveSeconds = 0.4f;
    static constexpr float kLineCellDelay = 0.1f;
    // Colour + bomb: new bombs appear up to 1 s + 0.9 s after the mixing; the two combined
    // bombs leave 0.6 s after it and the new ones fire 2 s later.
    static constexpr float kColorChangeSeconds = 0.9f;
    static constexpr float kColorRemoveSeconds = 0.6f;
    static constexpr float kColorTriggerSeconds = 2.0f;
    static constexpr float kShadowExtraSeconds = 1.1f;
    // Colour + colour: every tile is struck between 0.1 s and 4 s (+ 0.2 s) after the swap.
    static constexpr float kColorColorMinDelay = 0.1f;
    static constexpr float kColorColorMaxDelay = 4.0f;
    static constexpr float kColorColorHitExtra = 0.2f;
    static constexpr float kColorColorBackTileDelay = 1.2f;
    static constexpr int kRandomOtherShots = 3;
    static constexpr int kRandomRandomShots = 5;
    static constexpr float kRandomShakePower = 0.2f;

    // A bomb planted by a combination, waiting for TriggerExplosion.
    struct PendingBomb {
        Vector2 cell;
        TileHandle tile;
    };

    BOMB_COMBINATION currentBombCombination = BOMB_COMBINATION::UNDEFINED;
    Vector3 midPt;
    std::vector<PendingBomb> pendingToDestroy;
    float bombRandomEffectDuration = 1.2f;

    BombCombineManager();
    ~BombCombineManager() override;
    // The board's manager; null before one was made (GameLayer makes it on the first pair).
    static BombCombineManager* Instance();

    // Plays the pair when both tiles are bombs; false otherwise (the swap goes on as usual).
    // `tile1` stands on the swap's start cell after the swap, `tile2` on its target cell.
    bool BombCombineSuccess(Tile* tile1, Tile* tile2, Vector2 tile1Idx, Vector2 tile2Idx);
    static BOMB_COMBINATION CheckBombCombination(TILE_TYPE type1, TILE_TYPE type2);
    // A row or column blast through `tileIdx` (a line off the board strikes nothing): hits in
    // time, overlays, the line effect in the colour `subType` and the shake. Needs no manager
    // (a cleared cake blasts its lines with it too).
    static void DestroyLineH(Room& room, Vector2 tileIdx, int subType);
    static void DestroyLineV(Room& room, Vector2 tileIdx, int subType);
    // `aCount` seeker shots from `startPt` (board position), each at its own target.
    void GenerateBombRandom(int aCount, Vector3 startPt);
    // Fires the planted bombs, newest first, `delayIncrement` apart.
    void TriggerExplosion(float delayIncrement = kTriggerIncrement);

private:
    void Execute_Line_Line(Tile* tile1, Tile* tile2, Vector2 c);
    void Execute_Line_Small(Tile* tile1, Tile* tile2, Vector2 tile1Idx, Vector2 tile2Idx);
    void Execute_Small_Small(Tile* tile1, Tile* tile2);
    void PlayMidPtMixing(Tile* tile1, Tile* tile2, Vector2 tile1Idx, Vector2 tile2Idx);
    void ExecuteGeneralColorCombine1(TileHandle tile1, TileHandle tile2, BOMB_COMBINATION pair);
    void ExecuteGeneralColorCombine2(TileHandle tile1, TileHandle tile2);
    void ExecuteGeneralRandom(TileHandle tile1, TileHandle tile2, Vector2 tile1Idx, Vector2 tile2Idx,
                              BOMB_COMBINATION pair);
    void Execute_Random_Random(TileHandle tile1, TileHandle tile2);
    void Execute_Color_Color(Tile* tile1, Tile* tile2, Vector2 tile1Idx, Vector2 tile2Idx);
    // Busy, back tile hit at once, gone after 0.4 s (a bomb) or at once (anything else).
    void BombTileDestroy(Tile* tile);
    void ChangeTile(Tile* tile, int x, int y, TILE_TYPE type, int subType, float delay);
    static void DestroyLine(Room& room, Vector2 tileIdx, int subType, bool horizontal);
    // The board this manager belongs to (it lives on the board's object).
    GameLayer* Board() const;
    void RemoveFromBoard(Tile* tile);
    static void RaiseAchievements(BOMB_COMBINATION pair);

    // The two combined bombs' cells while their line blasts are laid: their back tiles were hit
    // when the bombs left, and are not hit a second time.
    std::vector<Vector2> combinedCells;

    static inline thread_local BombCombineManager* instance = nullptr;
};

} // namespace km
