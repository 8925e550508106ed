#include "foundation/tq_world.h"

#include "engine/core/log.h"

#include <string>

namespace km {

void TQWorld::AddObject(GameObject* obj, int x, int y, int tag) {
    if (!ValidRange(x, y, tag)) {
        return;
    }
    GameObject*& slot = quickReference[Slot(x, y, tag)];
    if (slot != nullptr) {
        TQDebug::Log("Add object found duplicate tag " + std::to_string(tag) + " at (" + std::to_string(x) +
                     "," + std::to_string(y) + ")");
        return;
    }
    slot = obj;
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
    if (!ValidRange(0, 0, tag)) {
        return;
    }
    for (int x = 0; x < kWorldCols; ++x) {
        for (int y = 0; y < kWorldRows; ++y) {
            quickReference[Slot(x, y, tag)] = nullptr;
        }
    }
}

void TQWorld::RemoveAllObjects(int x, int y, int tag) {
    if (ValidRange(x, y, tag)) {
        quickReference[Slot(x, y, tag)] = nullptr;
    }
}

void TQWorld::RemoveObject(const GameObject* obj) {
    if (obj == nullptr) {
        return;
    }
    for (GameObject*& slot : quickReference) {
        if (slot == obj) {
            slot = nullptr;
            return;
        }
    }
}

Vector2 TQWorld::IndexOfObject(const GameObject* obj) const {
    if (obj != nullptr) {
        for (int slot = 0; slot < kSlots; ++slot) {
            if (quickReference[slot] == obj) {
                const int cell = slot / kWorldType;
                return {static_cast<float>(cell / kWorldRows), static_cast<float>(cell % kWorldRows)};
            }
        }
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
    std::swap(quickReference[slot1], quickReference[slot2]);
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
    quickReference[from] = nullptr;
    quickReference[Slot(x, y, tag)] = obj;
}

void TQWorld::ResetQuickReference() {
    quickReference.fill(nullptr);
}

bool TQWorld::ValidRange(int x, int y, int tag) const {
    if (x >= 0 && x < kWorldCols && y >= 0 && y < kWorldRows && tag >= 0 && tag < kWorldType) {
        return true;
    }
    TQDebug::Log("Quick reference outside range");
    return false;
}

int TQWorld::SlotInLayer(const GameObject* obj, int tag) const {
    if (obj == nullptr) {
        return -1;
    }
    for (int cell = 0; cell < kWorldCols * kWorldRows; ++cell) {
        const int slot = cell * kWorldType + tag;
        if (quickReference[slot] == obj) {
            return slot;
        }
    }
    return -1;
}

} // namespace km
