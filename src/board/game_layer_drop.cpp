// The refill: every fall, teleport drop, diagonal slide and spawn planned at once into the
// grid and into the tiles' walking paths, staggered by the delay table; the key and owed
// coins replace freshly spawned tiles; landings start the next destroy pass.
#include "board/game_layer.h"
#include "board/game_params.h"
#include "board/refill.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "tiles/tile.h"
#include "tiles/tile_pool.h"

#include <algorithm>
#include <bit>

namespace km {

namespace {

// Lists the kinds that make IsLayoutBlocked report a cell as closed although the layout has it.
bool BlocksLayout(TILE_TYPE t) {
    switch (t) {
    case TILE_TYPE::BOMBCOLORLOCKED:
    case TILE_TYPE::LOCK:
    case TILE_TYPE::BLOCK:
    case TILE_TYPE::BLOCKWEB:
    case TILE_TYPE::GENCOINJAR:
    case TILE_TYPE::MINE:
    case TILE_TYPE::SHIELD:
    case TILE_TYPE::TRAFFICLIGHT:
    case TILE_TYPE::BLOCKCAKE:
    case TILE_TYPE::COLORDESTROYER:
        return true;
    default:
        return false;
    }
}

// The tile may take part in the refill's falls: it walks already, or rests and can move.
bool Falls(const Tile* t) {
    // A tile planned earlier in the same refill has moving set, but its walking path keeps it
    // eligible for further steps. One that is moving without a path stays out.
    return t->GetWalkingPathCount() > 0 || (!t->moving && t->movable);
}

// Movable blocks, rune stones and keys fall as far as they can in one move.
bool FallsToTheEnd(TILE_TYPE t) {
    return t == TILE_TYPE::BLOCKMOVABLE || t == TILE_TYPE::SUPERRUNE || t == TILE_TYPE::KEY;
}

// The columns of a row's bits, lowest first.
int LowestColumn(std::uint32_t bits) {
    // 0b10100 gives column 2. Zero would give 32, so the loops call this only while bits remain.
    return std::countr_zero(bits);
}

} // namespace

void Refill::Execute() {
    if (room_.fsm.RunAtInterval(GameLayer::kDropPollSeconds) && room_.IsBoardStable()) {
        room_.fsm.ChangeState(GameLayer::fsmCPUMovement);
    }
}

// Null stands for both an empty cell and a tile that may not fall now, so callers need a single
// test.
Tile* Refill::GetDropTile(int x, int y) const {
    Tile* t = room_.gameWorld ? room_.gameWorld->TileAt(x, y) : nullptr;
    return t && Falls(t) ? t : nullptr;
}

// Brings one cell's bits in the row masks back in line with the world. The planning phases read
// the masks rather than the tiles, so a cell changed during planning has to be refreshed before
// the next mask test. Cells outside the clamped board are ignored.
void Refill::RefreshCell(int x, int y) {
    if (x < 0 || x >= cols_ || y < 0 || y >= rows_) {
        return;
    }
    const Tile* t = room_.gameWorld->TileAt(x, y);
    const std::uint32_t bit = 1u << x;
    auto& open = open_[static_cast<std::size_t>(y)];
    auto& falling = falling_[static_cast<std::size_t>(y)];
    auto& heavy = heavy_[static_cast<std::size_t>(y)];
    // Open means empty and part of the layout; a hole in the layout never counts as a place to
    // land.
    open = (!t && (layout_[static_cast<std::size_t>(y)] & bit) != 0) ? (open | bit) : (open & ~bit);
    falling = (t && Falls(t)) ? (falling | bit) : (falling & ~bit);
    heavy = (t && FallsToTheEnd(t->currentType)) ? (heavy | bit) : (heavy & ~bit);
}

// Rebuilds the masks and the idle count from the world. Later changes during planning are applied
// cell by cell, so this runs once per refill, before the first phase.
void Refill::ScanBoard() {
    const GameParams& params = GameParams::Instance();
    // The masks hold one entry per row and one bit per column, so the room's size is clamped to
    // what they can take.
    cols_ = std::min(params.cols, GameConstants::kMaxCols);
    rows_ = std::min(params.rows, GameConstants::kMaxRows);
    layout_.fill(0);
    open_.fill(0);
    falling_.fill(0);
    heavy_.fill(0);
    idleTiles_ = 0;
    for (int y = 0; y < rows_; ++y) {
        for (int x = 0; x < cols_; ++x) {
            if (room_.CheckLayoutHasSth(x, y)) {
                layout_[static_cast<std::size_t>(y)] |= 1u << x;
            }
            // Has to follow the layout bit above, which RefreshCell reads to decide whether an
            // empty cell is open.
            RefreshCell(x, y);
            idleTiles_ += GameWorld::CountsAsNormalOrBomb(room_.gameWorld->TileAt(x, y)) ? 1 : 0;
        }
    }
}

bool Refill::IsLayoutBlocked(int x, int y) const {
    if (!room_.CheckLayoutHasSth(x, y)) {
        return true;
    }
    const Tile* t = room_.gameWorld ? room_.gameWorld->TileAt(x, y) : nullptr;
    return t && BlocksLayout(t->currentType);
}

// Gives the index of the first teleport that starts at this cell, or -1 if there is none.
int Refill::HasTeleport(int x, int y) const {
    for (std::size_t i = 0; i < room_.teleportList.size(); ++i) {
        if (room_.teleportList[i].fromX == x && room_.teleportList[i].fromY == y) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

float GameLayer::AdjustedDropChance(float value, int lastStep) const {
    // The chance grows linearly over 25 moved steps since the last appearance and then stays at
    // its full value: 10 gives 2 after 5 steps and 10 from step 25 on.
    return std::min(value, value / 25.0f * static_cast<float>(player.levelMovedStep - lastStep));
}

// Moves the tile in the grid at once and appends the matching steps to its path, which it walks
// only after planning ends. The delay matrix holds, per cell, the time at which the last tile
// planned out of it has left; the wait is derived from the target's entry, and the source's entry
// is raised in turn.
void Refill::PlanMove(Tile* tile, int sx, int sy, int ex, int ey, float delayBias, int throughRow) {
    float d =
        std::max(0.0f, delayMatrix[static_cast<std::size_t>(ex)][static_cast<std::size_t>(ey)] - delayBias);
    // Read before the new steps are appended, so that it describes the path as planned up to here.
    const float occupy = tile->GetCurrentPositionOccupyTime();
    float stepDelay = 0.0f;
    float leaves = 0.0f;
    if (tile->GetWalkingPathCount() > 0) {
        const float required = tile->GetCurrentPositionRequiredTime();
        // The target's time counts from the start of the refill, while a step's delay counts from
        // the end of the path so far, hence the subtraction. With d 0.5, required 0.2, occupy 0.1
        // and a slack below 0.3, the step waits 0.3 and the cell is left at 0.6. A target that
        // frees up earlier, or within the slack, costs no wait.
        if (d < required + GameLayer::kDropDelaySlack) {
            stepDelay = 0.0f;
            leaves = occupy + required;
        } else {
            stepDelay = d - required;
            leaves = occupy + d;
        }
    } else {
        stepDelay = d;
        leaves = d + occupy;
    }
    float& left = delayMatrix[static_cast<std::size_t>(sx)][static_cast<std::size_t>(sy)];
    // Several tiles may pass through one cell in a refill; the latest departure counts, or a
    // follower could enter too early.
    left = std::max(left, leaves);
    // Uses the same test as ScanBoard, made before moving is set. SpawnNewTile reads the running
    // count.
    idleTiles_ -= GameWorld::CountsAsNormalOrBomb(tile) ? 1 : 0;
    tile->moving = true;
    room_.gameWorld->MoveTile(sx, sy, ex, ey);
    // A slide or a teleport into another column is a single step. In the same column, throughRow 5
    // and ey 3 give steps to rows 5, 4 and 3.
    if (throughRow < 0 || sx != ex) {
        tile->AddMovingPath(Vector2{static_cast<float>(ex), static_cast<float>(ey)}, stepDelay);
    } else {
        // Through a gap: one step per row, the first one carries the delay.
        for (int row = throughRow; row >= ey; --row) {
            tile->AddMovingPath(Vector2{static_cast<float>(ex), static_cast<float>(row)},
                                row == throughRow ? stepDelay : 0.0f);
        }
    }
    // Has to come after the steps are added: with moving set, Falls accepts the tile only for its
    // path, and an earlier refresh would take it out of the falling mask.
    RefreshCell(sx, sy);
    RefreshCell(ex, ey);
}

void Refill::PerformDropTiles() {
    if (!room_.WorldReady("PerformDropTiles")) {
        return;
    }
    // At the start of a refill each cell counts as free at time zero.
    for (auto& column : delayMatrix) {
        column.fill(0.0f);
    }
    ScanBoard();
    bool again = true;
    // Straight falls and spawns are exhausted first, then heavy tiles and teleports get their
    // turn. A diagonal slide is tried only when no teleport moved anything, and each success
    // starts the round again, so a column fills from above before its neighbours feed it.
    while (again) {
        PerformDropTilesPhase1();
        PerformDropTilesPhase1_BlockMovableAndKey();
        again = PerformDropTilesPhase3();
        if (!again) {
            again = PerformDropTilesPhase2();
        }
    }
    // The key is due once no back tile is left. If no spawned tile suits, levelKeyDropped stays
    // false and the next refill tries again.
    if (!room_.player.levelKeyDropped &&
        room_.gameWorld->CountObjectWithTag(static_cast<int>(WORLD_OBJECT::BACKTILE)) == 0 &&
        !room_.KeyTaken()) {
        const Vector2 cell = FoundJustSpawnedTile();
        if (cell.x >= 0.0f && room_.gameWorld->TileAt(Ix(cell.x), Ix(cell.y))) {
            ReplaceSpawnedTile(cell, TILE_TYPE::KEY, -1);
            room_.player.levelKeyDropped = true;
            room_.DisplayMessage(MSG_TYPE::ENCOURAGE, RoomDisplay::kTxtKeyFound);
        }
    }
    // Copied because the loop lowers the counter itself. A coin that finds no suitable tile stays
    // owed for a later refill.
    const int owed = room_.player.levelCoinToSpawn;
    for (int i = 0; i < owed; ++i) {
        const Vector2 cell = FoundJustSpawnedTile();
        if (cell.x >= 0.0f && room_.gameWorld->TileAt(Ix(cell.x), Ix(cell.y))) {
            ReplaceSpawnedTile(cell, TILE_TYPE::COIN, GameConstants::kCoinSubType);
            room_.player.levelCoinToSpawn -= 1;
        }
    }
    const GameParams& params = GameParams::Instance();
    for (int y = 0; y < params.rows; ++y) {
        for (int x = 0; x < params.cols; ++x) {
            if (Tile* t = room_.gameWorld->TileAt(x, y)) {
                // Cleared only now, since the key and the coins choose their cells by this mark.
                // Walking also starts last, when no path will be extended any more.
                t->justSpawned = false;
                t->StartWalking();
            }
        }
    }
}

// Repeats until a whole pass brings neither a fall nor a spawn. Rows go upwards, so a cell vacated
// in one row can be filled from the next in the same pass: with rows 0 and 1 empty, tiles in rows
// 2 and 3 move to 1 and 2, then to 0 and 1.
bool Refill::PerformDropTilesPhase1() {
    bool changed = true;
    while (changed) {
        changed = false;
        for (int row = 1; row < rows_; ++row) {
            // A move changes only its own column, so the row's candidates can be taken at once.
            for (std::uint32_t falls =
                     falling_[static_cast<std::size_t>(row)] & open_[static_cast<std::size_t>(row - 1)];
                 falls != 0; falls &= falls - 1) {
                const int x = LowestColumn(falls);
                PlanMove(room_.gameWorld->TileAt(x, row), x, row, x, row - 1, 0.0f, -1);
                changed = true;
            }
        }
        for (const SpawnPointData& spawn : room_.spawnPointList) {
            const int x = spawn.x;
            // The new tile belongs to the cell under the spawn point, though it is placed at the
            // spawn point itself and walks in from there.
            const int y = spawn.y - 1;
            if (x < 0 || x >= cols_ || y < 0 || y >= rows_ ||
                (open_[static_cast<std::size_t>(y)] & (1u << x)) == 0) {
                continue;
            }
            Tile* t = SpawnNewTile();
            // Leaves changed untouched; otherwise a cell that cannot be filled would keep the loop
            // running forever.
            if (!t) {
                continue;
            }
            GameObject* object = t->gameObject();
            object->transform()->SetLocalPosition(GameLayer::GetPositionOfIndex(spawn.x, spawn.y));
            room_.gameWorld->AddObject(object, x, y, GameWorld::kTileTag);
            t->moving = true;
            t->SetAllSpritesInvisible();
            // Waits until the last tile planned out of this cell has gone, so spawns that follow
            // each other through one cell come in one by one.
            t->AddMovingPath(Vector2{static_cast<float>(x), static_cast<float>(y)},
                             delayMatrix[static_cast<std::size_t>(x)][static_cast<std::size_t>(y)]);
            RefreshCell(x, y);
            changed = true;
        }
    }
    return false;
}

// Handles what the single-row falls cannot: a heavy tile passes over holes in the layout and over
// a COLORDESTROYER. From row 5, with a hole in row 4, a COLORDESTROYER in row 3 and row 2 empty,
// it is planned through 4 and 3 to 2.
void Refill::PerformDropTilesPhase1_BlockMovableAndKey() {
    for (int row = 1; row < rows_; ++row) {
        // A move lands lower in its own column, so the row's tiles can be taken at once.
        for (std::uint32_t falls =
                 falling_[static_cast<std::size_t>(row)] & heavy_[static_cast<std::size_t>(row)];
             falls != 0; falls &= falls - 1) {
            const int x = LowestColumn(falls);
            Tile* t = room_.gameWorld->TileAt(x, row);
            for (int y = row - 1; y >= 0; --y) {
                if (!room_.CheckLayoutHasSth(x, y)) {
                    continue;
                }
                const Tile* there = room_.gameWorld->TileAt(x, y);
                if (!there && !IsLayoutBlocked(x, y)) {
                    PlanMove(t, x, row, x, y, 0.0f, row - 1);
                    break;
                }
                if (there && there->currentType == TILE_TYPE::COLORDESTROYER) {
                    continue;
                }
                // Any other occupant ends the search, even if there are empty cells beneath it.
                break;
            }
        }
    }
}

bool Refill::PerformDropTilesPhase3() {
    const GameParams& params = GameParams::Instance();
    bool moved = false;
    if (room_.teleportList.empty()) {
        return false;
    }
    for (int row = 1; row < params.rows; ++row) {
        for (int x = 0; x < params.cols; ++x) {
            // The teleport's entry is the cell under the tile, so the tile goes from row straight
            // to the exit without being stored in the entry cell.
            const int index = HasTeleport(x, row - 1);
            if (index < 0) {
                continue;
            }
            Tile* t = GetDropTile(x, row);
            const TeleportData& tp = room_.teleportList[static_cast<std::size_t>(index)];
            if (!t || room_.gameWorld->TileAt(tp.toX, tp.toY) || IsLayoutBlocked(tp.toX, tp.toY)) {
                continue;
            }
            // Shortens the wait by the rows between entry and exit: row 5 and toY 1 take off three
            // times the constant. An exit above the entry makes the bias negative and the wait
            // longer.
            const float bias = GameConstants::kTileMinDropSpeed * static_cast<float>(row - 1 - tp.toY);
            PlanMove(t, x, row, tp.toX, tp.toY, bias, row - 1);
            moved = true;
        }
    }
    return moved;
}

// Plans at most one slide, searching from the top row down, and returns so that straight falls can
// use the new gap before another slide is considered.
bool Refill::PerformDropTilesPhase2() {
    const GameParams& params = GameParams::Instance();
    for (int a = params.rows - 1; a >= 1; --a) {
        const bool leftToRight = Random::value() > 0.5f;
        // Rows and columns past the world's hold no tile.
        const std::uint32_t falls = a < rows_ ? falling_[static_cast<std::size_t>(a)] : 0;
        const std::uint32_t below = a - 1 < rows_ ? open_[static_cast<std::size_t>(a - 1)] : 0;
        for (int k = 0; k < params.cols; ++k) {
            const int b = leftToRight ? k : params.cols - 1 - k;
            // The range test comes first, as shifting by a column beyond the mask's width would be
            // undefined.
            if (b >= cols_ || (falls & (1u << b)) == 0) {
                continue;
            }
            // Every falling tile draws its side, moved or not, so the draws stay in step.
            const bool leftFirst = Random::value() > 0.5f;
            const int first = leftFirst ? b - 1 : b + 1;
            const int second = leftFirst ? b + 1 : b - 1;
            for (const int c : {first, second}) {
                if (c >= 0 && c < cols_ && (below & (1u << c)) != 0) {
                    PlanMove(room_.gameWorld->TileAt(b, a), b, a, c, a - 1, 0.0f, -1);
                    return true;
                }
            }
        }
    }
    return false;
}

// Picks the kind of a new tile and parents it to the room; placing it in the grid is left to the
// caller. Null means that there is no pool, no ready world or no tile to be had.
Tile* Refill::SpawnNewTile() {
    TilePool* pool = TilePool::Instance();
    if (!pool || !room_.WorldReady("SpawnNewTile")) {
        return nullptr;
    }
    const int idle = idleTiles_;
    Tile* tile = nullptr;
    // Special kinds come only while enough normal or bomb tiles are idle. The movable block is
    // tried first, the ice bomb only if that fails, and a random number is drawn only when the
    // chance is above zero and the cap is not reached.
    if (static_cast<float>(idle) >
        GameConstants::kDropSpecialTilesThreshold * static_cast<float>(room_.totalTiles)) {
        if (room_.player.levelDropBlockMovableChance > 0.0f &&
            room_.gameWorld->CountTileTotal(static_cast<int>(TILE_TYPE::BLOCKMOVABLE), -1) <
                GameConstants::kMaxBlockMovableGen &&
            Random::Range(0.0f, 100.0f) <=
                room_.AdjustedDropChance(room_.player.levelDropBlockMovableChance,
                                         room_.player.levelLastBlockMovableAppearStep)) {
            tile = pool->GetTileBehaviour(TILE_TYPE::BLOCKMOVABLE, -1, &room_);
            // Recording the step restarts the ramp in AdjustedDropChance from zero; the base
            // chance is scaled as well, for the spawns that follow.
            room_.player.levelLastBlockMovableAppearStep = room_.player.levelMovedStep;
            room_.player.levelDropBlockMovableChance *= GameConstants::kDropChanceDying;
        } else if (room_.player.levelDropIceBombChance > 0.0f &&
                   room_.gameWorld->CountTileTotal(static_cast<int>(TILE_TYPE::ICEBOMB), -1) <
                       GameConstants::kMaxIceBombGen &&
                   Random::Range(0.0f, 100.0f) <=
                       room_.AdjustedDropChance(room_.player.levelDropIceBombChance,
                                                room_.player.levelLastIceBombAppearStep)) {
            tile = pool->GetTileBehaviour(TILE_TYPE::ICEBOMB, -1, &room_);
            room_.player.levelLastIceBombAppearStep = room_.player.levelMovedStep;
            room_.player.levelDropIceBombChance *= GameConstants::kDropChanceDying;
        }
    }
    // Also reached when the pool had no special tile to give, so the cell still gets a normal one.
    if (!tile) {
        tile = pool->GetTileBehaviour(TILE_TYPE::NORMAL, GameParams::RandomSubType(), &room_);
        if (tile) {
            // Only normal tiles carry the mark, so a key or coin never takes the place of a fresh
            // movable block or ice bomb.
            tile->justSpawned = true;
        }
    }
    if (tile) {
        tile->transform()->SetParent(room_.transform(), false);
    }
    return tile;
}

// Searches from the top row down, starting at a random column and wrapping round: with 7 columns
// and a start at 5, the order is 5, 6, 0, 1 and so on. Returns -1, -1 if nothing fits, which
// callers detect by a negative x.
Vector2 Refill::FoundJustSpawnedTile() {
    const GameParams& params = GameParams::Instance();
    const int c0 = Random::Range(0, params.cols);
    for (int row = params.rows - 1; row >= 0; --row) {
        for (int k = 0; k < params.cols; ++k) {
            const int c = (c0 + k) % params.cols;
            const Tile* t = room_.gameWorld->TileAt(c, row);
            if (!t || !t->justSpawned) {
                continue;
            }
            // A spawned tile qualifies only if its column has a layout cell somewhere beneath it;
            // one at the very bottom is passed over.
            for (int below = row - 1; below >= 0; --below) {
                if (room_.CheckLayoutHasSth(c, below)) {
                    return Vector2{static_cast<float>(c), static_cast<float>(row)};
                }
            }
        }
    }
    return Vector2{-1.0f, -1.0f};
}

void Refill::ReplaceSpawnedTile(Vector2 cell, TILE_TYPE type, int subType) {
    const int a = Ix(cell.x), b = Ix(cell.y);
    Tile* old = room_.gameWorld->TileAt(a, b);
    if (!old) {
        return;
    }
    // Path and position are copied before RemoveTile, because the old tile must not be read once
    // it has been given up.
    const std::vector<TileWalkStep> path = old->GetWalkingPath();
    const Vector3 position = old->transform()->localPosition();
    // The row masks are not refreshed here: planning is over, and the next refill rebuilds them.
    room_.RemoveTile(old);
    GameObject* object = room_.AddTile(a, b, type, subType);
    if (!object) {
        return;
    }
    Tile* t = TileOf(object);
    object->transform()->SetLocalPosition(position);
    t->moving = true;
    t->SetAllSpritesInvisible();
    // The steps are taken over with their delays, so the replacement arrives exactly when the old
    // tile would have and the timing of the others still holds.
    for (const TileWalkStep& step : path) {
        t->AddMovingPath(step);
    }
}

} // namespace km
