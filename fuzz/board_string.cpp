// The saved-board string a room left in progress is restored from. What parses must write back
// to a string that parses to the same board.
#include "board/board_state_string.h"
#include "fuzz/fuzz_target.h"

KEYMAZE_FUZZ_TARGET(board_string) {
    using namespace km;
    std::string error;
    const auto state = BoardStateString::Parse(fuzz::Text(data, size), error);
    if (!state) {
        fuzz::Check(!error.empty(), "a refused string without a reason");
        return 0;
    }
    for (const auto& tile : state->tiles) {
        if (tile) {
            fuzz::Check(BoardStateString::InRange(*tile), "a tile record out of range was kept");
        }
    }
    const std::string written = BoardStateString::Write(*state);
    const auto again = BoardStateString::Parse(written, error);
    fuzz::Check(again.has_value(), "a written board does not parse");
    fuzz::Check(again->skippedRecords == 0, "a written board has records that do not parse");
    for (int i = 0; i < BoardState::kCells; ++i) {
        fuzz::Check(again->tiles[i].has_value() == state->tiles[i].has_value() &&
                        again->backTiles[i].has_value() == state->backTiles[i].has_value(),
                    "a cell changed once written");
    }
    fuzz::Check(BoardStateString::Write(*again) == written, "a written board changed once read again");
    return 0;
}
