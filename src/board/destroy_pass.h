// The destroy pass, one phase of the room (fsmDestroyTiles): every match scored and destroyed,
// bombs formed where a swapped tile landed (or on a tile of the match), the special tiles that
// reached their goal let go, and the camera shake of bombs. It owns what only it uses: the
// cells the kept swap aims its bombs at, the move's combo count, which special tiles are due
// and whether a shake is running.
#pragma once

#include "engine/core/vector.h"

namespace km {

class GameLayer;
struct Chain;

class DestroyPass {
public:
    explicit DestroyPass(GameLayer& room) : room_(room) {}
    DestroyPass(const DestroyPass&) = delete;
    DestroyPass& operator=(const DestroyPass&) = delete;

    // The state's enter work: one pass over the board, then the wait for the drop.
    void Enter();
    // A kept swap: a bomb of this pass forms on one of its two cells when a match covers one.
    void AimBombsAt(Vector2 cellA, Vector2 cellB) {
        targetFormBombCenter1 = cellA;
        targetFormBombCenter2 = cellB;
    }
    // A new move: combos count again from none.
    void NewMove() { comboCount = 0; }

    Vector2 FormBombPositionForChain(const Chain& aChain);
    // Whether a key or coin reached the bottom, a movable block or rune did, every traffic light
    // is on, or a cake is eaten; the answer is kept for DestroySpecialTile.
    bool AnySpecialTileNeedDestroy();
    void DestroySpecialTile();
    void ShakeScreen(float duration, float effectAdjument, float delay);
    // The lowest layout cell of a column, above the colour destroyers there; -1 for none.
    int ColumnBottom(int x) const;

    // Passes of this move that destroyed two chains at once.
    int comboCount = 0;
    // The camera the shake moves; none in headless rooms without one.
    bool shakeCamera = true;
    bool shakeScreenInProgress = false;
    // The kept swap's cells, (-1, -1) once a pass has used them.
    Vector2 targetFormBombCenter1{-1.0f, -1.0f};
    Vector2 targetFormBombCenter2{-1.0f, -1.0f};

private:
    void FormBomb(Vector2 pos, const Chain& chain, int s);
    void DestroyChainPlainly(const Chain& chain);

    GameLayer& room_;
    bool specialTileReachBottomDestroy = false;
    bool specialTileType1aDestroy = false;
    bool specialTileType2Destroy = false;
    bool specialTileType3Destroy = false;
};

} // namespace km
