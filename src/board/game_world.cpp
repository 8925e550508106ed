#include "board/game_world.h"

#include "board/affect_area.h"
#include "board/back_tile.h"
#include "board/game_params.h"
#include "engine/core/game_object.h"
#include "tiles/tile.h"

#include <algorithm>

namespace km {

namespace {

constexpr int kCrackable = GameConstants::kBlockCrackableSubType;

bool Matchable(int s) {
    return s != -1 && s != kCrackable;
}

void EraseMarked(std::vector<Chain>& list) {
    for (int i = static_cast<int>(list.size()) - 1; i >= 0; --i) {
        if (list[static_cast<std::size_t>(i)].toBeRemoved) {
            list.erase(list.begin() + i);
        }
    }
}

} // namespace

// ---- grid changes -----------------------------------------------------------------------

void GameWorld::RefreshCell(int x, int y) {
    if (x < 0 || x >= kWorldCols || y < 0 || y >= kWorldRows) {
        return;
    }
    tiles[x][y] = TileOf(FirstObject(x, y, kTileTag));
}

void GameWorld::RefreshAll() {
    for (int x = 0; x < kWorldCols; ++x) {
        for (int y = 0; y < kWorldRows; ++y) {
            RefreshCell(x, y);
        }
    }
}

void GameWorld::AddObject(GameObject* obj, int x, int y, int tag) {
    TQWorld::AddObject(obj, x, y, tag);
    if (tag == kTileTag) {
        RefreshCell(x, y);
    }
}

void GameWorld::RemoveAllObjects() {
    TQWorld::RemoveAllObjects();
    tiles = {};
}

void GameWorld::RemoveAllObjects(int x, int y) {
    TQWorld::RemoveAllObjects(x, y);
    RefreshCell(x, y);
}

void GameWorld::RemoveAllObjects(int tag) {
    TQWorld::RemoveAllObjects(tag);
    if (tag == kTileTag) {
        tiles = {};
    }
}

void GameWorld::RemoveAllObjects(int x, int y, int tag) {
    TQWorld::RemoveAllObjects(x, y, tag);
    if (tag == kTileTag) {
        RefreshCell(x, y);
    }
}

void GameWorld::RemoveObject(const GameObject* obj) {
    if (!obj) {
        return;
    }
    const Vector2 idx = IndexOfObject(obj);
    TQWorld::RemoveObject(obj);
    if (idx.x >= 0) {
        RefreshCell(static_cast<int>(idx.x), static_cast<int>(idx.y));
    }
}

void GameWorld::SwapIndexOfObject(const GameObject* object1, const GameObject* object2, int tag) {
    TQWorld::SwapIndexOfObject(object1, object2, tag);
    if (tag == kTileTag) {
        RefreshAll();
    }
}

void GameWorld::MoveObject(GameObject* obj, int x, int y, int tag) {
    TQWorld::MoveObject(obj, x, y, tag);
    if (tag == kTileTag) {
        RefreshAll();
    }
}

// ---- look-ups ---------------------------------------------------------------------------

Tile* GameWorld::GetTile(int x, int y, int tag) const {
    if (tag == kTileTag) {
        return TileAt(x, y);
    }
    return TileOf(FirstObject(x, y, tag));
}

AffectArea* GameWorld::GetAffectArea(int x, int y, int tag) const {
    GameObject* o = FirstObject(x, y, tag);
    return o ? o->GetComponent<AffectArea>() : nullptr;
}

BackTile* GameWorld::GetBackTile(int x, int y, int tag) const {
    GameObject* o = FirstObject(x, y, tag);
    return o ? o->GetComponent<BackTile>() : nullptr;
}

Vector2 GameWorld::IndexOfTile(const Tile* tile) const {
    if (tile) {
        for (int x = 0; x < kWorldCols; ++x) {
            for (int y = 0; y < kWorldRows; ++y) {
                if (tiles[x][y] == tile) {
                    return Vector2{static_cast<float>(x), static_cast<float>(y)};
                }
            }
        }
    }
    return Vector2{-1.0f, -1.0f};
}

void GameWorld::FillTileList(bool shuffled, bool bombsToo) {
    targetTileList.clear();
    const GameParams& params = GameParams::Instance();
    for (int x = 0; x < params.cols; ++x) {
        for (int y = 0; y < params.rows; ++y) {
            const Tile* t = TileAt(x, y);
            if (!t || t->moving || t->currentSubType == kCrackable) {
                continue;
            }
            const int type = static_cast<int>(t->currentType);
            const bool pass = bombsToo ? (type >= 1 && type <= 6) : t->currentType == TILE_TYPE::NORMAL;
            if (pass) {
                targetTileList.emplace_back(static_cast<float>(x), static_cast<float>(y),
                                            static_cast<float>(t->currentSubType));
            }
        }
    }
    if (shuffled) {
        Shuffle(targetTileList);
    }
}

std::vector<Vector3>& GameWorld::GetShuffledNormalTileList() {
    FillTileList(true, false);
    return targetTileList;
}

std::vector<Vector3>& GameWorld::GetNormalAndBombTileList() {
    FillTileList(false, true);
    return targetTileList;
}

std::vector<Vector3>& GameWorld::GetShuffledNormalAndBombTileList() {
    FillTileList(true, true);
    return targetTileList;
}

int GameWorld::CountTileTotal(int type, int subType) const {
    // Kinds whose count depends on their own state (a traffic light's light, the coins a jar
    // still holds) count as one each until those kinds carry that state.
    auto countFor = [&](const Tile* t, int subTypeOfTile) {
        if (type == static_cast<int>(TILE_TYPE::NORMAL)) {
            return subTypeOfTile == subType ? 1 : 0;
        }
        (void)t;
        return 1;
    };
    int total = 0;
    const GameParams& params = GameParams::Instance();
    for (int x = 0; x < params.cols; ++x) {
        for (int y = 0; y < params.rows; ++y) {
            const Tile* t = TileAt(x, y);
            if (!t) {
                continue;
            }
            if (static_cast<int>(t->currentType) == type) {
                total += countFor(t, t->currentSubType);
            }
            if (t->currentType != t->baseType && static_cast<int>(t->baseType) == type) {
                total += countFor(t, t->baseSubType);
            }
        }
    }
    return total;
}

// ---- match detection --------------------------------------------------------------------

bool GameWorld::Qualifies(int x, int y, int subType) const {
    const Tile* t = TileAt(x, y);
    return t && !t->moving && t->currentSubType == subType;
}

void GameWorld::Snapshot() {
    const GameParams& params = GameParams::Instance();
    snapCols = std::min(params.cols, static_cast<int>(kWorldCols));
    snapRows = std::min(params.rows, static_cast<int>(kWorldRows));
    for (int x = 0; x < snapCols; ++x) {
        for (int y = 0; y < snapRows; ++y) {
            const Tile* t = tiles[x][y];
            snap[x][y] = (t && !t->moving) ? t->currentSubType : kNoMatch;
        }
    }
}

bool GameWorld::HasAnyMatch() {
    Snapshot();
    for (int y = 0; y < snapRows; ++y) {
        for (int x = 0; x + 2 < snapCols; ++x) {
            const int s = snap[x][y];
            if (s != kNoMatch && Matchable(s) && snap[x + 1][y] == s && snap[x + 2][y] == s) {
                return true;
            }
        }
    }
    for (int x = 0; x < snapCols; ++x) {
        for (int y = 0; y + 2 < snapRows; ++y) {
            const int s = snap[x][y];
            if (s != kNoMatch && Matchable(s) && snap[x][y + 1] == s && snap[x][y + 2] == s) {
                return true;
            }
        }
    }
    for (int y = 0; y + 1 < snapRows; ++y) {
        for (int x = 0; x + 1 < snapCols; ++x) {
            const int s = snap[x][y];
            if (s != kNoMatch && Matchable(s) && snap[x + 1][y] == s && snap[x][y + 1] == s &&
                snap[x + 1][y + 1] == s) {
                return true;
            }
        }
    }
    return false;
}

void GameWorld::DetectHorizontalMatches() {
    detectHorizontalMatches_result.clear();
    for (int y = 0; y < snapRows; ++y) {
        int i = 0;
        while (i < snapCols - 2) {
            const int s = snap[i][y];
            if (s != kNoMatch && Matchable(s) && snap[i + 1][y] == s && snap[i + 2][y] == s) {
                Chain chain;
                chain.chainType = CHAIN_TYPE::Horizontal;
                int c = i;
                while (c < snapCols && snap[c][y] == s) {
                    chain.AddTile(tiles[c][y]);
                    ++c;
                }
                detectHorizontalMatches_result.push_back(std::move(chain));
                i = c;
            } else {
                ++i;
            }
        }
    }
}

void GameWorld::DetectVerticalMatches() {
    detectVerticalMatches_result.clear();
    for (int x = 0; x < snapCols; ++x) {
        int i = 0;
        while (i < snapRows - 2) {
            const int s = snap[x][i];
            if (s != kNoMatch && Matchable(s) && snap[x][i + 1] == s && snap[x][i + 2] == s) {
                Chain chain;
                chain.chainType = CHAIN_TYPE::Vertical;
                int r = i;
                while (r < snapRows && snap[x][r] == s) {
                    chain.AddTile(tiles[x][r]);
                    ++r;
                }
                detectVerticalMatches_result.push_back(std::move(chain));
                i = r;
            } else {
                ++i;
            }
        }
    }
}

bool GameWorld::ExistOnChainList(const std::vector<Chain>& list, const Tile* tile) {
    for (const Chain& c : list) {
        if (c.Contains(tile)) {
            return true;
        }
    }
    return false;
}

void GameWorld::DetectAdvancedMatches() {
    detectAdvancedMatches_result.clear();
    for (Chain& h : detectHorizontalMatches_result) {
        if (h.toBeRemoved) {
            continue;
        }
        for (Tile* tile : h.tiles) {
            for (Chain& v : detectVerticalMatches_result) {
                if (h.toBeRemoved || v.toBeRemoved || !v.Contains(tile)) {
                    continue;
                }
                Chain shape;
                shape.tileIntersect = tile;
                shape.AddTile(tile);
                for (Tile* t : h.tiles) {
                    if (t != tile) {
                        shape.AddTile(t);
                    }
                }
                for (Tile* t : v.tiles) {
                    if (t != tile) {
                        shape.AddTile(t);
                    }
                }
                const bool atEnds = h.tileFirst == v.tileFirst || h.tileFirst == v.tileLast ||
                                    h.tileLast == v.tileFirst || h.tileLast == v.tileLast;
                shape.chainType = atEnds ? CHAIN_TYPE::TypeL : CHAIN_TYPE::TypeT;
                shape.maxHVCount = static_cast<int>(std::max(h.tiles.size(), v.tiles.size()));
                h.toBeRemoved = true;
                v.toBeRemoved = true;
                detectAdvancedMatches_result.push_back(std::move(shape));
            }
        }
    }
    EraseMarked(detectHorizontalMatches_result);
    EraseMarked(detectVerticalMatches_result);
}

void GameWorld::ResetToBeRemovedFlag() {
    for (Chain& c : detectHorizontalMatches_result) {
        c.toBeRemoved = false;
    }
    for (Chain& c : detectVerticalMatches_result) {
        c.toBeRemoved = false;
    }
}

bool GameWorld::AllowToFormSquareChain(const std::array<Tile*, 4>& square) {
    bool allowed = true;
    auto markLines = [&](std::vector<Chain>& lines) {
        for (Chain& c : lines) {
            if (!allowed) {
                return;
            }
            bool touches = false;
            for (const Tile* t : square) {
                touches = touches || c.Contains(t);
            }
            if (!touches) {
                continue;
            }
            if (c.tiles.size() > 3) {
                allowed = false;
                return;
            }
            c.toBeRemoved = true;
        }
    };
    markLines(detectHorizontalMatches_result);
    markLines(detectVerticalMatches_result);
    if (allowed) {
        for (const Tile* t : square) {
            if (ExistOnChainList(detectAdvancedMatches_result, t)) {
                allowed = false;
                break;
            }
        }
    }
    if (!allowed) {
        ResetToBeRemovedFlag();
        return false;
    }
    EraseMarked(detectHorizontalMatches_result);
    EraseMarked(detectVerticalMatches_result);
    return true;
}

void GameWorld::DetectSquareMatches() {
    detectSquareMatches_result.clear();
    std::array<std::array<bool, kWorldRows>, kWorldCols> inSquare{};
    for (int y = 0; y < snapRows - 1; ++y) {
        for (int x = 0; x < snapCols - 1; ++x) {
            const Tile* t = tiles[x][y];
            if (!t || inSquare[x][y]) {
                continue;
            }
            const int s = t->currentSubType;
            if (!Matchable(s) || snap[x][y] != s || snap[x + 1][y] != s || snap[x][y + 1] != s ||
                snap[x + 1][y + 1] != s) {
                continue;
            }
            const std::array<Tile*, 4> square{tiles[x][y], tiles[x + 1][y], tiles[x][y + 1],
                                              tiles[x + 1][y + 1]};
            if (!AllowToFormSquareChain(square)) {
                continue;
            }
            Chain chain;
            chain.chainType = CHAIN_TYPE::Square;
            for (Tile* q : square) {
                chain.AddTile(q);
            }
            inSquare[x][y] = inSquare[x + 1][y] = inSquare[x][y + 1] = inSquare[x + 1][y + 1] = true;
            detectSquareMatches_result.push_back(std::move(chain));
        }
    }
}

std::vector<Chain>& GameWorld::DetectMatches() {
    Snapshot();
    DetectHorizontalMatches();
    DetectVerticalMatches();
    DetectAdvancedMatches();
    DetectSquareMatches();
    for (Chain& c : detectSquareMatches_result) {
        detectAdvancedMatches_result.push_back(c);
    }
    for (Chain& c : detectHorizontalMatches_result) {
        detectAdvancedMatches_result.push_back(c);
    }
    for (Chain& c : detectVerticalMatches_result) {
        detectAdvancedMatches_result.push_back(c);
    }
    return detectAdvancedMatches_result;
}

int GameWorld::HasChainAt(int x, int y, int subType) const {
    if (subType < 0) {
        return 0;
    }
    const GameParams& params = GameParams::Instance();
    int h = 1;
    for (int c = x - 1; c >= 0 && Qualifies(c, y, subType); --c) {
        ++h;
    }
    for (int c = x + 1; c < params.cols && Qualifies(c, y, subType); ++c) {
        ++h;
    }
    int v = 1;
    for (int r = y - 1; r >= 0 && Qualifies(x, r, subType); --r) {
        ++v;
    }
    for (int r = y + 1; r < params.rows && Qualifies(x, r, subType); ++r) {
        ++v;
    }
    return (h > 2 ? h : 0) + (v > 2 ? v : 0) - ((h > 2 && v > 2) ? 1 : 0);
}

int GameWorld::HasSquareAt(int x, int y, int subType) const {
    if (subType < 0) {
        return 0;
    }
    const GameParams& params = GameParams::Instance();
    for (const auto& square : params.squareDirections) {
        bool complete = true;
        for (const Vector2& d : square) {
            const int cx = x + static_cast<int>(d.x);
            const int cy = y + static_cast<int>(d.y);
            if (!params.IsValidRange(cx, cy) || !Qualifies(cx, cy, subType)) {
                complete = false;
                break;
            }
        }
        if (complete) {
            return 4;
        }
    }
    return 0;
}

} // namespace km
