// The board's world: the layered object grid plus typed look-ups, tile lists and counts, and
// match detection. The TILE layer is mirrored in a per-cell tile table so detection reads
// tiles without searching components; change the grid through GameWorld (not a TQWorld
// reference) so the table stays true. Beside it the world keeps a packed board: per cell the
// colour of a resting tile and a few flags, and per colour and kind a mask of cells, updated
// whenever a cell's tile changes and, through the tile's CellLink, whenever a tile's colour,
// kind or busy flag does; the match scan and the move search read only that. Detection
// changes no tile; its result lists are reused and are valid until the next detection.
#pragma once

#include "board/cell_link.h"
#include "board/chain.h"
#include "board/game_constants.h"
#include "engine/core/vector.h"
#include "foundation/tq_world.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace km {

class AffectArea;
class Room;
class BackTile;
class GameObject;
class Tile;

// Cells travel as Vector2 (column, row); a cell's whole-number coordinate back to an index.
inline int Ix(float v) {
    return static_cast<int>(v);
}

class GameWorld : public TQWorld {
public:
    static constexpr int kTileTag = static_cast<int>(WORLD_OBJECT::TILE);
    // Detection's mark of a cell that cannot take part in any match (empty, busy, off the board).
    static constexpr std::int16_t kNoMatch = -32000;

    // The packed board's colour table: a column of 16 lanes per world column, two rings of
    // kNoMatch around the 9 x 12 cells, cell (x, y) at [x + kPad][y + kPad].
    static constexpr int kPad = 2;
    using ColourTable = std::int16_t[kWorldCols + 2 * kPad][16];
    // Board masks: bit y * kMaskRowBits + x, column 9 a guard that stays clear.
    __extension__ typedef unsigned __int128 BoardBits;
    static constexpr int kMaskRowBits = 10;
    // Colour classes of the masks: 1..6 the gem colours, 7 coins, 8 any other subtype that
    // matches, 0 (no mask) what never matches.
    static constexpr int kColourClasses = 9;
    static constexpr int ColourClass(int subType) {
        if (subType <= 0 || subType == GameConstants::kBlockCrackableSubType) {
            return 0;
        }
        if (subType <= GameConstants::kMaxTileSubType) {
            return subType;
        }
        return subType == GameConstants::kCoinSubType ? 7 : 8;
    }
    // Per cell flags.
    enum CellFlag : std::uint8_t {
        kCellTile = 1,       // a tile stands there
        kCellResting = 2,    // ... and is not busy
        kCellTouchable = 4,  // resting, movable and of a kind a swap can take
        kCellColourBomb = 8, // touchable colour bomb
        kCellShield = 16,    // a shield, busy or not
        kCellBombPair = 32,  // a bomb that pairs when swapped with another, busy or not
    };
    struct BoardMasks {
        BoardBits colourClass[kColourClasses]{}; // resting tiles per class (class 0 unused)
        BoardBits shield = 0;
        BoardBits bombPair = 0;
        BoardBits colourBomb = 0;
        BoardBits touchable = 0;
        // The class masks again a row at a time, bit x of row y.
        std::uint16_t classRows[kColourClasses][kWorldRows]{};
    };

    GameWorld();
    GameWorld(const GameWorld&) = delete;
    GameWorld& operator=(const GameWorld&) = delete;
    ~GameWorld() override;

    std::vector<Chain> detectHorizontalMatches_result;
    std::vector<Chain> detectVerticalMatches_result;
    std::vector<Chain> detectAdvancedMatches_result;
    std::vector<Chain> detectSquareMatches_result;
    // The one result list of the tile-list queries: (column, row, subtype).
    std::vector<Vector3> targetTileList;
    std::vector<Vector2> bombButterflyTargetList;

    // Grid changes that keep the tile table in step.
    void AddObject(GameObject* obj, int x, int y, int tag);
    void RemoveAllObjects();
    void RemoveAllObjects(int x, int y);
    void RemoveAllObjects(int tag);
    void RemoveAllObjects(int x, int y, int tag);
    void RemoveObject(const GameObject* obj);
    void SwapIndexOfObject(const GameObject* object1, const GameObject* object2, int tag);
    void MoveObject(GameObject* obj, int x, int y, int tag);
    // MoveObject of the TILE-layer object at (fromX, fromY) to the empty cell (x, y), without
    // searching the grid for it (the refill moves tiles whose cell it knows).
    void MoveTile(int fromX, int fromY, int x, int y);

    // The tile behaviour of the object in that cell and layer; null off the grid.
    Tile* GetTile(int x, int y, int tag) const;
    Tile* GetTile(Vector2 pt, int tag) const {
        return GetTile(static_cast<int>(pt.x), static_cast<int>(pt.y), tag);
    }
    // The TILE layer without the layer test.
    Tile* TileAt(int x, int y) const {
        return (x >= 0 && x < kWorldCols && y >= 0 && y < kWorldRows) ? tiles[x][y] : nullptr;
    }
    AffectArea* GetAffectArea(int x, int y, int tag) const;
    BackTile* GetBackTile(int x, int y, int tag) const;
    // Cell of a tile in the TILE layer, (-1, -1) when absent.
    Vector2 IndexOfTile(const Tile* tile) const;

    std::vector<Vector3>& GetShuffledNormalTileList();
    std::vector<Vector3>& GetNormalAndBombTileList();
    std::vector<Vector3>& GetShuffledNormalAndBombTileList();
    int CountTileTotal(int type, int subType) const;
    // Size of GetNormalAndBombTileList without building the list.
    int CountNormalAndBombTiles() const;
    // Whether `tile` counts in that size (resting, not crackable, a plain tile or a bomb).
    static bool CountsAsNormalOrBomb(const Tile* tile) { return InTileList(tile, true); }
    // The cell a random bomb shoots at, by its priority list (lower wins, later among equals in
    // a shuffled order), or (-1, -1). Cells in `ignoreList` are skipped and the choice is added
    // to it (with the key's own cell when the shot aims below a key).
    // `room` limits the cells to its layout; a world on its own counts every cell.
    Vector2 BombRandomTargetBaseOnPriority(std::vector<Vector2>* ignoreList, const Room* room = nullptr);

    // Every match of the board: L/T shapes, then squares, then straight lines (rows, then
    // columns). The list is detectAdvancedMatches_result.
    std::vector<Chain>& DetectMatches();
    // Quick test without building chains.
    bool HasAnyMatch();
    // Distinct tiles of the lines of three or more through (x, y) for that colour; 0 if none.
    int HasChainAt(int x, int y, int subType) const;
    // 4 when (x, y) completes a 2 x 2 square of that colour, else 0.
    int HasSquareAt(int x, int y, int subType) const;

    // The shared list shuffle: two passes, each swapping every position with a random one.
    template <class T> static void Shuffle(std::vector<T>& list);

    // The packed board as it stands.
    const ColourTable& PackedColours() const { return colour_; }
    std::uint8_t PackedFlags(int x, int y) const { return flags_[x][y]; }
    const BoardMasks& PackedMasks() const { return masks_; }
    // Brings the packed entry of (x, y) in line with its tile (the tile's CellLink calls it).
    void RefreshPackedCell(int x, int y);
    // A tile dying while it stands in the world leaves the tables.
    void ForgetLink(const CellLink* link);
    // Debug check: the packed board and the cell ties equal what the grid and the tiles hold
    // now. Empty when they do, else what differs first.
    std::string PackedBoardMismatch() const;

private:
    void RefreshCell(int x, int y);
    void RefreshAll();
    void SetTileOfCell(int x, int y, Tile* tile);
    void Unlink(Tile* tile, int x, int y);
    void UnlinkAll();
    bool Qualifies(int x, int y, int subType) const;
    // The board's size for this detection, from the room's parameters.
    void TakeBoardSize();
    // Lines and squares of the packed board, without building chains: per column, masks of the
    // rows whose cell equals its right and its upper neighbour, combined without branches.
    bool QuickAnyMatch() const;
    std::int16_t At(int x, int y) const { return colour_[x + kPad][y + kPad]; }
    void DetectHorizontalMatches();
    void DetectVerticalMatches();
    void DetectAdvancedMatches();
    void DetectSquareMatches();
    bool AllowToFormSquareChain(const std::array<Tile*, 4>& square);
    static bool ExistOnChainList(const std::vector<Chain>& list, const Tile* tile);
    void ResetToBeRemovedFlag();
    void FillTileList(bool shuffled, bool bombsToo);
    static bool InTileList(const Tile* t, bool bombsToo);

    std::array<std::array<Tile*, kWorldRows>, kWorldCols> tiles{};
    // The packed board: the subtype of each resting tile (kNoMatch for none), the flags and
    // the masks.
    alignas(32) ColourTable colour_{};
    std::uint8_t flags_[kWorldCols][kWorldRows]{};
    // The colour class each cell is counted in.
    std::uint8_t class_[kWorldCols][kWorldRows]{};
    BoardMasks masks_;
    // The board's size for the current detection.
    int snapCols = 0;
    int snapRows = 0;
};

} // namespace km

#include "engine/core/random.h"

namespace km {

template <class T> void GameWorld::Shuffle(std::vector<T>& list) {
    const int count = static_cast<int>(list.size());
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < count; ++i) {
            const int j = Random::Range(0, count);
            if (i != j) {
                std::swap(list[static_cast<std::size_t>(i)], list[static_cast<std::size_t>(j)]);
            }
        }
    }
}

} // namespace km
