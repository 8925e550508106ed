/*
 * Keeps a grid of columns, rows and tag layers in which each slot holds at most one object
 * pointer, and beside it a hash index from an object to its lowest slot and its number of slots.
 * Single changes go through SetSlot, which updates grid and index together; a full reset clears
 * both at once. Lookups by position read the grid, lookups by object read the index. The pointers
 * are not owned: removing an object here does not destroy it.
 */
#include "foundation/tq_world.h"

#include "engine/core/log.h"

#include <cstdint>
#include <string>

namespace km {

void TQWorld::AddObject(GameObject* obj, int x, int y, int tag) {
    if (!ValidRange(x, y, tag)) {
        return;
    }
    const int slot = Slot(x, y, tag);
    // The first occupant stays; the newcomer is dropped with a log line, so a caller replacing an
    // object must clear the slot first.
    if (quickReference[slot] != nullptr) {
        TQDebug::Log("Add object found duplicate tag " + std::to_string(tag) + " at (" + std::to_string(x) +
                     "," + std::to_string(y) + ")");
        return;
    }
    SetSlot(slot, obj);
}

void TQWorld::RemoveAllObjects() {
    ResetQuickReference();
}

void TQWorld::RemoveAllObjects(int x, int y) {
    for (int tag = 0; tag < kWorldType; ++tag) {
        RemoveAllObjects(x, y, tag);
    }
}

void TQWorld::RemoveAllObjects(int tag) {
    // Zero is used for x and y so that the tag alone is tested.
    if (!ValidRange(0, 0, tag)) {
        return;
    }
    for (int x = 0; x < kWorldCols; ++x) {
        for (int y = 0; y < kWorldRows; ++y) {
            SetSlot(Slot(x, y, tag), nullptr);
        }
    }
}

void TQWorld::RemoveAllObjects(int x, int y, int tag) {
    if (ValidRange(x, y, tag)) {
        SetSlot(Slot(x, y, tag), nullptr);
    }
}

void TQWorld::RemoveObject(const GameObject* obj) {
    if (const IndexRow* row = FindRow(obj)) {
        // Clears the lowest slot; an object placed in several slots keeps the others.
        SetSlot(row->firstSlot, nullptr);
    }
}

Vector2 TQWorld::IndexOfObject(const GameObject* obj) const {
    if (const IndexRow* row = FindRow(obj)) {
        // Slots of one cell lie together, and cells run down a column before the next column
        // starts. If kWorldRows were 9, cell 21 would be x 2, y 3.
        const int cell = row->firstSlot / kWorldType;
        return {static_cast<float>(cell / kWorldRows), static_cast<float>(cell % kWorldRows)};
    }
    return {-1.0f, -1.0f};
}

GameObject* TQWorld::FirstObject(int x, int y, int tag) const {
    return ValidRange(x, y, tag) ? quickReference[Slot(x, y, tag)] : nullptr;
}

void TQWorld::SwapIndexOfObject(const GameObject* object1, const GameObject* object2, int tag) {
    if (!ValidRange(0, 0, tag)) {
        return;
    }
    const int slot1 = SlotInLayer(object1, tag);
    const int slot2 = SlotInLayer(object2, tag);
    if (slot1 < 0 || slot2 < 0) {
        return;
    }
    GameObject* first = quickReference[slot1];
    GameObject* second = quickReference[slot2];
    // Both slots are emptied before either is refilled, so neither object is indexed in two slots
    // along the way. It also makes swapping an object with itself harmless: it is taken out and
    // put back.
    SetSlot(slot1, nullptr);
    SetSlot(slot2, nullptr);
    SetSlot(slot1, second);
    SetSlot(slot2, first);
}

int TQWorld::CountObject(int x, int y, int tag) const {
    return FirstObject(x, y, tag) != nullptr ? 1 : 0;
}

int TQWorld::CountObjectWithTag(int tag) const {
    if (!ValidRange(0, 0, tag)) {
        return 0;
    }
    int count = 0;
    for (int x = 0; x < kWorldCols; ++x) {
        for (int y = 0; y < kWorldRows; ++y) {
            count += quickReference[Slot(x, y, tag)] != nullptr ? 1 : 0;
        }
    }
    return count;
}

void TQWorld::MoveObject(GameObject* obj, int x, int y, int tag) {
    if (!ValidRange(x, y, tag)) {
        return;
    }
    const int from = SlotInLayer(obj, tag);
    if (from < 0) {
        return;
    }
    SetSlot(from, nullptr);
    // An object already at the target is displaced and leaves the index for that slot; moving to
    // the object's own slot puts it back.
    SetSlot(Slot(x, y, tag), obj);
}

void TQWorld::ResetQuickReference() {
    quickReference.fill(nullptr);
    index.fill(IndexRow{});
}

bool TQWorld::ValidRange(int x, int y, int tag) const {
    if (x >= 0 && x < kWorldCols && y >= 0 && y < kWorldRows && tag >= 0 && tag < kWorldType) {
        return true;
    }
    TQDebug::Log("Quick reference outside range");
    return false;
}

int TQWorld::SlotInLayer(const GameObject* obj, int tag) const {
    const IndexRow* row = FindRow(obj);
    if (row == nullptr) {
        return -1;
    }
    if (row->count == 1) {
        // With a single slot the index row is the whole answer, as the remainder by kWorldType is
        // the slot's tag.
        return row->firstSlot % kWorldType == tag ? row->firstSlot : -1;
    }
    // Only a caller that broke the one-slot rule gets here.
    for (int cell = row->firstSlot / kWorldType; cell < kWorldCols * kWorldRows; ++cell) {
        const int slot = cell * kWorldType + tag;
        if (quickReference[slot] == obj) {
            return slot;
        }
    }
    return -1;
}

void TQWorld::SetSlot(int slot, GameObject* obj) {
    GameObject*& held = quickReference[slot];
    if (held == obj) {
        return;
    }
    if (held != nullptr) {
        // The grid still shows the object at this slot during the call; IndexRemove copes because
        // it searches from the slot after it.
        IndexRemove(held, slot);
    }
    held = obj;
    if (obj != nullptr) {
        IndexAdd(obj, slot);
    }
}

int TQWorld::Home(const GameObject* obj) {
    // Objects are at least 8-byte aligned: drop the low bits, then mix the rest.
    const auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(obj)) >> 3;
    // The shift leaves the top 10 bits, 0 to 1023, and the mask brings them into the table. The
    // mask works as a wrap-around only while kIndexRows is a power of two.
    return static_cast<int>((bits * 0x9E3779B97F4A7C15ull) >> 54) & (kIndexRows - 1);
}

const TQWorld::IndexRow* TQWorld::FindRow(const GameObject* obj) const {
    if (obj == nullptr) {
        return nullptr;
    }
    // Probes row by row from the home position. An empty row ends the search for an absent object,
    // so the table must keep at least one row empty.
    for (int i = Home(obj);; i = (i + 1) & (kIndexRows - 1)) {
        const IndexRow& row = index[i];
        if (row.object == obj) {
            return &row;
        }
        if (row.object == nullptr) {
            return nullptr;
        }
    }
}

void TQWorld::IndexAdd(const GameObject* obj, int slot) {
    for (int i = Home(obj);; i = (i + 1) & (kIndexRows - 1)) {
        IndexRow& row = index[i];
        if (row.object == obj) {
            ++row.count;
            // Keeps firstSlot the lowest slot, which SlotInLayer and IndexRemove rely on when they
            // search upwards from it.
            row.firstSlot = slot < row.firstSlot ? slot : row.firstSlot;
            return;
        }
        if (row.object == nullptr) {
            row = {obj, 1, slot};
            return;
        }
    }
}

void TQWorld::IndexRemove(const GameObject* obj, int slot) {
    int i = Home(obj);
    // The object must have a row: this loop has no exit for one that is absent.
    while (index[i].object != obj) {
        i = (i + 1) & (kIndexRows - 1);
    }
    IndexRow& row = index[i];
    if (--row.count > 0) {
        if (row.firstSlot == slot) {
            int next = slot + 1;
            // The count is still above zero and the slot given up was the lowest, so a higher slot
            // holds the object and the scan ends inside the grid.
            while (quickReference[next] != obj) {
                ++next;
            }
            row.firstSlot = next;
        }
        return;
    }
    // Close the gap: pull back every later row of the run that may sit at or before it.
    int hole = i;
    for (int j = (i + 1) & (kIndexRows - 1); index[j].object != nullptr; j = (j + 1) & (kIndexRows - 1)) {
        const int home = Home(index[j].object);
        // The row at j may move into the hole when its home is not inside (hole, j].
        const bool homeInside = hole <= j ? (home > hole && home <= j) : (home > hole || home <= j);
        // Say A and B both have home 5 and sit in rows 5 and 6, and C has home 7 in row 7.
        // Removing A moves B to row 5 and the hole to 6, while C stays. Had B been left in row 6,
        // a search for it would stop at the empty row 5.
        if (!homeInside) {
            index[hole] = index[j];
            hole = j;
        }
    }
    index[hole] = IndexRow{};
}

} // namespace km
