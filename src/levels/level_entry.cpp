/*
 * Puts a layer string at its index, filling skipped layers with empty strings and ignoring
 * negative indexes.
 */
#include "levels/level_entry.h"

namespace km {

void LevelEntry::AddLevelStr(std::string levelStr, int layer) {
    if (layer < 0) {
        return;
    }
    if (static_cast<int>(levelStrArray.size()) <= layer) {
        levelStrArray.resize(layer + 1);
    }
    levelStrArray[layer] = std::move(levelStr);
}

} // namespace km
