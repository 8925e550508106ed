// Level files: one JSON map per stage in the map editor's tile-layer form, five layers of 117
// codes per room. Reading checks everything and names the file, layer and cell at fault, but
// keeps whatever can be read so that nothing is lost; writing gives the editor's layout.
#pragma once

#include "levels/level_entry.h"

#include <string>
#include <string_view>
#include <vector>

namespace km {

struct LevelFileContent {
    // False when the text is not JSON or has no "layers" array: nothing could be read.
    bool readable = false;
    int layerCount = 0;
    // One per room, in file order; the last may lack layers.
    std::vector<LevelEntry> levelEntries;
    // Every fault found, each naming the file, the layer index and the cell.
    std::vector<std::string> problems;

    bool Ok() const { return readable && problems.empty(); }
};

class LevelFile {
public:
    // Reads the layers' "data" arrays into layer strings ("n, n, ..."). A layer whose data is not
    // 117 integers of the code table is reported; its readable cells are kept, the rest read as
    // empty when decoded.
    static LevelFileContent Read(std::string_view text, std::string_view fileName);

    // The whole file for the given rooms, as the map editor writes it.
    static std::string Write(const std::vector<LevelStrArray>& rooms);

    // 117 codes joined with ", ".
    static std::string JoinLayer(const int* codes, int count);
};

} // namespace km
