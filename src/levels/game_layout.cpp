/*
 * Turns the layer strings of one room into a trimmed grid of cells with category counts. The
 * constructor resets the state, decodes the layers in order onto the same grid, then trims, then
 * counts. That order matters: a code reacts to what earlier layers left in its cell, and the
 * counts cover only the trimmed area. Header cells set switches, while board cells go through one
 * large switch on the code. Path codes are stored with untrimmed coordinates and shifted together
 * with the grid.
 */
#include "levels/game_layout.h"

#include <charconv>

namespace km {

namespace {

constexpr int kCols = GameConstants::kMaxCols;
constexpr int kRows = GameConstants::kMaxRows;

constexpr int T(TILE_TYPE type) {
    return static_cast<int>(type);
}

// Types that an add-on code turns into a normal tile of random colour before covering it.
bool InResetSetLockFrozen(int type) {
    return type == 7 || (type >= 13 && type <= 20) || type == 24;
}
bool InResetSetBlock(int type) {
    return type == T(TILE_TYPE::SHIELD) || type == T(TILE_TYPE::BLOCKCAKE);
}
// Leaves a BLOCKMOVABLE cell as it is, so a web (49) can lie on one; code 37 placed after a web
// removes the web instead.
bool InResetSetWeb(int type) {
    return InResetSetLockFrozen(type) && type != T(TILE_TYPE::BLOCKMOVABLE);
}

// Runs before the cover level is set. With code 34, a cell of type 7 becomes a normal tile of
// random colour, while a normal tile of colour 3 keeps its colour under the lock. A hole stays
// type 0 here.
void KeepOrReset(CombinedLayoutTile& cell, bool reset) {
    if (reset) {
        cell.type = T(TILE_TYPE::NORMAL);
        cell.subType = 0;
    }
}

void Plain(CombinedLayoutTile& cell) {
    if (cell.type == 0) {
        cell.type = T(TILE_TYPE::NORMAL);
        cell.backTileLevel = 0;
    }
}

// Works on holes only: the back tile has to come before the tile that lies on it, because a cell
// that already has a kind ignores codes 12..15.
void BackTile(CombinedLayoutTile& cell, int level, bool golden) {
    if (cell.type == 0) {
        cell.type = T(TILE_TYPE::NORMAL);
        cell.backTileLevel = level;
        if (golden) {
            cell.goldenBackTile = true;
        }
    }
}

// Replaces kind and colour but keeps covers, back tile and number from earlier codes. Cases whose
// tile must lose its covers clear them right after this call.
void Kind(CombinedLayoutTile& cell, TILE_TYPE type, int subType) {
    cell.type = T(type);
    cell.subType = subType;
}

// blockLevel is left alone; codes 29, 37 and 57 reset it themselves.
void ClearLockWebFrozen(CombinedLayoutTile& cell) {
    cell.lockLevel = 0;
    cell.blockWebLevel = 0;
    cell.frozenLevel = 0;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

} // namespace

GameLayout::GameLayout(const LevelStrArray* levelStrArray) {
    InitGameLayout();
    if (levelStrArray == nullptr) {
        for (auto& column : combinedLayoutTile) {
            for (CombinedLayoutTile& cell : column) {
                cell.type = T(TILE_TYPE::NORMAL);
                cell.backTileLevel = 2;
            }
        }
    } else {
        // Missing layers read as empty.
        const std::size_t layers =
            std::min<std::size_t>(levelStrArray->size(), GameConstants::kMaxLevelLayer);
        // Strings beyond kMaxLevelLayer are ignored. The layers share one grid, so they must be
        // decoded in ascending order: 13 followed by 23 gives a tile of colour 3 on a back tile of
        // strength 2, while 23 followed by 13 leaves the back tile out.
        for (std::size_t layer = 0; layer < layers; ++layer) {
            DecodeLayer((*levelStrArray)[layer]);
        }
    }
    PostProcessLayout();
    CalculateLayoutCategory();
}

void GameLayout::InitGameLayout() {
    for (auto& column : combinedLayoutTile) {
        for (CombinedLayoutTile& cell : column) {
            cell = CombinedLayoutTile{};
        }
    }
    categoryDict.clear();
    layoutCols = 0;
    layoutRows = 0;
    originCol = 0;
    originRow = 0;
    header = GameLayoutHeader{};
    pathData.Clear();
}

int GameLayout::ParseCode(std::string_view text) {
    // The length is tested before the blanks are cut, so " 12" reads as 12 but "   12" with its
    // five characters reads as 0.
    if (text.size() >= 5) {
        return 0;
    }
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check refuses text with something behind the number: "1 2" stops after the 1 and
    // reads as 0.
    if (text.empty() || ec != std::errc{} || end != text.data() + text.size()) {
        return 0;
    }
    return value >= 0 && value <= kMaxTiledLayoutCode ? value : 0;
}

void GameLayout::DecodeLayer(std::string_view levelStr) {
    // Cells in data order: header row, then rows 11 down to 0, columns 0..8 in each.
    int codes[kLayerCells]{};
    int index = 0;
    std::size_t start = 0;
    while (index < kLayerCells) {
        const std::size_t comma = levelStr.find(',', start);
        const std::string_view text =
            levelStr.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        codes[index++] = ParseCode(text);
        // Without another comma this was the last text. Cells that the string does not reach keep
        // 0, and texts past kLayerCells are not looked at.
        if (comma == std::string_view::npos) {
            break;
        }
        start = comma + 1;
    }
    for (int c = 0; c < kCols; ++c) {
        for (int k = 0; k <= kRows; ++k) {
            const int value = codes[k * kCols + c];
            if (k == 0) {
                ReadLayoutConfig(c, value);
            } else {
                // The strings run from the top row down while y counts up from the bottom: k = 1
                // gives row 11 and k = 12 gives row 0.
                UpdateCombinedLayoutType(c, kRows - k, value);
            }
        }
    }
}

// The same number means something else here than in a board row: 30 in the header sets
// dropLadyBug, in a row it places a ladybug. Any layer and any header column can turn a switch on,
// and none turns one off.
void GameLayout::ReadLayoutConfig(int /*column*/, int value) {
    switch (value) {
    case static_cast<int>(TILED_LAYOUT::HEADER_USE_SNAKE):
        header.useSnake = true;
        break;
    case static_cast<int>(TILED_LAYOUT::LADYBUG):
        header.dropLadyBug = true;
        break;
    case static_cast<int>(TILED_LAYOUT::BLOCKMOVABLE):
        header.dropBlockMovable = true;
        break;
    case static_cast<int>(TILED_LAYOUT::ICEBOMB):
        header.dropIceBomb = true;
        break;
    default:
        break;
    }
}

void GameLayout::UpdateCombinedLayoutType(int x, int y, int value) {
    if (x < 0 || x >= kCols || y < 0 || y >= kRows) {
        return;
    }
    CombinedLayoutTile& cell = combinedLayoutTile[x][y];
    switch (value) {
    case 11:
        Plain(cell);
        break;
    case 12:
    case 13:
        BackTile(cell, value - 11, false);
        break;
    case 14:
    case 15:
        BackTile(cell, value - 13, true);
        break;
    case 21:
    case 22:
    case 23:
    case 24:
    case 25:
    case 26:
        Kind(cell, TILE_TYPE::NORMAL, value - 20);
        break;
    case 27:
        Kind(cell, TILE_TYPE::COIN, GameConstants::kCoinSubType);
        break;
    case 28:
        Kind(cell, TILE_TYPE::GENCOINJAR, -1);
        ClearLockWebFrozen(cell);
        break;
    case 29:
        Kind(cell, TILE_TYPE::BLOCKCAKE, -1);
        ClearLockWebFrozen(cell);
        cell.blockLevel = 0;
        break;
    // The colour stays as it was: 23 in an earlier layer and then 30 give a LADYBUG with subType
    // 3.
    case 30:
        cell.type = T(TILE_TYPE::LADYBUG);
        break;
    case 31:
    case 32:
    case 33:
        KeepOrReset(cell, InResetSetBlock(cell.type));
        cell.blockLevel = value - 30;
        break;
    case 34:
    case 35:
        KeepOrReset(cell, InResetSetLockFrozen(cell.type));
        cell.lockLevel = value - 33;
        break;
    case 36:
        Kind(cell, TILE_TYPE::TRAFFICLIGHT, -1);
        ClearLockWebFrozen(cell);
        break;
    case 37:
        Kind(cell, TILE_TYPE::BLOCKMOVABLE, -1);
        cell.blockLevel = 0;
        cell.blockWebLevel = 0;
        break;
    case 38:
        Kind(cell, TILE_TYPE::ICEBOMB, -1);
        break;
    case 39:
    case 40:
        KeepOrReset(cell, InResetSetLockFrozen(cell.type));
        cell.frozenLevel = value - 38;
        break;
    case 41:
        Kind(cell, TILE_TYPE::BOMBINACTIVE, -1);
        break;
    case 42:
    case 43:
    case 44:
    case 45:
        // The cast turns 42..45 into TILE_TYPE 2..5, so those enum values have to stay in step
        // with the codes.
        Kind(cell, static_cast<TILE_TYPE>(value - 40), 0);
        break;
    case 46:
        Kind(cell, TILE_TYPE::BOMBCOLOR, -1);
        break;
    case 47:
        cell.type = T(TILE_TYPE::COLORDESTROYER);
        ClearLockWebFrozen(cell);
        cell.backTileLevel = 0;
        break;
    case 49:
        KeepOrReset(cell, InResetSetWeb(cell.type));
        cell.blockWebLevel = 1;
        break;
    case 51:
    case 52:
    case 53:
    case 54:
    case 55:
        // The coordinates are those of the untrimmed board; PostProcessLayout shifts them later.
        // Plain then makes sure that a path cell is not a hole.
        pathData.AddRawData(x, y, value);
        Plain(cell);
        break;
    case 56:
        Kind(cell, TILE_TYPE::COLORCUBE, 0);
        ClearLockWebFrozen(cell);
        break;
    case 57:
        Kind(cell, TILE_TYPE::SHIELD, -1);
        ClearLockWebFrozen(cell);
        cell.blockLevel = 0;
        break;
    case 58:
        Kind(cell, TILE_TYPE::MINE, -1);
        ClearLockWebFrozen(cell);
        break;
    case 59:
        Kind(cell, TILE_TYPE::BOMBCOLORLOCKED, -1);
        ClearLockWebFrozen(cell);
        break;
    case 60:
        Kind(cell, TILE_TYPE::SUPERRUNE, -1);
        ClearLockWebFrozen(cell);
        break;
    case 61:
    case 62:
    case 63:
    case 64:
    case 65:
    case 66:
    case 67:
    case 68:
    case 69:
        cell.numberValue = value - 60;
        break;
    case 70:
        cell.numberValue = 9999;
        break;
    default:
        // 0..10, 16..20, 48 and the key (placed by the room rules) change nothing.
        break;
    }
}

bool GameLayout::RowEmpty(int row) const {
    for (int x = 0; x < kCols; ++x) {
        if (combinedLayoutTile[x][row].type != 0) {
            return false;
        }
    }
    return true;
}

bool GameLayout::ColEmpty(int column) const {
    for (int y = 0; y < kRows; ++y) {
        if (combinedLayoutTile[column][y].type != 0) {
            return false;
        }
    }
    return true;
}

// Finds the used rectangle, moves it to the origin, then gives covered holes a tile. With rows 3
// to 9 in use, bottom is 3 and layoutRows is 9 + 1 - 3 = 7. On a board with no tile the searches
// find nothing, and both sizes keep the 0 from InitGameLayout.
void GameLayout::PostProcessLayout() {
    int bottom = 0;
    for (int y = 0; y < kRows; ++y) {
        if (!RowEmpty(y)) {
            bottom = y;
            break;
        }
    }
    for (int y = kRows - 1; y >= 0; --y) {
        if (!RowEmpty(y)) {
            layoutRows = y + 1 - bottom;
            break;
        }
    }
    int left = 0;
    for (int x = 0; x < kCols; ++x) {
        if (!ColEmpty(x)) {
            left = x;
            break;
        }
    }
    for (int x = kCols - 1; x >= 0; --x) {
        if (!ColEmpty(x)) {
            layoutCols = x + 1 - left;
            break;
        }
    }
    originCol = left;
    originRow = bottom;
    // Without a shift, source and target are the same cell, and the clearing below would wipe the
    // room.
    if (bottom != 0 || left != 0) {
        // Ascending order is needed because the areas overlap. With left = 2, column 2 goes to 0,
        // column 3 to 1, and column 4 lands on 2, which has already been moved out.
        for (int i = 0; i < layoutRows; ++i) {
            for (int j = 0; j < layoutCols; ++j) {
                combinedLayoutTile[j][i] = combinedLayoutTile[left + j][bottom + i];
                // The vacated cell is a hole with nothing left in it.
                combinedLayoutTile[left + j][bottom + i] = CombinedLayoutTile{};
            }
        }
        // The path cells move with the cells they belong to.
        pathData.Shift(left, bottom);
    }
    // A cover code on a hole left type 0. The cell gets its tile only now, after the trim, so
    // covers alone do not widen the used area. subType is still 0, a random colour.
    for (int x = 0; x < layoutCols; ++x) {
        for (int y = 0; y < layoutRows; ++y) {
            CombinedLayoutTile& cell = combinedLayoutTile[x][y];
            if (cell.type == 0 && (cell.lockLevel > 0 || cell.blockLevel > 0 || cell.blockWebLevel > 0 ||
                                   cell.frozenLevel > 0)) {
                cell.type = T(TILE_TYPE::NORMAL);
            }
        }
    }
}

// Gives every cell of the trimmed area exactly one of nine classes, so the Cat counts add up to
// layoutCols * layoutRows. Holes go to CatX, special or covered tiles to CatY, and the rest is
// sorted by the unbroken runs through the cell. A full 3 x 3 room of plain tiles gives CatA 4 for
// the corners and CatD 5.
void GameLayout::CalculateLayoutCategory() {
    int counts[9]{}; // A..G, X, Y
    // Holes and places outside the area both end a run, while CatY tiles still belong to it.
    // InArea comes first, so the grid is not read at index -1.
    auto occupied = [this](int x, int y) { return InArea(x, y) && combinedLayoutTile[x][y].type != 0; };
    for (int i = 0; i < layoutCols; ++i) {
        for (int j = 0; j < layoutRows; ++j) {
            const CombinedLayoutTile& cell = combinedLayoutTile[i][j];
            if (cell.type == 0) {
                ++counts[7];
                continue;
            }
            if (cell.type == 7 || (cell.type >= 13 && cell.type <= 20) || cell.frozenLevel > 0 ||
                cell.blockLevel > 0 || cell.lockLevel > 0) {
                ++counts[8];
                continue;
            }
            int left = 0;
            while (occupied(i - left - 1, j)) {
                ++left;
            }
            int right = 0;
            while (occupied(i + right + 1, j)) {
                ++right;
            }
            int down = 0;
            while (occupied(i, j - down - 1)) {
                ++down;
            }
            int up = 0;
            while (occupied(i, j + up + 1)) {
                ++up;
            }
            const int h = left + right + 1;
            const int v = down + up + 1;
            int letter = 0;
            if (h <= 2 && v <= 2) {
                letter = 6; // G
            } else if (h == 1 || v == 1) {
                letter = 5; // F
            } else if (h == 2 || v == 2) {
                letter = 4; // E
            } else {
                // Both runs are at least 3 long here, so exactly one neighbour in a direction
                // means that the cell is at the end of that run; the end of both is a corner.
                const int f = (occupied(i - 1, j) ? 1 : 0) + (occupied(i + 1, j) ? 1 : 0);
                const int g = (occupied(i, j - 1) ? 1 : 0) + (occupied(i, j + 1) ? 1 : 0);
                if (f == 1 && g == 1) {
                    letter = 0; // A
                } else if (h >= 5 && v >= 5) {
                    letter = 1; // B
                } else if (h >= 4 && v >= 4) {
                    letter = 2; // C
                } else {
                    letter = 3; // D
                }
            }
            ++counts[letter];
        }
    }
    static constexpr const char* kLetterKeys[9] = {"CatA", "CatB", "CatC", "CatD", "CatE",
                                                   "CatF", "CatG", "CatX", "CatY"};
    for (int k = 0; k < 9; ++k) {
        categoryDict[kLetterKeys[k]] = counts[k];
    }
    static constexpr std::pair<const char*, TILE_TYPE> kKinds[] = {
        {"Coin", TILE_TYPE::COIN},
        {"TrafficLight", TILE_TYPE::TRAFFICLIGHT},
        {"BlockMovable", TILE_TYPE::BLOCKMOVABLE},
        {"ColorCube", TILE_TYPE::COLORCUBE},
        {"SuperRune", TILE_TYPE::SUPERRUNE},
        {"IceBomb", TILE_TYPE::ICEBOMB},
        {"LadyBug", TILE_TYPE::LADYBUG},
        {"BlockCake", TILE_TYPE::BLOCKCAKE},
        {"GenCoinJar", TILE_TYPE::GENCOINJAR},
        {"Mine", TILE_TYPE::MINE},
        {"BombColorLocked", TILE_TYPE::BOMBCOLORLOCKED},
        {"Shield", TILE_TYPE::SHIELD},
    };
    for (const auto& [name, type] : kKinds) {
        categoryDict[name] = CountLayoutType(type);
    }
    categoryDict["LockMovable1"] = 0;
    categoryDict["LockMovable2"] = 0;
    for (const char* addon : {"Lock1", "Lock2", "Block1", "Block2", "Block3"}) {
        categoryDict[addon] = CountLayoutType(std::string_view(addon));
    }
    categoryDict["Smoke"] = 0;
}

int GameLayout::CountLayoutType(TILE_TYPE type) const {
    int count = 0;
    for (int x = 0; x < layoutCols; ++x) {
        for (int y = 0; y < layoutRows; ++y) {
            count += combinedLayoutTile[x][y].type == T(type) ? 1 : 0;
        }
    }
    return count;
}

int GameLayout::CountLayoutType(TILE_TYPE type, int subType) const {
    int count = 0;
    for (int x = 0; x < layoutCols; ++x) {
        for (int y = 0; y < layoutRows; ++y) {
            const CombinedLayoutTile& cell = combinedLayoutTile[x][y];
            count += cell.type == T(type) && cell.subType == subType ? 1 : 0;
        }
    }
    return count;
}

// Picks the field and the level by name and counts exact matches: "Lock2" selects lockLevel and
// '2' - '0' = 2, so a cell with lockLevel 1 is not counted. Names must match letter for letter.
int GameLayout::CountLayoutType(std::string_view addonName) const {
    int CombinedLayoutTile::*field = nullptr;
    int level = 0;
    if (addonName == "Lock1" || addonName == "Lock2") {
        field = &CombinedLayoutTile::lockLevel;
        level = addonName.back() - '0';
    } else if (addonName == "Block1" || addonName == "Block2" || addonName == "Block3") {
        field = &CombinedLayoutTile::blockLevel;
        level = addonName.back() - '0';
    } else if (addonName == "BlockWeb") {
        field = &CombinedLayoutTile::blockWebLevel;
        level = 1;
    } else if (addonName == "fronzenLevel1" || addonName == "fronzenLevel2") {
        field = &CombinedLayoutTile::frozenLevel;
        level = addonName.back() - '0';
    } else {
        return 0;
    }
    int count = 0;
    for (int x = 0; x < layoutCols; ++x) {
        for (int y = 0; y < layoutRows; ++y) {
            count += combinedLayoutTile[x][y].*field == level ? 1 : 0;
        }
    }
    return count;
}

// A hole without covers passes as well, since only special kinds and covers are refused;
// blockWebLevel is not looked at.
bool GameLayout::IsNormalTiles(const CombinedLayoutTile& cell) {
    const bool special = (cell.type >= 13 && cell.type <= 20) || cell.type == 7;
    return !special && cell.blockLevel <= 0 && cell.lockLevel <= 0 && cell.frozenLevel <= 0;
}

} // namespace km
