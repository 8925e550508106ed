/*
 * Keeps a fast picture of the board in step with the layered object grid and finds matches in it.
 * A grid change goes to the base class first, then the touched cells are read back into the tile
 * table, which ties each tile to its cell and rewrites that cell's colour, flags and mask bits. A
 * tile that changes or dies reaches the same tables through its link, so both paths end in one
 * refresh. Detection fixes the board size, runs a bit test for any match, and only then builds
 * lines, joins crossing lines and lets squares absorb short ones. Those steps share the result
 * lists and must run in that order.
 */
#include "board/game_world.h"

#include "board/affect_area.h"
#include "board/back_tile.h"
#include "board/game_params.h"
#include "engine/core/game_object.h"
#include "tiles/tile.h"
#include "tiles/tile_gen_coin_jar.h"
#include "tiles/tile_traffic_light.h"

#include <algorithm>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace km {

namespace {

constexpr int kCrackable = GameConstants::kBlockCrackableSubType;

// Rejects the three values that equal neighbours may share without forming a match: colourless
// (-1), crackable and the empty or busy mark.
bool Matchable(int s) {
    return s != -1 && s != kCrackable && s != GameWorld::kNoMatch;
}

void EraseMarked(std::vector<Chain>& list) {
    // Walks from the back so that an erase shifts only entries already visited. The chains that
    // stay keep their order.
    for (int i = static_cast<int>(list.size()) - 1; i >= 0; --i) {
        if (list[static_cast<std::size_t>(i)].toBeRemoved) {
            list.erase(list.begin() + i);
        }
    }
}

} // namespace

// ---- grid changes -----------------------------------------------------------------------

GameWorld::GameWorld() {
    // Fills the padding as well as the cells. The member starts as zeros, which Matchable would
    // accept as a colour, and the padding is not written again after this.
    for (auto& column : colour_) {
        std::fill(std::begin(column), std::end(column), kNoMatch);
    }
}

// Tiles may outlive the world. Cutting their ties here keeps a later Changed or link destructor
// from calling into a dead world.
GameWorld::~GameWorld() {
    UnlinkAll();
}

// Expects the table entry at (x, y) to be overwritten already; otherwise the search below would
// find the very cell the tile is leaving and tie it there again.
void GameWorld::Unlink(Tile* tile, int x, int y) {
    CellLink& link = tile->cellLink;
    // The tile may already be tied to another cell or another world. That newer tie is not this
    // cell's to cut.
    if (link.world != this || link.x != x || link.y != y) {
        return;
    }
    link.world = nullptr;
    // A tile standing in two cells keeps its tie to the other one.
    const Vector2 other = IndexOfTile(tile);
    if (other.x >= 0) {
        link.world = this;
        link.x = static_cast<std::int8_t>(other.x);
        link.y = static_cast<std::int8_t>(other.y);
    }
}

// Empties the tile table and the ties but leaves colours, flags and masks as they were, so callers
// that go on using the world follow it with RefreshAll.
void GameWorld::UnlinkAll() {
    for (auto& column : tiles) {
        for (Tile*& t : column) {
            // A tile that has since been tied to a different world keeps that tie.
            if (t && t->cellLink.world == this) {
                t->cellLink.world = nullptr;
            }
            t = nullptr;
        }
    }
}

void GameWorld::SetTileOfCell(int x, int y, Tile* tile) {
    Tile* old = tiles[x][y];
    if (old != tile) {
        // The entry is replaced before the old tile is unlinked, because Unlink searches the table
        // for another cell holding that tile.
        tiles[x][y] = tile;
        if (old) {
            Unlink(old, x, y);
        }
        // The tie names the cell set last, so a tile placed in a second cell is tied to that one
        // while the first entry still points at it.
        if (tile) {
            tile->cellLink.world = this;
            tile->cellLink.x = static_cast<std::int8_t>(x);
            tile->cellLink.y = static_cast<std::int8_t>(y);
        }
    }
    // Runs even when the tile is unchanged: after UnlinkAll the table already holds null, and this
    // call is what clears the stale colour, flags and masks.
    RefreshPackedCell(x, y);
}

void GameWorld::ForgetLink(const CellLink* link) {
    const int x = link->x;
    const int y = link->y;
    // Compares the address of the link rather than the tile's contents, since the caller is a link
    // being destroyed. If the cell has meanwhile been given to another tile, nothing is cleared.
    if (x >= 0 && x < kWorldCols && y >= 0 && y < kWorldRows && tiles[x][y] &&
        &tiles[x][y]->cellLink == link) {
        // Cleared before the refresh, so that the refresh sees an empty cell and does not read the
        // dying tile.
        tiles[x][y] = nullptr;
        RefreshPackedCell(x, y);
    }
}

void GameWorld::RefreshCell(int x, int y) {
    // Callers pass on the (-1, -1) of a failed search without testing it, and this is where it is
    // dropped.
    if (x < 0 || x >= kWorldCols || y < 0 || y >= kWorldRows) {
        return;
    }
    // Takes the grid as the truth: whatever object is first in the TILE layer now decides the
    // entry, so the grid must be changed before this is called.
    SetTileOfCell(x, y, TileOf(FirstObject(x, y, kTileTag)));
}

void GameWorld::RefreshAll() {
    for (int x = 0; x < kWorldCols; ++x) {
        for (int y = 0; y < kWorldRows; ++y) {
            RefreshCell(x, y);
        }
    }
}

void GameWorld::AddObject(GameObject* obj, int x, int y, int tag) {
    TQWorld::AddObject(obj, x, y, tag);
    if (tag == kTileTag) {
        RefreshCell(x, y);
    }
}

void GameWorld::RemoveAllObjects() {
    TQWorld::RemoveAllObjects();
    // Ties are cut once the grid is empty. RefreshAll then finds null on both sides in each cell
    // and only resets the packed data.
    UnlinkAll();
    RefreshAll();
}

void GameWorld::RemoveAllObjects(int x, int y) {
    TQWorld::RemoveAllObjects(x, y);
    RefreshCell(x, y);
}

void GameWorld::RemoveAllObjects(int tag) {
    TQWorld::RemoveAllObjects(tag);
    if (tag == kTileTag) {
        UnlinkAll();
        RefreshAll();
    }
}

void GameWorld::RemoveAllObjects(int x, int y, int tag) {
    TQWorld::RemoveAllObjects(x, y, tag);
    if (tag == kTileTag) {
        RefreshCell(x, y);
    }
}

void GameWorld::RemoveObject(const GameObject* obj) {
    if (!obj) {
        return;
    }
    // A tile of the TILE layer knows its cell: no search of the grid (the fill's re-rolls
    // remove tiles many times per set-up).
    if (const Tile* t = TileOf(const_cast<GameObject*>(obj))) {
        const CellLink& link = t->cellLink;
        if (link.world != this) {
            // Tiles stand only in the TILE layer, which the tile table mirrors: an untied tile
            // is not in the grid (a tile going back to the pool asks again).
            return;
        }
        // The short path empties the TILE layer of a whole cell, so it first confirms that table,
        // tie and grid agree on this object being the one there.
        if (link.world == this && tiles[link.x][link.y] == t && FirstObject(link.x, link.y, kTileTag) == obj) {
            // Its first cell in scan order, as the search would find.
            bool earlier = false;
            for (int x = 0; x <= link.x && !earlier; ++x) {
                // Columns left of the tied cell are searched in full and its own column only below
                // it. For a tie at (2, 5) that is columns 0 and 1, then rows 0 to 4 of column 2. A
                // hit means the tile also stands in an earlier cell, and the general removal below
                // handles it.
                const int end = x < link.x ? kWorldRows : link.y;
                earlier = std::find(tiles[x].begin(), tiles[x].begin() + end, t) != tiles[x].begin() + end;
            }
            if (!earlier) {
                RemoveAllObjects(link.x, link.y, kTileTag);
                return;
            }
        }
    }
    // The cell has to be looked up before the removal, because afterwards the grid no longer knows
    // where the object stood.
    const Vector2 idx = IndexOfObject(obj);
    TQWorld::RemoveObject(obj);
    if (idx.x >= 0) {
        RefreshCell(static_cast<int>(idx.x), static_cast<int>(idx.y));
    }
}

// Only the cells the objects left and entered change: the refill moves tiles many times per
// pass, so the tile table is not rebuilt whole.
void GameWorld::SwapIndexOfObject(const GameObject* object1, const GameObject* object2, int tag) {
    // Both cells are noted before the swap. Other layers are not mirrored, so they skip the search
    // and use a cell off the board.
    const Vector2 a = tag == kTileTag ? IndexOfObject(object1) : Vector2{-1.0f, -1.0f};
    const Vector2 b = tag == kTileTag ? IndexOfObject(object2) : Vector2{-1.0f, -1.0f};
    TQWorld::SwapIndexOfObject(object1, object2, tag);
    if (tag == kTileTag) {
        // Refreshing the first cell ties the second tile there and leaves the first tile untied
        // for a moment. Refreshing the second cell ties the first tile again, and the second tile
        // keeps its new tie because Unlink sees that it names another cell.
        RefreshCell(static_cast<int>(a.x), static_cast<int>(a.y));
        RefreshCell(static_cast<int>(b.x), static_cast<int>(b.y));
    }
}

void GameWorld::MoveObject(GameObject* obj, int x, int y, int tag) {
    // The old cell is noted before the move, since it has to be refreshed too or its entry would
    // go on showing the tile.
    const Vector2 from = tag == kTileTag ? IndexOfObject(obj) : Vector2{-1.0f, -1.0f};
    TQWorld::MoveObject(obj, x, y, tag);
    if (tag == kTileTag) {
        RefreshCell(static_cast<int>(from.x), static_cast<int>(from.y));
        RefreshCell(x, y);
    }
}

void GameWorld::MoveTile(int fromX, int fromY, int x, int y) {
    GameObject* obj = FirstObject(fromX, fromY, kTileTag);
    // The short cut holds only for a real object going to an empty cell on the board. Anything
    // else takes the general path, which also receives the null object of an empty source cell.
    if (!obj || x < 0 || x >= kWorldCols || y < 0 || y >= kWorldRows || FirstObject(x, y, kTileTag)) {
        MoveObject(obj, x, y, kTileTag);
        return;
    }
    // Calls the base class directly, so that the tile table is left alone here and updated by hand
    // below, once for each of the two cells.
    TQWorld::RemoveAllObjects(fromX, fromY, kTileTag);
    TQWorld::AddObject(obj, x, y, kTileTag);
    Tile* moved = tiles[fromX][fromY];
    tiles[fromX][fromY] = nullptr;
    RefreshPackedCell(fromX, fromY);
    if (moved && moved->cellLink.world == this && moved->cellLink.x == fromX && moved->cellLink.y == fromY) {
        // Still at the old cell until it is set at the new one, where it is tied afresh.
        moved->cellLink.world = nullptr;
    }
    SetTileOfCell(x, y, moved);
}

// ---- the packed board ---------------------------------------------------------------------

namespace {

constexpr int kCrackableSubType = GameConstants::kBlockCrackableSubType;

// One bit per tile kind, so that a kind is tested against a set with one AND.
constexpr std::uint32_t KindBit(TILE_TYPE t) {
    const auto v = static_cast<std::uint32_t>(t);
    // Shifting a 32-bit value by 32 or more is undefined, so larger kinds get no bit and belong to
    // no set. A kind of value 5 gives 1 << 5 = 32.
    return v < 32 ? 1u << v : 0u;
}
// Bombs that pair up when swapped together.
constexpr std::uint32_t kPairKinds = KindBit(TILE_TYPE::BOMBSMALL) | KindBit(TILE_TYPE::BOMBHORIZONTAL) |
                                     KindBit(TILE_TYPE::BOMBVERTICAL) | KindBit(TILE_TYPE::BOMBRANDOM);
// Movable tiles that a swap still cannot take.
constexpr std::uint32_t kUntouchableKinds =
    KindBit(TILE_TYPE::FROZEN) | KindBit(TILE_TYPE::BLOCKMOVABLE) | KindBit(TILE_TYPE::SUPERRUNE);

// The colour entry of a cell: the resting tile's subtype, kNoMatch when empty or busy.
inline std::int16_t ColourEntry(const Tile* t) {
    // A moving tile reads as kNoMatch, which keeps it out of detection without a separate busy
    // test.
    const int s = (t && !t->moving) ? t->currentSubType : GameWorld::kNoMatch;
    // Subtypes are -1..99; one outside 16 bits could not match anything in any case.
    return (s > GameWorld::kNoMatch && s < -GameWorld::kNoMatch) ? static_cast<std::int16_t>(s)
                                                                 : GameWorld::kNoMatch;
}

inline std::uint8_t FlagsEntry(const Tile* t) {
    if (!t) {
        return 0;
    }
    // The shield and pairing bits are set before the busy test and so survive while a tile moves:
    // a moving shield packs to 1 + 16 = 17. A resting, touchable colour bomb packs to 1 + 2 + 4 +
    // 8 = 15.
    const std::uint32_t kind = KindBit(t->currentType);
    unsigned f = GameWorld::kCellTile;
    f |= (kind & KindBit(TILE_TYPE::SHIELD)) ? unsigned{GameWorld::kCellShield} : 0u;
    f |= (kind & kPairKinds) ? unsigned{GameWorld::kCellBombPair} : 0u;
    if (!t->moving) {
        f |= GameWorld::kCellResting;
        if (t->movable && !(kind & kUntouchableKinds)) {
            f |= GameWorld::kCellTouchable;
            f |= (kind & KindBit(TILE_TYPE::BOMBCOLOR)) ? unsigned{GameWorld::kCellColourBomb} : 0u;
        }
    }
    return static_cast<std::uint8_t>(f);
}

} // namespace

// Has to be called after the tile's fields have changed, because the refresh reads them back from
// the tile. An untied tile has no entry to update.
void CellLink::Changed() const {
    if (world) {
        world->RefreshPackedCell(x, y);
    }
}

// Takes a tile destroyed while on the board out of the table, so the entry does not point at freed
// memory.
CellLink::~CellLink() {
    if (world) {
        world->ForgetLink(this);
    }
}

// Does no range check, so the cell must lie on the board. Repeating the call for an unchanged tile
// changes nothing.
void GameWorld::RefreshPackedCell(int x, int y) {
    const Tile* t = tiles[x][y];
    const std::uint8_t f = FlagsEntry(t);
    colour_[x + kPad][y + kPad] = ColourEntry(t);
    flags_[x][y] = f;
    // The resting flag is set only when there is a tile, so it also guards this read through the
    // pointer.
    const int c = (f & kCellResting) ? ColourClass(t->currentSubType) : 0;
    const int was = class_[x][y];
    // The cast must come before the shift, as the highest cell (8, 11) is bit 118. Cell (3, 2) is
    // bit 2 * 10 + 3 = 23.
    const BoardBits bit = static_cast<BoardBits>(1) << (y * kMaskRowBits + x);
    // class_ remembers which mask the cell is counted in, so a colour change clears one old bit
    // and sets one new bit instead of going through every class.
    if (c != was) {
        const auto rowBit = static_cast<std::uint16_t>(1u << x);
        class_[x][y] = static_cast<std::uint8_t>(c);
        // Class 0 has no mask.
        masks_.colourClass[was] &= ~bit;
        masks_.classRows[was][y] = static_cast<std::uint16_t>(masks_.classRows[was][y] & ~rowBit);
        if (c) {
            masks_.colourClass[c] |= bit;
            masks_.classRows[c][y] = static_cast<std::uint16_t>(masks_.classRows[c][y] | rowBit);
        }
    }
    // Kind masks have no remembered previous state, so each bit is simply written as set or clear
    // every time.
    auto put = [bit](BoardBits& m, bool on) { m = on ? (m | bit) : (m & ~bit); };
    put(masks_.shield, f & kCellShield);
    put(masks_.bombPair, f & kCellBombPair);
    put(masks_.colourBomb, f & kCellColourBomb);
    put(masks_.touchable, f & kCellTouchable);
}

std::string GameWorld::PackedBoardMismatch() const {
    for (int x = 0; x < kWorldCols; ++x) {
        for (int y = 0; y < kWorldRows; ++y) {
            auto at = [x, y] { return "(" + std::to_string(x) + ", " + std::to_string(y) + ")"; };
            const Tile* t = tiles[x][y];
            // Checks run from the source outwards: grid against table, then ties, colours and
            // flags. The later mask check can then rely on flags and tiles already proved equal.
            if (t != TileOf(FirstObject(x, y, kTileTag))) {
                return "the tile table differs from the grid at " + at();
            }
            if (t && t->cellLink.world != this) {
                return "the tile at " + at() + " is not tied to this world";
            }
            // A tile standing in two cells has one tie, so a tie to a different cell is accepted
            // as long as that cell really holds the tile.
            if (t && (t->cellLink.x != x || t->cellLink.y != y) &&
                tiles[t->cellLink.x][t->cellLink.y] != t) {
                return "the tile at " + at() + " is tied to a cell it does not stand in";
            }
            if (colour_[x + kPad][y + kPad] != ColourEntry(t)) {
                return "the colour at " + at() + " is " + std::to_string(colour_[x + kPad][y + kPad]) +
                       ", the tile says " + std::to_string(ColourEntry(t));
            }
            if (flags_[x][y] != FlagsEntry(t)) {
                return "the flags at " + at() + " are " + std::to_string(flags_[x][y]) + ", the tile says " +
                       std::to_string(FlagsEntry(t));
            }
        }
    }
    // Covers the two extra columns on each side and all 16 lanes: 12 rows plus 2 lanes of padding
    // at either end.
    for (int x = -kPad; x < kWorldCols + kPad; ++x) {
        for (int lane = 0; lane < 16; ++lane) {
            const int y = lane - kPad;
            const bool inside = x >= 0 && x < kWorldCols && y >= 0 && y < kWorldRows;
            if (!inside && colour_[x + kPad][lane] != kNoMatch) {
                return "the padding of the colour table was written";
            }
        }
    }
    // The masks, rebuilt from the flags and colours.
    BoardMasks want;
    for (int x = 0; x < kWorldCols; ++x) {
        for (int y = 0; y < kWorldRows; ++y) {
            const BoardBits bit = static_cast<BoardBits>(1) << (y * kMaskRowBits + x);
            const std::uint8_t f = flags_[x][y];
            const int c = (f & kCellResting) ? ColourClass(tiles[x][y]->currentSubType) : 0;
            if (class_[x][y] != c) {
                return "the colour class of (" + std::to_string(x) + ", " + std::to_string(y) + ") differs";
            }
            if (c) {
                want.colourClass[c] |= bit;
            }
            want.shield |= (f & kCellShield) ? bit : 0;
            want.bombPair |= (f & kCellBombPair) ? bit : 0;
            want.colourBomb |= (f & kCellColourBomb) ? bit : 0;
            want.touchable |= (f & kCellTouchable) ? bit : 0;
        }
    }
    for (int c = 0; c < kColourClasses; ++c) {
        if (want.colourClass[c] != masks_.colourClass[c]) {
            return "the mask of colour class " + std::to_string(c) + " differs";
        }
        for (int y = 0; y < kWorldRows; ++y) {
            // Shifting brings row y down to bit 0, and 0x1FF keeps its nine columns, leaving out
            // the guard bit and the rows above.
            if (masks_.classRows[c][y] != static_cast<std::uint16_t>(want.colourClass[c] >> (y * kMaskRowBits) & 0x1FFu)) {
                return "row " + std::to_string(y) + " of colour class " + std::to_string(c) + " differs";
            }
        }
    }
    if (want.shield != masks_.shield || want.bombPair != masks_.bombPair || want.colourBomb != masks_.colourBomb ||
        want.touchable != masks_.touchable) {
        return "a kind mask differs";
    }
    return {};
}

// ---- look-ups ---------------------------------------------------------------------------

Tile* GameWorld::GetTile(int x, int y, int tag) const {
    // The TILE layer is answered from the table. Other layers have no mirror and are searched in
    // the grid.
    if (tag == kTileTag) {
        return TileAt(x, y);
    }
    return TileOf(FirstObject(x, y, tag));
}

AffectArea* GameWorld::GetAffectArea(int x, int y, int tag) const {
    GameObject* o = FirstObject(x, y, tag);
    return o ? o->GetComponent<AffectArea>() : nullptr;
}

BackTile* GameWorld::GetBackTile(int x, int y, int tag) const {
    GameObject* o = FirstObject(x, y, tag);
    return o ? o->GetComponent<BackTile>() : nullptr;
}

Vector2 GameWorld::IndexOfTile(const Tile* tile) const {
    if (tile) {
        // Scans column by column from the bottom row index, so a tile standing in two cells is
        // reported at the lower column, then the lower row.
        for (int x = 0; x < kWorldCols; ++x) {
            for (int y = 0; y < kWorldRows; ++y) {
                if (tiles[x][y] == tile) {
                    return Vector2{static_cast<float>(x), static_cast<float>(y)};
                }
            }
        }
    }
    return Vector2{-1.0f, -1.0f};
}

void GameWorld::FillTileList(bool shuffled, bool bombsToo) {
    // All the list queries refill this one vector, so a reference returned earlier shows the new
    // contents after the next query.
    targetTileList.clear();
    const GameParams& params = GameParams::Instance();
    for (int x = 0; x < params.cols; ++x) {
        for (int y = 0; y < params.rows; ++y) {
            // TileAt gives null outside the table, so parameters larger than the world add no
            // entries.
            const Tile* t = TileAt(x, y);
            if (InTileList(t, bombsToo)) {
                targetTileList.emplace_back(static_cast<float>(x), static_cast<float>(y),
                                            static_cast<float>(t->currentSubType));
            }
        }
    }
    if (shuffled) {
        Shuffle(targetTileList);
    }
}

bool GameWorld::InTileList(const Tile* t, bool bombsToo) {
    if (!t || t->moving || t->currentSubType == kCrackable) {
        return false;
    }
    const int type = static_cast<int>(t->currentType);
    // The wider test relies on the numeric order of TILE_TYPE: values 1 to 6 are accepted, so
    // renumbering the enum changes which tiles are listed.
    return bombsToo ? (type >= 1 && type <= 6) : t->currentType == TILE_TYPE::NORMAL;
}

int GameWorld::CountNormalAndBombTiles() const {
    int count = 0;
    const GameParams& params = GameParams::Instance();
    for (int x = 0; x < params.cols; ++x) {
        for (int y = 0; y < params.rows; ++y) {
            // Uses the same test as the list, which is what keeps this count equal to the list's
            // size.
            count += InTileList(TileAt(x, y), true) ? 1 : 0;
        }
    }
    return count;
}

std::vector<Vector3>& GameWorld::GetShuffledNormalTileList() {
    FillTileList(true, false);
    return targetTileList;
}

std::vector<Vector3>& GameWorld::GetNormalAndBombTileList() {
    FillTileList(false, true);
    return targetTileList;
}

std::vector<Vector3>& GameWorld::GetShuffledNormalAndBombTileList() {
    FillTileList(true, true);
    return targetTileList;
}

int GameWorld::CountTileTotal(int type, int subType) const {
    // A coin jar counts the coins it still holds; a traffic light counts when asked for every
    // light (subType -1), otherwise only while it is lit.
    auto countFor = [&](const Tile* t, int subTypeOfTile) {
        // Only plain tiles are compared by subtype. For the other types the subtype is ignored,
        // apart from -1 for traffic lights.
        if (type == static_cast<int>(TILE_TYPE::NORMAL)) {
            return subTypeOfTile == subType ? 1 : 0;
        }
        if (type == static_cast<int>(TILE_TYPE::TRAFFICLIGHT) && subType != -1) {
            const auto* light = dynamic_cast<const TileTrafficLight*>(t);
            return light && light->lightOn() ? 1 : 0;
        }
        if (type == static_cast<int>(TILE_TYPE::GENCOINJAR)) {
            if (const auto* jar = dynamic_cast<const TileGenCoinJar*>(t)) {
                // A jar set to shoot 5 with 2 generated counts as 3. The floor of 0 keeps one that
                // has generated more than its total from lowering the sum.
                return std::max(0, jar->GetTotalStarShoot() - jar->generatedCount);
            }
        }
        return 1;
    };
    int total = 0;
    const GameParams& params = GameParams::Instance();
    for (int x = 0; x < params.cols; ++x) {
        for (int y = 0; y < params.rows; ++y) {
            const Tile* t = TileAt(x, y);
            if (!t) {
                continue;
            }
            if (static_cast<int>(t->currentType) == type) {
                total += countFor(t, t->currentSubType);
            }
            // A tile whose current type differs from its base type is also counted under the base
            // type, with the base subtype. When both are the same the first test has already
            // counted it.
            if (t->currentType != t->baseType && static_cast<int>(t->baseType) == type) {
                total += countFor(t, t->baseSubType);
            }
        }
    }
    return total;
}

// ---- match detection --------------------------------------------------------------------

bool GameWorld::Qualifies(int x, int y, int subType) const {
    if (x < 0 || x >= kWorldCols || y < 0 || y >= kWorldRows) {
        return false;
    }
    // The packed table stores subtypes of 32000 and above as kNoMatch, so those have to be
    // compared on the tile itself. Callers turn negative subtypes away first, so the mark itself
    // is not asked for.
    if (subType < -kNoMatch) {
        return At(x, y) == subType;
    }
    const Tile* t = tiles[x][y];
    return t && !t->moving && t->currentSubType == subType;
}

void GameWorld::TakeBoardSize() {
    const GameParams& params = GameParams::Instance();
    // Clamping keeps the scans inside the tables whatever the parameters say, and the stored size
    // stays the same through all steps of one detection.
    snapCols = std::clamp(params.cols, 0, static_cast<int>(kWorldCols));
    snapRows = std::clamp(params.rows, 0, static_cast<int>(kWorldRows));
}

namespace {

#if defined(__SSE2__)
inline __m128i Load(const std::int16_t* p) {
    // The unaligned load is needed because the scan also compares a column with itself shifted by
    // one lane.
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
// One bit per lane of two 8-lane comparisons.
inline std::uint32_t Bits(__m128i lo, __m128i hi) {
    // Packing narrows each all-ones or all-zeros lane to one byte of the same kind, and the byte
    // mask then takes one bit from each: lane 0 becomes bit 0 and lane 8 becomes bit 8.
    return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(lo, hi)));
}
#endif

// Bit i set where a[i] == b[i], for 16 lanes.
inline std::uint32_t EqualMask(const std::int16_t* a, const std::int16_t* b) {
#if defined(__SSE2__)
    return Bits(_mm_cmpeq_epi16(Load(a), Load(b)), _mm_cmpeq_epi16(Load(a + 8), Load(b + 8)));
#else
    std::uint32_t m = 0;
    for (int i = 0; i < 16; ++i) {
        m |= static_cast<std::uint32_t>(a[i] == b[i]) << i;
    }
    return m;
#endif
}

// Bit i set where the lane can match: not empty, busy, colourless or crackable.
inline std::uint32_t MatchableMask(const std::int16_t* a, std::int16_t noMatch) {
#if defined(__SSE2__)
    const __m128i none = _mm_set1_epi16(noMatch);
    const __m128i colourless = _mm_set1_epi16(-1);
    const __m128i crackable = _mm_set1_epi16(static_cast<std::int16_t>(kCrackable));
    auto never = [&](__m128i v) {
        return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, none), _mm_cmpeq_epi16(v, colourless)),
                            _mm_cmpeq_epi16(v, crackable));
    };
    // The inversion also sets the upper 16 bits, which stand for no lane, so they are masked off.
    return ~Bits(never(Load(a)), never(Load(a + 8))) & 0xFFFFu;
#else
    std::uint32_t m = 0;
    for (int i = 0; i < 16; ++i) {
        m |= static_cast<std::uint32_t>(a[i] != noMatch && a[i] != -1 && a[i] != kCrackable) << i;
    }
    return m;
#endif
}

} // namespace

bool GameWorld::QuickAnyMatch() const {
    // Also protects the shifts below, where zero rows would give a shift by -1.
    if (snapCols <= 0 || snapRows <= 0) {
        return false;
    }
    // Lanes of the board's rows, and of the rows with another board row above them.
    const std::uint32_t rowLanes = ((1u << snapRows) - 1u) << kPad;
    // The top row is left out because its upper neighbour is off the board. With 3 rows the row
    // lanes are 7 << 2 = 28 and these are 3 << 2 = 12.
    const std::uint32_t upLanes = ((1u << (snapRows - 1)) - 1u) << kPad;
    std::uint32_t found = 0;
    // Each comparison of neighbouring columns is carried over to the next step, so it is done
    // once. The last column gets 0, which stops a match from reaching past the board.
    std::uint32_t right = snapCols > 1 ? EqualMask(colour_[kPad], colour_[kPad + 1]) : 0;
    for (int x = 0; x < snapCols; ++x) {
        const std::int16_t* col = colour_[x + kPad];
        // Testing the first cell is enough, since the others in a match are found by being equal
        // to it.
        const std::uint32_t can = MatchableMask(col, kNoMatch) & rowLanes;
        // Bit y: (x, y) equals (x + 1, y), and (x, y) equals (x, y + 1). The upper neighbour
        // of lane 15 is the next column's lane 0, both padding.
        const std::uint32_t r = right & can;
        const std::uint32_t up = EqualMask(col, col + 1) & can & upLanes;
        const std::uint32_t nextRight =
            x + 2 < snapCols ? EqualMask(colour_[x + 1 + kPad], colour_[x + 2 + kPad]) : 0;
        found |= r & nextRight;     // three in a row from (x, y)
        // Shifting down by one brings the result of row y + 1 to bit y. Equal cells in rows 0 to 2
        // set lanes 2 and 3, so 12 & 6 leaves 4, the bit of row 0.
        found |= up & (up >> 1);    // three in a column from (x, y)
        found |= r & (r >> 1) & up; // the square with its lower left at (x, y)
        right = nextRight;
    }
    return found != 0;
}

bool GameWorld::HasAnyMatch() {
    // The size has to be taken first, because the quick test reads only the stored one.
    TakeBoardSize();
    return QuickAnyMatch();
}

void GameWorld::DetectHorizontalMatches() {
    detectHorizontalMatches_result.clear();
    for (int y = 0; y < snapRows; ++y) {
        int i = 0;
        // Stops two short of the edge since three cells are read. A board with fewer than three
        // columns never enters the loop.
        while (i < snapCols - 2) {
            const int s = At(i, y);
            if (Matchable(s) && At(i + 1, y) == s && At(i + 2, y) == s) {
                Chain chain;
                chain.chainType = CHAIN_TYPE::Horizontal;
                int c = i;
                // The bound matters because the colour table can hold cells beyond a smaller
                // board's edge.
                while (c < snapCols && At(c, y) == s) {
                    chain.AddTile(tiles[c][y]);
                    ++c;
                }
                detectHorizontalMatches_result.push_back(std::move(chain));
                // Continues after the whole run, so a longer line gives one chain and not
                // overlapping threes. In 3 3 3 3 5 the chain has four tiles and the scan resumes
                // at column 4.
                i = c;
            } else {
                ++i;
            }
        }
    }
}

void GameWorld::DetectVerticalMatches() {
    detectVerticalMatches_result.clear();
    for (int x = 0; x < snapCols; ++x) {
        int i = 0;
        while (i < snapRows - 2) {
            const int s = At(x, i);
            if (Matchable(s) && At(x, i + 1) == s && At(x, i + 2) == s) {
                Chain chain;
                chain.chainType = CHAIN_TYPE::Vertical;
                int r = i;
                while (r < snapRows && At(x, r) == s) {
                    chain.AddTile(tiles[x][r]);
                    ++r;
                }
                detectVerticalMatches_result.push_back(std::move(chain));
                // As with rows, the cell that ended the run is tested next as a possible start.
                i = r;
            } else {
                ++i;
            }
        }
    }
}

bool GameWorld::ExistOnChainList(const std::vector<Chain>& list, const Tile* tile) {
    for (const Chain& c : list) {
        if (c.Contains(tile)) {
            return true;
        }
    }
    return false;
}

void GameWorld::DetectAdvancedMatches() {
    detectAdvancedMatches_result.clear();
    for (Chain& h : detectHorizontalMatches_result) {
        if (h.toBeRemoved) {
            continue;
        }
        for (Tile* tile : h.tiles) {
            for (Chain& v : detectVerticalMatches_result) {
                // Each line goes into one shape at most. Once this row has been joined, its
                // remaining tiles and columns are passed over by this test.
                if (h.toBeRemoved || v.toBeRemoved || !v.Contains(tile)) {
                    continue;
                }
                Chain shape;
                shape.tileIntersect = tile;
                // The shared tile is added once and skipped in both loops below, so two crossing
                // lines of three give five tiles.
                shape.AddTile(tile);
                for (Tile* t : h.tiles) {
                    if (t != tile) {
                        shape.AddTile(t);
                    }
                }
                for (Tile* t : v.tiles) {
                    if (t != tile) {
                        shape.AddTile(t);
                    }
                }
                // A row and a column that meet at an end of both make an L. Meeting in the middle
                // of either one, a plus included, makes a T.
                const bool atEnds = h.tileFirst == v.tileFirst || h.tileFirst == v.tileLast ||
                                    h.tileLast == v.tileFirst || h.tileLast == v.tileLast;
                shape.chainType = atEnds ? CHAIN_TYPE::TypeL : CHAIN_TYPE::TypeT;
                // Keeps the length of the longer line, which the joined tile count no longer
                // shows: a five crossing a three gives 5.
                shape.maxHVCount = static_cast<int>(std::max(h.tiles.size(), v.tiles.size()));
                h.toBeRemoved = true;
                v.toBeRemoved = true;
                detectAdvancedMatches_result.push_back(std::move(shape));
            }
        }
    }
    // Used lines are erased only after the loops, because erasing inside them would invalidate the
    // chain references being walked.
    EraseMarked(detectHorizontalMatches_result);
    EraseMarked(detectVerticalMatches_result);
}

void GameWorld::ResetToBeRemovedFlag() {
    for (Chain& c : detectHorizontalMatches_result) {
        c.toBeRemoved = false;
    }
    for (Chain& c : detectVerticalMatches_result) {
        c.toBeRemoved = false;
    }
}

// Decides whether a square may take its four tiles and, if so, removes the lines of three it
// touches from the line lists. On refusal the lists are left as they were.
bool GameWorld::AllowToFormSquareChain(const std::array<Tile*, 4>& square) {
    bool allowed = true;
    auto markLines = [&](std::vector<Chain>& lines) {
        for (Chain& c : lines) {
            if (!allowed) {
                return;
            }
            bool touches = false;
            for (const Tile* t : square) {
                touches = touches || c.Contains(t);
            }
            if (!touches) {
                continue;
            }
            // A line of four or more wins over a square. One that touches any of the four tiles
            // ends the search, even if shorter lines were marked before it.
            if (c.tiles.size() > 3) {
                allowed = false;
                return;
            }
            c.toBeRemoved = true;
        }
    };
    markLines(detectHorizontalMatches_result);
    markLines(detectVerticalMatches_result);
    if (allowed) {
        // Tiles already used by an L or T shape are not given to a square as well.
        for (const Tile* t : square) {
            if (ExistOnChainList(detectAdvancedMatches_result, t)) {
                allowed = false;
                break;
            }
        }
    }
    if (!allowed) {
        // Marks set before the refusal must be taken back, or the next accepted square would erase
        // lines that it does not touch.
        ResetToBeRemovedFlag();
        return false;
    }
    EraseMarked(detectHorizontalMatches_result);
    EraseMarked(detectVerticalMatches_result);
    return true;
}

void GameWorld::DetectSquareMatches() {
    detectSquareMatches_result.clear();
    // A cell used by an accepted square cannot serve as the lower left corner of another.
    std::array<std::array<bool, kWorldRows>, kWorldCols> inSquare{};
    for (int y = 0; y < snapRows - 1; ++y) {
        for (int x = 0; x < snapCols - 1; ++x) {
            const Tile* t = tiles[x][y];
            if (!t || inSquare[x][y]) {
                continue;
            }
            const int s = t->currentSubType;
            // The subtype comes from the tile, which keeps it while moving. Comparing it with the
            // packed colour is what rules out a busy tile.
            if (!Matchable(s) || At(x, y) != s || At(x + 1, y) != s || At(x, y + 1) != s ||
                At(x + 1, y + 1) != s) {
                continue;
            }
            const std::array<Tile*, 4> square{tiles[x][y], tiles[x + 1][y], tiles[x][y + 1],
                                              tiles[x + 1][y + 1]};
            // Asked only once the square is complete, since a yes has already removed lines from
            // the lists.
            if (!AllowToFormSquareChain(square)) {
                continue;
            }
            Chain chain;
            chain.chainType = CHAIN_TYPE::Square;
            for (Tile* q : square) {
                chain.AddTile(q);
            }
            inSquare[x][y] = inSquare[x + 1][y] = inSquare[x][y + 1] = inSquare[x + 1][y + 1] = true;
            detectSquareMatches_result.push_back(std::move(chain));
        }
    }
}

std::vector<Chain>& GameWorld::DetectMatches() {
    TakeBoardSize();
    if (!QuickAnyMatch()) {
        // The common case in the fill and after every landing: nothing to build.
        detectHorizontalMatches_result.clear();
        detectVerticalMatches_result.clear();
        detectAdvancedMatches_result.clear();
        detectSquareMatches_result.clear();
        return detectAdvancedMatches_result;
    }
    // Joining needs both kinds of line, and squares need to know which tiles the joined shapes
    // took, so these four calls cannot be reordered.
    DetectHorizontalMatches();
    DetectVerticalMatches();
    DetectAdvancedMatches();
    DetectSquareMatches();
    // Chains are copied, so the separate lists still hold their own results after the detection.
    for (Chain& c : detectSquareMatches_result) {
        detectAdvancedMatches_result.push_back(c);
    }
    for (Chain& c : detectHorizontalMatches_result) {
        detectAdvancedMatches_result.push_back(c);
    }
    for (Chain& c : detectVerticalMatches_result) {
        detectAdvancedMatches_result.push_back(c);
    }
    return detectAdvancedMatches_result;
}

int GameWorld::HasChainAt(int x, int y, int subType) const {
    if (subType < 0) {
        return 0;
    }
    const GameParams& params = GameParams::Instance();
    // The count starts at 1 without testing the cell itself, so this can be asked about a colour
    // that is not standing there.
    int h = 1;
    for (int c = x - 1; c >= 0 && Qualifies(c, y, subType); --c) {
        ++h;
    }
    for (int c = x + 1; c < params.cols && Qualifies(c, y, subType); ++c) {
        ++h;
    }
    int v = 1;
    for (int r = y - 1; r >= 0 && Qualifies(x, r, subType); --r) {
        ++v;
    }
    for (int r = y + 1; r < params.rows && Qualifies(x, r, subType); ++r) {
        ++v;
    }
    // Runs shorter than three count as nothing, and the shared cell is subtracted when both
    // directions qualify: 3 across and 4 up give 3 + 4 - 1 = 6, while 2 across and 3 up give 3.
    return (h > 2 ? h : 0) + (v > 2 ? v : 0) - ((h > 2 && v > 2) ? 1 : 0);
}

int GameWorld::HasSquareAt(int x, int y, int subType) const {
    if (subType < 0) {
        return 0;
    }
    const GameParams& params = GameParams::Instance();
    // Tries each set of offsets in turn and stops at the first whose cells all qualify, so several
    // possible squares still give 4.
    for (const auto& square : params.squareDirections) {
        bool complete = true;
        for (const Vector2& d : square) {
            const int cx = x + static_cast<int>(d.x);
            const int cy = y + static_cast<int>(d.y);
            // The first test limits cells to the room's size and the second to the world's tables,
            // so an offset off the board just fails that set.
            if (!params.IsValidRange(cx, cy) || !Qualifies(cx, cy, subType)) {
                complete = false;
                break;
            }
        }
        if (complete) {
            return 4;
        }
    }
    return 0;
}

} // namespace km
