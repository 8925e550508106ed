// The computer's turn, one phase of the room (fsmCPUMovement): after each kept player move the
// ice bombs count down and go off, colour cubes turn, ladybugs walk and web what they pass, a
// new ladybug may crawl in, snakes and conveyor paths move. It owns what only it uses: whether
// this move's turn has run and which of its parts are still due.
#pragma once

namespace km {

class GameLayer;
class Tile;

class CpuTurn {
public:
    explicit CpuTurn(GameLayer& room) : room_(room) {}
    CpuTurn(const CpuTurn&) = delete;
    CpuTurn& operator=(const CpuTurn&) = delete;

    // The state's enter and execute work.
    void Enter();
    void Execute();
    // A new wait for a swap: the next move gets a turn of its own.
    void NewTurn();
    // A kept player move: every idle ice bomb and colour cube counts it, and the ladybugs on
    // the board walk in the turn that follows.
    void PlayerMoved();

    // Every idle ice bomb and colour cube counts a successful player move.
    void ExecuteSpecialTilesStep();
    // Runs the turn's work once per move; true when it started something that takes time.
    bool PerformCPUMovement();
    void PerformLadyBugMove();
    void PerformLadyBugMoveDone(Tile* ladyBugTile, Tile* aTile2);
    bool GenerateNewLadyBug();
    bool GenerateNewLadyBugOnPos(int x, int y, int direction);
    void GenerateNewLadyBugDone(Tile* ladyBugTile, Tile* swapTile);

    // This move's turn has run.
    bool checkingCPUExecuted = false;
    // The ladybugs walk in this turn.
    bool checkingLadyBugMove = false;
    // This move's chance of a new ladybug has been drawn.
    bool checkingLadyBugGen = false;

private:
    GameLayer& room_;
};

} // namespace km
