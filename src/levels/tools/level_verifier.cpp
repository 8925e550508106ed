/*
 * Takes one room through an ordered list of checks and stops at the first that fails. Verify
 * decodes and keeps the layout, VerifyLayout copies its size into width and height, and CheckRules
 * and its helpers loop over those two fields, so the helpers are only right once VerifyLayout has
 * set them. A single pass over the cells gathers counts and flags; later rules read these or scan
 * the board again. Row 0 is the bottom, and new tiles come in from row height - 1.
 */
#include "levels/tools/level_verifier.h"

#include "engine/core/log.h"

#include <algorithm>

namespace km {

namespace {

constexpr int T(TILE_TYPE type) {
    return static_cast<int>(type);
}

// One layer of any of the four kinds is enough. A covered cell is left out of the normal tile
// count, blocks the way for new tiles and is forbidden on a cake.
bool Covered(const CombinedLayoutTile& cell) {
    return cell.lockLevel > 0 || cell.blockLevel > 0 || cell.blockWebLevel > 0 || cell.frozenLevel > 0;
}

// These kinds stop the flow of new tiles even with no cover on them, so CountReachable tests them
// before anything else.
bool Immovable(int type) {
    return type == T(TILE_TYPE::GENCOINJAR) || type == T(TILE_TYPE::TRAFFICLIGHT) ||
           type == T(TILE_TYPE::BLOCKCAKE) || type == T(TILE_TYPE::BOMBINACTIVE) ||
           type == T(TILE_TYPE::COLORDESTROYER);
}

bool NewKind(int type) {
    return type == T(TILE_TYPE::BOMBCOLORLOCKED) || type == T(TILE_TYPE::MINE) ||
           type == T(TILE_TYPE::SHIELD) || type == T(TILE_TYPE::COLORCUBE) || type == T(TILE_TYPE::SUPERRUNE);
}

// The colour a layout cell keeps through the board's fill, 0 when the fill may change it: coins
// and fixed-colour tiles keep theirs; bombs, cubes, ladybugs and colour destroyers are re-rolled
// while the fill breaks matches, and -1 or the block's crackable colour never match.
int FixedColour(const CombinedLayoutTile& cell) {
    switch (static_cast<TILE_TYPE>(cell.type)) {
    case TILE_TYPE::UNDEFINED:
    case TILE_TYPE::BOMBSMALL:
    case TILE_TYPE::BOMBHORIZONTAL:
    case TILE_TYPE::BOMBVERTICAL:
    case TILE_TYPE::BOMBRANDOM:
    case TILE_TYPE::COLORCUBE:
    case TILE_TYPE::LADYBUG:
    case TILE_TYPE::COLORDESTROYER:
        return 0;
    default:
        return cell.subType > 0 && cell.subType != GameConstants::kBlockCrackableSubType ? cell.subType : 0;
    }
}

} // namespace

bool LevelVerifier::Verify(const LevelStrArray& levelStrArray) {
    // Replaces the layout of the room before, and the decoded room stays readable in gameLayout
    // after the call.
    gameLayout.emplace(levelStrArray);
    return VerifyLayout(*gameLayout);
}

bool LevelVerifier::VerifyLayout(const GameLayout& layout) {
    width = layout.layoutCols;
    height = layout.layoutRows;
    // Overwritten on each call, so a room that passes clears the rule left by an earlier
    // rejection.
    failedRule = CheckRules(layout);
    if (failedRule && TQDebug::IsEnabled()) {
        TQDebug::Log(kRuleMessages[*failedRule]);
    }
    return !failedRule;
}

// A hole, a cell off the board and another colour destroyer all count as nothing to match with.
bool LevelVerifier::HasSth(const GameLayout& layout, int x, int y) const {
    if (!layout.InArea(x, y)) {
        return false;
    }
    const int type = layout.Cell(x, y).type;
    return type != 0 && type != T(TILE_TYPE::COLORDESTROYER);
}

// Off the board counts as a hole, so a shield on an edge row or column is rejected.
bool LevelVerifier::IsHoldOrShield(const GameLayout& layout, int x, int y) const {
    if (!layout.InArea(x, y)) {
        return true;
    }
    const int type = layout.Cell(x, y).type;
    return type == 0 || type == T(TILE_TYPE::SHIELD);
}

// Works from the top row down because each cell is decided by the finished values of the row above
// it. The top row has nothing above, so its uncovered movable tiles get 1. The grid has a fixed
// size, so width and height must stay within kMaxCols and kMaxRows.
int LevelVerifier::CountReachable(const GameLayout& layout) const {
    // -1 blocked, 0 hole, 1 a movable tile that new tiles reach from the top.
    int grid[GameConstants::kMaxCols][GameConstants::kMaxRows]{};
    int count = 0;
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            const CombinedLayoutTile& cell = layout.Cell(x, y);
            int value = 0;
            if (Immovable(cell.type)) {
                value = -1;
            } else if (cell.type == 0) {
                value = 0;
            } else if (Covered(cell)) {
                value = -1;
            } else {
                // Looks at the cells above left, above and above right. One open cell is enough:
                // -1, 0, 1 gives 1, while 0, -1, 0 gives -1. Holes set neither flag.
                bool anyOpen = false;
                bool anyBlocked = false;
                for (int dx = -1; dx <= 1; ++dx) {
                    if (layout.InArea(x + dx, y + 1)) {
                        anyOpen = anyOpen || grid[x + dx][y + 1] == 1;
                        anyBlocked = anyBlocked || grid[x + dx][y + 1] == -1;
                    }
                }
                if (anyOpen) {
                    value = 1;
                } else if (anyBlocked) {
                    value = -1;
                } else {
                    value = 1; // only holes up to the top
                    // With three holes above, the tile looks straight up its own column and takes
                    // the value of the first cell that is not a hole. Reading 0, 0, -1 upwards
                    // makes it blocked; if there are only holes it stays 1.
                    for (int up = y + 1; up < height; ++up) {
                        if (grid[x][up] != 0) {
                            value = grid[x][up];
                            break;
                        }
                    }
                }
            }
            grid[x][y] = value;
            count += value == 1 ? 1 : 0;
        }
    }
    return count;
}

bool LevelVerifier::CakesWhole(const GameLayout& layout) {
    // The list is a member and may still hold points from a room that was rejected.
    checkPtList.clear();
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y) {
            if (layout.Cell(x, y).type != T(TILE_TYPE::BLOCKCAKE)) {
                continue;
            }
            // The scan goes column by column and upwards, so the first cell met of a 2 x 2 cake is
            // its lower left one, which notes the other three as expected. A cake at (2, 3)
            // expects (3, 3), (2, 4) and (3, 4), and each is struck off when the scan gets there.
            // Points left at the end mean a cake with cells missing.
            const Vector2 pt(static_cast<float>(x), static_cast<float>(y));
            const auto found = std::find(checkPtList.begin(), checkPtList.end(), pt);
            if (found != checkPtList.end()) {
                checkPtList.erase(found);
            } else {
                checkPtList.push_back(pt + Vector2(1, 0));
                checkPtList.push_back(pt + Vector2(0, 1));
                checkPtList.push_back(pt + Vector2(1, 1));
            }
        }
    }
    return checkPtList.empty();
}

bool LevelVerifier::FixedTilesMatch(const GameLayout& layout) {
    // Such a match cannot be broken by the fill, so the room would never finish setting up.
    auto colourAt = [&](int x, int y) { return layout.InArea(x, y) ? FixedColour(layout.Cell(x, y)) : 0; };
    // Being static, this takes the size from the layout and not from width and height, so it can
    // be called without a verifier.
    for (int x = 0; x < layout.layoutCols; ++x) {
        for (int y = 0; y < layout.layoutRows; ++y) {
            const int colour = colourAt(x, y);
            if (colour == 0) {
                continue;
            }
            // Testing only to the right and upwards is enough, since every cell gets its turn as
            // the lower left start of a match. Cells off the board have colour 0 and never equal
            // the colour sought.
            const bool row = colourAt(x + 1, y) == colour && colourAt(x + 2, y) == colour;
            const bool column = colourAt(x, y + 1) == colour && colourAt(x, y + 2) == colour;
            const bool square = colourAt(x + 1, y) == colour && colourAt(x, y + 1) == colour &&
                                colourAt(x + 1, y + 1) == colour;
            if (row || column || square) {
                return true;
            }
        }
    }
    return false;
}

std::optional<LevelVerifier::RULE> LevelVerifier::CheckRules(const GameLayout& layout) {
    int normalTiles = 0;
    int backTiles = 0;
    int goldenBackTiles = 0;
    int coinJars = 0;
    int trafficLights = 0;
    bool cakeCovered = false;
    bool cakeOnRiver = false;
    bool newKind = false;
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y) {
            const CombinedLayoutTile& cell = layout.Cell(x, y);
            normalTiles += cell.type == T(TILE_TYPE::NORMAL) && !Covered(cell) ? 1 : 0;
            backTiles += cell.backTileLevel > 0 ? 1 : 0;
            // The golden mark counts only where there is a back tile to carry it.
            goldenBackTiles += cell.goldenBackTile && cell.backTileLevel > 0 ? 1 : 0;
            coinJars += cell.type == T(TILE_TYPE::GENCOINJAR) ? 1 : 0;
            trafficLights += cell.type == T(TILE_TYPE::TRAFFICLIGHT) ? 1 : 0;
            if (cell.type == T(TILE_TYPE::BLOCKCAKE)) {
                cakeCovered = cakeCovered || Covered(cell);
                cakeOnRiver = cakeOnRiver || layout.pathData.RawData(x, y) > 0;
            }
            newKind = newKind || NewKind(cell.type);
        }
    }
    if (normalTiles < 40) {
        return RULE_NORMAL_TILES;
    }
    // Set only after the normal tile rule has passed; a room rejected there leaves the number of
    // the room before.
    shortestPathCount = CountReachable(layout);
    if (TQDebug::IsEnabled()) {
        TQDebug::Log("Shortest Path Count " + std::to_string(shortestPathCount));
    }
    if (shortestPathCount < 36) {
        return RULE_REACHABLE;
    }
    // The lowest occupied cell of a column, -1 for an empty column.
    auto lowestType = [&](int x) {
        for (int y = 0; y < height; ++y) {
            if (layout.Cell(x, y).type != 0) {
                return layout.Cell(x, y).type;
            }
        }
        return -1;
    };
    // Holes under the block do not save it: in a column with holes in rows 0 and 1, row 2 is the
    // one judged.
    for (int x = 0; x < width; ++x) {
        if (lowestType(x) == T(TILE_TYPE::BLOCKMOVABLE)) {
            return RULE_BLOCKMOVABLE_BOTTOM;
        }
    }
    if (cakeCovered) {
        return RULE_CAKE_ADDON;
    }
    if (cakeOnRiver) {
        return RULE_CAKE_RIVER;
    }
    if (!CakesWhole(layout)) {
        return RULE_CAKE_WHOLE;
    }
    // Only a single one is rejected; none at all, or two and more, pass.
    if (trafficLights == 1) {
        return RULE_TRAFFICLIGHT;
    }
    if (layout.IsEmpty() || backTiles < 20) {
        return RULE_BACKTILES;
    }
    // A jar weighs as much as nine golden back tiles: one jar and one golden tile make 10 and
    // pass, nine golden tiles alone make 9 and fail.
    if (goldenBackTiles + 9 * coinJars < 10) {
        return RULE_COINS;
    }
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y) {
            if (layout.Cell(x, y).type != T(TILE_TYPE::COLORDESTROYER)) {
                continue;
            }
            // Two usable cells must stand in line with the destroyer: both on one side or one on
            // each side, across or up and down.
            const bool room = (HasSth(layout, x - 2, y) && HasSth(layout, x - 1, y)) ||
                              (HasSth(layout, x - 1, y) && HasSth(layout, x + 1, y)) ||
                              (HasSth(layout, x + 1, y) && HasSth(layout, x + 2, y)) ||
                              (HasSth(layout, x, y - 2) && HasSth(layout, x, y - 1)) ||
                              (HasSth(layout, x, y - 1) && HasSth(layout, x, y + 1)) ||
                              (HasSth(layout, x, y + 1) && HasSth(layout, x, y + 2));
            if (!room) {
                return RULE_COLORDESTROYER;
            }
        }
    }
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y) {
            if (layout.Cell(x, y).type != T(TILE_TYPE::SHIELD)) {
                continue;
            }
            for (int dx = -1; dx <= 1; ++dx) {
                for (int dy = -1; dy <= 1; ++dy) {
                    // The centre is skipped because it is the shield itself and would reject every
                    // shield.
                    if ((dx != 0 || dy != 0) && IsHoldOrShield(layout, x + dx, y + dy)) {
                        return RULE_SHIELD;
                    }
                }
            }
        }
    }
    for (int x = 0; x < width; ++x) {
        if (lowestType(x) == T(TILE_TYPE::SUPERRUNE)) {
            return RULE_SUPERRUNE_BOTTOM;
        }
    }
    for (int x = 0; x < width; ++x) {
        // Covers the top five rows, 4 to 8 on a board nine high; the max keeps the start at 0 on
        // boards lower than five.
        for (int y = std::max(0, height - 5); y < height; ++y) {
            if (layout.Cell(x, y).type == T(TILE_TYPE::MINE)) {
                return RULE_MINE_TOP;
            }
        }
    }
    if (FixedTilesMatch(layout)) {
        return RULE_FIXED_MATCH;
    }
    if (forceNewTile && !newKind) {
        return RULE_NEW_TILES;
    }
    return std::nullopt;
}

} // namespace km
