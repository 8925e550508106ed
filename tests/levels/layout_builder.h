// Builds room layer strings for tests from cell codes, so cases read as boards.
#pragma once

#include "levels/game_layout.h"
#include "levels/level_entry.h"
#include "levels/level_file.h"
#include "rules/game_constants.h"

#include <array>
#include <string>

namespace km::test {

class LayoutBuilder {
public:
    // Sets a board cell (column x, row y from the bottom) of a layer.
    LayoutBuilder& Set(int layer, int x, int y, TILED_LAYOUT code) {
        return SetCode(layer, x, y, static_cast<int>(code));
    }
    LayoutBuilder& SetCode(int layer, int x, int y, int code) {
        cells[layer][(GameConstants::kMaxRows - y) * GameConstants::kMaxCols + x] = code;
        return *this;
    }
    LayoutBuilder& Header(int layer, int column, int code) {
        cells[layer][column] = code;
        return *this;
    }
    // Every cell of the rectangle [x0, x1] x [y0, y1].
    LayoutBuilder& Fill(int layer, int x0, int y0, int x1, int y1, TILED_LAYOUT code) {
        for (int x = x0; x <= x1; ++x) {
            for (int y = y0; y <= y1; ++y) {
                Set(layer, x, y, code);
            }
        }
        return *this;
    }
    LevelStrArray Strings() const {
        LevelStrArray out;
        for (const auto& layer : cells) {
            out.push_back(LevelFile::JoinLayer(layer.data(), GameLayout::kLayerCells));
        }
        return out;
    }
    GameLayout Decode() const { return GameLayout(Strings()); }

    std::array<std::array<int, GameLayout::kLayerCells>, GameConstants::kMaxLevelLayer> cells{};
};

} // namespace km::test
