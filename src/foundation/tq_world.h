// The layered grid of the board: which scene object sits in which cell, 9 columns x 12 rows
// (row 0 at the bottom) x 4 layers ("tag", numbered by WORLD_OBJECT). It is the one record of
// positions on the board. It holds plain pointers and owns none of the objects; misuse
// (coordinates off the grid, a taken slot) is one log line and changes nothing. Never allocates.
// Beside the grid it keeps where each object sits, so finding an object costs no scan.
#pragma once

#include "engine/core/vector.h"

#include <array>

namespace km {

class GameObject;

class TQWorld {
public:
    static constexpr int kWorldCols = 9;
    static constexpr int kWorldRows = 12;
    static constexpr int kWorldType = 4;

    TQWorld() = default;
    virtual ~TQWorld() = default;

    // Stores nothing off the grid; keeps the first object when the slot is taken (logged).
    void AddObject(GameObject* obj, int x, int y, int tag);

    void RemoveAllObjects();
    // The four layers of one cell.
    void RemoveAllObjects(int x, int y);
    // One layer in every cell.
    void RemoveAllObjects(int tag);
    void RemoveAllObjects(int x, int y, int tag);
    // Empties the first slot (scan order) that holds obj.
    void RemoveObject(const GameObject* obj);

    // (column, row) of the first slot holding obj, scanning x, then y, then tag; (-1, -1)
    // when it is not in the grid. The layer is not reported.
    Vector2 IndexOfObject(const GameObject* obj) const;
    // None when the slot is empty or off the grid.
    GameObject* FirstObject(int x, int y, int tag) const;
    // Exchanges the two objects within layer `tag`; nothing unless both are in that layer.
    void SwapIndexOfObject(const GameObject* object1, const GameObject* object2, int tag);
    // 1 when the slot holds an object, 0 when it is empty or off the grid.
    int CountObject(int x, int y, int tag) const;
    int CountObjectWithTag(int tag) const;
    // Moves obj within layer `tag` to (x, y); nothing unless obj is in that layer. The
    // destination is overwritten unchecked: callers move only into empty cells, and path
    // shifts rely on moving onto a cell that is about to be vacated.
    void MoveObject(GameObject* obj, int x, int y, int tag);

private:
    static constexpr int kSlots = kWorldCols * kWorldRows * kWorldType;

    void ResetQuickReference();
    // Logs "Quick reference outside range" when false.
    bool ValidRange(int x, int y, int tag) const;
    static constexpr int Slot(int x, int y, int tag) { return (x * kWorldRows + y) * kWorldType + tag; }
    // Slot of obj within one layer, -1 when absent.
    int SlotInLayer(const GameObject* obj, int tag) const;
    // Every write to the grid goes through here, so the index below stays true.
    void SetSlot(int slot, GameObject* obj);

    // Where an object sits: how many slots hold it and the first of them in scan order. An
    // open-addressed table with linear probing, sized well above the slot count so probes
    // stay short; emptied rows are closed up by shifting back (no tombstones).
    struct IndexRow {
        const GameObject* object = nullptr;
        int count = 0;
        int firstSlot = -1;
    };
    static constexpr int kIndexRows = 1024;
    static_assert(kIndexRows >= 2 * kSlots && (kIndexRows & (kIndexRows - 1)) == 0);
    static int Home(const GameObject* obj);
    const IndexRow* FindRow(const GameObject* obj) const;
    void IndexAdd(const GameObject* obj, int slot);
    void IndexRemove(const GameObject* obj, int slot);

    // Indexed [x][y][tag], flattened in scan order.
    std::array<GameObject*, kSlots> quickReference{};
    std::array<IndexRow, kIndexRows> index{};
};

} // namespace km
