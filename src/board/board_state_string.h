// The saved-board string of a room in progress, kept by the profile under "levelBoardString".
// It is stored, so its format is fixed: 216 records, each ended by '~' — first a tile record
// for each of the 9 x 12 cells, then a back tile record for each, both column 0..8 and within
// a column row 0..11. A tile record is empty (no tile) or nine numbers each followed by a
// comma: type, subtype, two kind-specific values, 0, then the lock, block, web and ice levels.
// A back tile record is empty or "level,golden,". Parse reads what it can: records missing at
// the end of a short string are empty cells; a record with too few fields, a field that is not
// a whole number or values out of range is skipped (its cell is left to the first drop); only a
// string with more records than the board has is refused.
#pragma once

#include "board/game_constants.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace km {

struct BoardTileRecord {
    TILE_TYPE type = TILE_TYPE::UNDEFINED;
    int subType = -1;
    int value1 = 0;
    int value2 = 0;
    // Levels of the add-ons in slot order: lock, block, web, ice.
    std::array<int, 4> addons{};
};

struct BoardBackRecord {
    int level = 0;
    bool golden = false;
};

struct BoardState {
    static constexpr int kCells = GameConstants::kMaxCols * GameConstants::kMaxRows;
    std::array<std::optional<BoardTileRecord>, kCells> tiles;
    std::array<std::optional<BoardBackRecord>, kCells> backTiles;
    // Records left out: too few fields, not numbers, or values out of range.
    int skippedRecords = 0;

    static int IndexOf(int x, int y) { return x * GameConstants::kMaxRows + y; }
};

class BoardStateString {
public:
    static constexpr char kSeparator = '~';
    static constexpr int kRecords = 2 * BoardState::kCells;
    static constexpr int kMaxBackTileLevel = 2;

    static std::string Write(const BoardState& state);
    // The board of a string, or nullopt with `error` saying what is wrong and where.
    static std::optional<BoardState> Parse(std::string_view text, std::string& error);
    // True when the record's values are all within what its kind can hold.
    static bool InRange(const BoardTileRecord& record);
};

} // namespace km
