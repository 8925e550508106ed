/*
 * Keeps a grid of path codes and turns it into ordered chains of cells. Codes come in through
 * AddRawData, may be moved by Shift, and are then read by BuildPaths, which starts a chain at each
 * arrow and lets FollowPath extend it recursively. Building does not change the grid, so it can be
 * repeated.
 */
#include "rules/game_path_builder.h"

#include <algorithm>

namespace km {

namespace {

constexpr int kPath = static_cast<int>(TILED_LAYOUT::PATH);
constexpr int kPathUp = static_cast<int>(TILED_LAYOUT::PATH_UP);
constexpr int kPathDown = static_cast<int>(TILED_LAYOUT::PATH_DOWN);
constexpr int kPathRight = static_cast<int>(TILED_LAYOUT::PATH_RIGHT);
constexpr int kPathLeft = static_cast<int>(TILED_LAYOUT::PATH_LEFT);

bool OnBoard(int x, int y) {
    return x >= 0 && x < GameConstants::kMaxCols && y >= 0 && y < GameConstants::kMaxRows;
}

} // namespace

void GamePathBuilder::AddRawData(int x, int y, int layoutType) {
    // The range test relies on the five path codes being consecutive, with PATH lowest and
    // PATH_LEFT highest.
    if (OnBoard(x, y) && layoutType >= kPath && layoutType <= kPathLeft) {
        rawdata[x][y] = layoutType;
    }
}

int GamePathBuilder::RawData(int x, int y) const {
    return OnBoard(x, y) ? rawdata[x][y] : 0;
}

bool GamePathBuilder::HasPaths() const {
    for (const auto& column : rawdata) {
        if (std::any_of(column.begin(), column.end(), [](int code) { return code != 0; })) {
            return true;
        }
    }
    return false;
}

void GamePathBuilder::Clear() {
    rawdata = {};
}

void GamePathBuilder::Shift(int left, int bottom) {
    if (left == 0 && bottom == 0) {
        return;
    }
    // A second grid keeps moved codes from overwriting cells not yet read. Cells that land off the
    // board are dropped.
    auto shifted = decltype(rawdata){};
    for (int x = 0; x < GameConstants::kMaxCols; ++x) {
        for (int y = 0; y < GameConstants::kMaxRows; ++y) {
            if (rawdata[x][y] != 0 && OnBoard(x - left, y - bottom)) {
                shifted[x - left][y - bottom] = rawdata[x][y];
            }
        }
    }
    rawdata = shifted;
}

std::vector<GamePath> GamePathBuilder::BuildPaths() const {
    std::vector<GamePath> pathList;
    for (int y = 0; y < GameConstants::kMaxRows; ++y) {
        for (int x = 0; x < GameConstants::kMaxCols; ++x) {
            const int code = rawdata[x][y];
            // Plain PATH cells have no direction, so they never start a chain.
            if (code < kPathUp || code > kPathLeft) {
                continue;
            }
            GamePath path;
            path.paths.emplace_back(static_cast<float>(x), static_cast<float>(y));
            int nx = x;
            int ny = y;
            if (code == kPathUp) {
                ++ny;
            } else if (code == kPathDown) {
                --ny;
            } else if (code == kPathRight) {
                ++nx;
            } else {
                --nx;
            }
            // An arrow at (2,3) pointing right, with PATH at (3,3) and (4,3), gives (2,3), (3,3),
            // (4,3). With no PATH cell ahead, the chain keeps just its start.
            FollowPath(path, nx, ny);
            pathList.push_back(std::move(path));
        }
    }
    return pathList;
}

void GamePathBuilder::FollowPath(GamePath& path, int x, int y) const {
    // Another arrow also ends the walk, since only plain PATH cells are entered.
    if (!OnBoard(x, y) || rawdata[x][y] != kPath) {
        return;
    }
    const Vector2 cell(static_cast<float>(x), static_cast<float>(y));
    // Stops the recursion on loops and on the step back to the previous cell.
    if (std::find(path.paths.begin(), path.paths.end(), cell) != path.paths.end()) {
        return;
    }
    path.paths.push_back(cell);
    // The order right, left, up, down decides which branch comes first at a fork. The other branch
    // is appended after it, so neighbours in the list need not touch on the board.
    FollowPath(path, x + 1, y);
    FollowPath(path, x - 1, y);
    FollowPath(path, x, y + 1);
    FollowPath(path, x, y - 1);
}

TILED_LAYOUT GamePathBuilder::GetPathDirection(Vector2 from, Vector2 to) {
    if (static_cast<int>(to.x) != static_cast<int>(from.x)) {
        return to.x > from.x ? TILED_LAYOUT::PATH_RIGHT : TILED_LAYOUT::PATH_LEFT;
    }
    return to.y > from.y ? TILED_LAYOUT::PATH_UP : TILED_LAYOUT::PATH_DOWN;
}

} // namespace km
