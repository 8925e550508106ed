// The layer strings of one room: up to five layers of 117 codes, each "n, n, ..." (header row
// first, then rows 11 down to 0). A room with fewer strings lacks its last layers.
#pragma once

#include <string>
#include <vector>

namespace km {

using LevelStrArray = std::vector<std::string>;

struct LevelEntry {
    explicit LevelEntry(std::string layer0) { levelStrArray.push_back(std::move(layer0)); }
    // Stores the string of layer `layer` (1..4); layers are added in order.
    void AddLevelStr(std::string levelStr, int layer);

    LevelStrArray levelStrArray;
};

} // namespace km
