// The board save, one phase of the room (fsmLoadGameState): the board in progress as the
// saved-board string (BoardStateString), and the board rebuilt from it when the room is entered
// again. The string is outside input then: what fits this room's layout is restored and the
// first drop fills the rest. It keeps no state: the string lives in the room's link.
#pragma once

#include <string>

namespace km {

class GameLayer;

class BoardSave {
public:
    explicit BoardSave(GameLayer& room) : room_(room) {}
    BoardSave(const BoardSave&) = delete;
    BoardSave& operator=(const BoardSave&) = delete;

    // The state's enter work: the saved board, or a fresh fill when it does not fit.
    void Enter();
    // The saved-board string of the board as it stands.
    std::string SerializeGameState() const;
    // Rebuilds the board from the link's `levelBoardString`; false (one log line, nothing
    // built) when the string does not fit this room.
    bool LoadGameState();

private:
    GameLayer& room_;
};

} // namespace km
