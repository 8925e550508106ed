// Small boards and rooms for the board tests: tiles placed straight into a world from a
// picture, layout strings drawn as pictures, and a headless room run from a seed.
#pragma once

#include "board/game_layer.h"
#include "board/game_params.h"
#include "board/game_world.h"
#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "levels/level_entry.h"
#include "tiles/tile_normal.h"
#include "tiles/tile_pool.h"
#include "tiles/tile_prefabs.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace km::test {

// Tiles from a picture, rows top to bottom, the last row is row 0. '.' no tile, '1'..'6'
// colours, 'c' coin (10), 'x' crackable (99), 'n' no colour (-1), 'A'..'F' colours 1..6 of
// tiles that are still moving.
struct WorldBoard {
    GameWorld world;
    std::vector<Tile*> placed;

    explicit WorldBoard(const std::vector<std::string>& rowsTopDown) {
        GameParams::Instance().ResetGameParamsForNewLevel();
        const int rows = static_cast<int>(rowsTopDown.size());
        for (int r = 0; r < rows; ++r) {
            const int y = rows - 1 - r;
            const std::string& line = rowsTopDown[static_cast<std::size_t>(r)];
            for (int x = 0; x < static_cast<int>(line.size()); ++x) {
                const char ch = line[static_cast<std::size_t>(x)];
                if (ch == '.') {
                    continue;
                }
                int sub = 0;
                bool moving = false;
                if (ch >= '1' && ch <= '6') {
                    sub = ch - '0';
                } else if (ch >= 'A' && ch <= 'F') {
                    sub = ch - 'A' + 1;
                    moving = true;
                } else if (ch == 'c') {
                    sub = GameConstants::kCoinSubType;
                } else if (ch == 'x') {
                    sub = GameConstants::kBlockCrackableSubType;
                } else if (ch == 'n') {
                    sub = -1;
                }
                GameObject* o = GameObject::Create("tile");
                auto* t = o->AddComponent<TileNormal>();
                t->baseType = t->currentType = ch == 'c' ? TILE_TYPE::COIN : TILE_TYPE::NORMAL;
                t->baseSubType = t->currentSubType = sub;
                t->moving = moving;
                world.AddObject(o, x, y, GameWorld::kTileTag);
                placed.push_back(t);
            }
        }
    }
    ~WorldBoard() { Application::ResetForTests(); }
    Tile* At(int x, int y) const { return world.TileAt(x, y); }
};

// One layer string from a picture of up to 12 rows (top to bottom; the last row is row 0),
// each character a code from `codes` ('.' = 0). The header row is all 0 unless given.
inline std::string LayerString(const std::vector<std::string>& rowsTopDown, const std::map<char, int>& codes,
                               const std::vector<int>& header = {}) {
    std::vector<int> cells(117, 0);
    for (std::size_t c = 0; c < header.size() && c < 9; ++c) {
        cells[c] = header[c];
    }
    const int rows = static_cast<int>(rowsTopDown.size());
    for (int r = 0; r < rows; ++r) {
        const int y = rows - 1 - r;
        const std::string& line = rowsTopDown[static_cast<std::size_t>(r)];
        for (int x = 0; x < static_cast<int>(line.size()) && x < 9; ++x) {
            const auto it = codes.find(line[static_cast<std::size_t>(x)]);
            cells[static_cast<std::size_t>((12 - y) * 9 + x)] = it == codes.end() ? 0 : it->second;
        }
    }
    std::string out;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        out += (i ? ", " : "") + std::to_string(cells[i]);
    }
    return out;
}

// Codes of the pictures: back tiles, tiles, add-ons.
inline const std::map<char, int>& LayoutCodes() {
    static const std::map<char, int> codes = {
        {'n', 11}, {'B', 12}, {'b', 13}, {'G', 14}, {'g', 15}, {'1', 21}, {'2', 22}, {'3', 23},
        {'4', 24}, {'5', 25}, {'6', 26}, {'c', 27}, {'j', 28}, {'k', 29}, {'y', 30}, {'X', 31},
        {'L', 34}, {'K', 35}, {'F', 39}, {'o', 42}, {'h', 43}, {'v', 44}, {'r', 45}, {'C', 46},
        {'D', 47}, {'W', 49}, {'S', 57}, {'m', 58}, {'i', 38}, {'9', 69}, {'R', 60},
    };
    return codes;
}

// A room run headless from a seed with the authoring hand-over of layout strings.
class HeadlessRoom {
public:
    static constexpr float kStep = 0.05f;

    explicit HeadlessRoom(const LevelStrArray& strings, std::uint64_t seed) {
        Application::ResetForTests();
        Random::InitState(seed);
        TilePrefabs::RegisterAll();
        GameParams& params = GameParams::Instance();
        params.test_design_layout = true;
        params.test_design_layout_levelStrArray = strings;
        GameObject::Create("TilePool")->AddComponent<TilePool>();
        layer = GameObject::Create("GameLayer")->AddComponent<GameLayer>();
    }
    ~HeadlessRoom() {
        GameParams::Instance().test_design_layout = false;
        GameParams::Instance().test_design_layout_levelStrArray.clear();
        Application::ResetForTests();
    }
    // Frames until one of the states is current (or the limit); returns the state reached.
    std::string RunUntil(const std::vector<std::string>& states, int maxFrames = 400) {
        for (int i = 0; i < maxFrames; ++i) {
            Application::RunFrame(kStep);
            const std::string now = layer->fsm.GetCurrentStateName();
            for (const std::string& s : states) {
                if (now == s) {
                    return now;
                }
            }
        }
        return layer->fsm.GetCurrentStateName();
    }
    std::string RunToPlay() { return RunUntil({GameLayer::fsmWaitForTouch, GameLayer::fsmGameContinue}); }

    GameLayer* layer = nullptr;
};

} // namespace km::test
