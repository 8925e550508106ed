// One room decoded from its five layer strings: a 9 x 12 grid of cells trimmed to the used
// area (moved to the origin), with each cell classified and the kinds counted. Decoding never
// fails: unreadable, missing or out-of-range codes read as empty. It changes nothing outside
// the layout: the header switches and the path cells are kept here for the board to apply.
#pragma once

#include "levels/combined_layout_tile.h"
#include "levels/level_entry.h"
#include "rules/game_constants.h"
#include "rules/game_path_builder.h"

#include <map>
#include <string>
#include <string_view>

namespace km {

// Per-room features switched on by header values (each gives the player's chance its default).
struct GameLayoutHeader {
    bool useSnake = false;         // header value 1: kGenerateSnakeChance
    bool dropLadyBug = false;      // 30: kDropLadyBugChance
    bool dropBlockMovable = false; // 37: kDropBlockMovableChance
    bool dropIceBomb = false;      // 38: kDropIceBombChance
};

class GameLayout {
public:
    static constexpr int kLayerCells = (GameConstants::kMaxRows + 1) * GameConstants::kMaxCols;

    // A null array gives the full default board (normal tiles on strength-2 back tiles).
    explicit GameLayout(const LevelStrArray* levelStrArray);
    explicit GameLayout(const LevelStrArray& levelStrArray) : GameLayout(&levelStrArray) {}

    void InitGameLayout();
    void ReadLayoutConfig(int column, int value);
    void UpdateCombinedLayoutType(int x, int y, int value);
    void PostProcessLayout();
    bool RowEmpty(int row) const;
    bool ColEmpty(int column) const;
    void CalculateLayoutCategory();

    int CountLayoutType(TILE_TYPE type) const;
    int CountLayoutType(TILE_TYPE type, int subType) const;
    // "Lock1", "Lock2", "Block1".."Block3", "BlockWeb", "fronzenLevel1", "fronzenLevel2"; else 0.
    int CountLayoutType(std::string_view addonName) const;

    static bool IsNormalTiles(const CombinedLayoutTile& cell);
    static bool IsLayoutConnected(const CombinedLayoutTile& cell) { return cell.type != 0; }
    static bool SameLayoutType(int a, int b) { return a == b; }

    // A room with no layout cell (0 x 0) cannot be played; callers treat it as missing.
    bool IsEmpty() const { return layoutCols <= 0 || layoutRows <= 0; }
    // Inside the trimmed area.
    bool InArea(int x, int y) const { return x >= 0 && x < layoutCols && y >= 0 && y < layoutRows; }
    const CombinedLayoutTile& Cell(int x, int y) const { return combinedLayoutTile[x][y]; }

    // The code of one cell text: blanks around it allowed; texts of 5 or more characters,
    // texts that are no integer and values outside 0..70 read as 0.
    static int ParseCode(std::string_view text);

    int kCSVMapWidth = GameConstants::kMaxCols;
    int kCSVMapHeight = GameConstants::kMaxRows;
    CombinedLayoutTile combinedLayoutTile[GameConstants::kMaxCols][GameConstants::kMaxRows]{};
    std::map<std::string, int> categoryDict;
    int layoutCols = 0;
    int layoutRows = 0;
    // Where the used area began on the 9 x 12 board before it was moved to the origin.
    int originCol = 0;
    int originRow = 0;

    GameLayoutHeader header;
    // Path cells of this room, in trimmed cells like the grid.
    GamePathBuilder pathData;

private:
    void DecodeLayer(std::string_view levelStr);
};

} // namespace km
