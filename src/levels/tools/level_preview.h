// Draws one room's five layers as a PNG: every layout code is drawn with the game's own
// picture of its kind (BoardIcons), layers in order over the 9 x 12 board, with a legend of
// the codes the room uses.
#pragma once

#include "levels/level_entry.h"

#include <filesystem>
#include <string>

namespace km {

class LevelPreview {
public:
    // The game's picture for a layout code (BoardIcons name), "" for codes drawn by the preview
    // alone (floor, conveyor paths); `cakeQuarter` 1..4 for a cake cell.
    static std::string PictureName(int code, int cakeQuarter = 1);
    // Returns an empty string on success, else what went wrong (naming the file).
    static std::string WritePng(const LevelStrArray& levelStrArray, const std::string& title,
                                const std::filesystem::path& file);
};

} // namespace km
