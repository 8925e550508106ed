// Draws one room's five layers as a PNG: every layout code has its own procedural glyph (shape
// as well as colour, so it reads without colour vision), layers drawn in order over the 9 x 12
// board, with a legend of the codes the room uses.
#pragma once

#include "levels/level_entry.h"

#include <filesystem>
#include <string>

namespace km {

class LevelPreview {
public:
    // Returns an empty string on success, else what went wrong (naming the file).
    static std::string WritePng(const LevelStrArray& levelStrArray, const std::string& title,
                                const std::filesystem::path& file);
};

} // namespace km
