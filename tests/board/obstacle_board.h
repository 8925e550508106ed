// A headless room whose tiles a test lays out from a picture: a 9-wide layout of plain cells
// set up from a seed, then every tile replaced by the kind the picture names. The room can be
// held still (no destroy pass, no refill) to look at one tile's rules, or left to play.
#pragma once

#include "board/back_tile.h"
#include "board/board_test_support.h"
#include "engine/core/time.h"
#include "tiles/tile.h"

#include <gtest/gtest.h>

namespace km::test {

// Picture characters: '.' gap, '_' empty layout cell, '1'..'6' gems, 'S' shield, 'm' mine,
// 't' traffic light, 'M' movable block, 'u' colour cube (red), 'D' colour destroyer (red),
// 'R' rune stone, 'K' cake quarter, 'i' ice bomb, 'y' ladybug (red, facing right),
// 'k' key, 'c' coin, 'h' row bomb (red), 'j' coin jar, 'Q' locked colour bomb.
struct Kind {
    TILE_TYPE type;
    int subType;
};

inline bool KindOf(char ch, Kind& out) {
    if (ch >= '1' && ch <= '6') {
        out = {TILE_TYPE::NORMAL, ch - '0'};
        return true;
    }
    switch (ch) {
    case 'S':
        out = {TILE_TYPE::SHIELD, -1};
        return true;
    case 'm':
        out = {TILE_TYPE::MINE, -1};
        return true;
    case 't':
        out = {TILE_TYPE::TRAFFICLIGHT, -1};
        return true;
    case 'M':
        out = {TILE_TYPE::BLOCKMOVABLE, -1};
        return true;
    case 'u':
        out = {TILE_TYPE::COLORCUBE, 2};
        return true;
    case 'D':
        out = {TILE_TYPE::COLORDESTROYER, 2};
        return true;
    case 'R':
        out = {TILE_TYPE::SUPERRUNE, -1};
        return true;
    case 'K':
        out = {TILE_TYPE::BLOCKCAKE, -1};
        return true;
    case 'i':
        out = {TILE_TYPE::ICEBOMB, -1};
        return true;
    case 'y':
        out = {TILE_TYPE::LADYBUG, 2};
        return true;
    case 'k':
        out = {TILE_TYPE::KEY, -1};
        return true;
    case 'c':
        out = {TILE_TYPE::COIN, GameConstants::kCoinSubType};
        return true;
    case 'h':
        out = {TILE_TYPE::BOMBHORIZONTAL, 2};
        return true;
    case 'j':
        out = {TILE_TYPE::GENCOINJAR, -1};
        return true;
    case 'Q':
        out = {TILE_TYPE::BOMBCOLORLOCKED, -1};
        return true;
    default:
        return false;
    }
}

// The layout of a picture: every character but '.' is a layout cell; the kinds that stand
// only where the layout puts them are laid out as such, everything else as a plain cell.
inline LevelStrArray LayoutOf(const std::vector<std::string>& picture) {
    static const std::map<char, int> codes = {
        {'n', 11}, {'S', 57}, {'t', 36}, {'u', 56}, {'D', 47}, {'K', 29}, {'j', 28},
    };
    std::vector<std::string> rows;
    for (const std::string& line : picture) {
        std::string row;
        for (char ch : line) {
            row += ch == '.' ? '.' : (codes.count(ch) ? ch : 'n');
        }
        rows.push_back(row);
    }
    return LevelStrArray{LayerString(rows, codes)};
}

class ObstacleBoard {
public:
    ObstacleBoard(const std::vector<std::string>& picture, std::uint64_t seed = 3,
                  const std::string& saved = "")
        : room(LayoutOf(picture), seed), rows(static_cast<int>(picture.size())) {
        room.layer->player.levelBoardString = saved;
        if (!saved.empty()) {
            // A restored room: left as the restore built it, before its first pass.
            restoredTo = room.RunUntil({GameLayer::fsmReadyToStartGame, GameLayer::fsmFillTiles});
            layer = room.layer;
            return;
        }
        EXPECT_EQ(room.RunToPlay(), GameLayer::fsmWaitForTouch);
        layer = room.layer;
        Lay(picture);
    }

    // Replaces every tile by the picture's (rows top to bottom, the last row is row 0).
    void Lay(const std::vector<std::string>& picture) {
        for (int r = 0; r < rows; ++r) {
            const int y = rows - 1 - r;
            const std::string& line = picture[static_cast<std::size_t>(r)];
            for (int x = 0; x < static_cast<int>(line.size()); ++x) {
                if (line[static_cast<std::size_t>(x)] == '.') {
                    continue;
                }
                Put(x, y, line[static_cast<std::size_t>(x)]);
            }
        }
        layer->DetectPossibleSwap();
    }

    Tile* Put(int x, int y, char ch) {
        if (Tile* old = layer->gameWorld->TileAt(x, y)) {
            layer->RemoveTile(old);
        }
        Kind kind{};
        if (!KindOf(ch, kind)) {
            return nullptr;
        }
        Tile* t = TileOf(layer->AddTile(x, y, kind.type, kind.subType));
        EXPECT_NE(t, nullptr) << ch;
        return t;
    }

    template <class T = Tile> T* At(int x, int y) const {
        return dynamic_cast<T*>(layer->gameWorld->TileAt(x, y));
    }

    // Holds the room out of play: tiles follow their own rules, no pass or refill follows.
    void Hold() { layer->fsm.ChangeState(GameLayer::fsmGameEnd); }

    void Run(float seconds) {
        const int frames = static_cast<int>(seconds / HeadlessRoom::kStep + 0.5f);
        for (int i = 0; i < frames; ++i) {
            Application::RunFrame(HeadlessRoom::kStep);
        }
    }

    // A match that includes (x, y), as the destroy pass starts it.
    void Match(int x, int y) {
        layer->gameWorld->TileAt(x, y)->DestoryTileWithEffect(TILE_DELETE_EFFECT::MATCH, 0.0f);
    }
    void Blast(int x, int y) {
        layer->gameWorld->TileAt(x, y)->DestoryTileWithEffect(TILE_DELETE_EFFECT::BYBOMB, 0.0f);
    }

    int Count(TILE_TYPE type) const {
        int n = 0;
        for (int x = 0; x < GameConstants::kMaxCols; ++x) {
            for (int y = 0; y < GameConstants::kMaxRows; ++y) {
                const Tile* t = layer->gameWorld->TileAt(x, y);
                n += t && t->baseType == type ? 1 : 0;
            }
        }
        return n;
    }

    HeadlessRoom room;
    GameLayer* layer = nullptr;
    std::string restoredTo;
    int rows = 0;
};

} // namespace km::test
