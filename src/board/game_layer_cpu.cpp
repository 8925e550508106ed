// The computer's turn after each player move (fsmCPUMovement): ice bombs go off, colour cubes
// turn, ladybugs walk and web the tiles they pass, and a new ladybug may crawl in from an edge.
// Whatever it changes then runs through a destroy pass.
#include "board/board_sound.h"
#include "board/cpu_turn.h"
#include "board/game_layer.h"
#include "board/game_params.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/tween/tweens.h"
#include "paths/game_path_manager.h"
#include "paths/game_snake_manager.h"
#include "tiles/tile.h"
#include "tiles/tile_bomb_ice.h"
#include "tiles/tile_color_cube.h"
#include "tiles/tile_lady_bug.h"

#include <algorithm>

namespace km {

namespace {

// The walk ahead that decides whether a ladybug leaves the board.
constexpr int kLeaveLookAhead = 19;
// A row or column needs more than this many layout cells for a ladybug to enter on it.
constexpr int kLadyBugEntryCells = 4;

// One cell in whole numbers. GenerateNewLadyBug builds it from a line and a position on that line,
// so one scan serves rows and columns alike.
struct LineCell {
    int x;
    int y;
};

// Both types are tested because an add-on can hide the ladybug in currentType while baseType still
// tells it. A null tile gives false.
bool IsLadyBug(const Tile* t) {
    return t && (t->currentType == TILE_TYPE::LADYBUG || t->baseType == TILE_TYPE::LADYBUG);
}

// The direction indexes eightDirections unchecked, so callers must pass a valid one. A negative
// count walks backwards: GenerateNewLadyBugOnPos uses -1 to find the cell a ladybug comes from.
Vector2 Step(Vector2 from, int direction, int cells = 1) {
    const Vector2 d = GameParams::Instance().eightDirections[static_cast<std::size_t>(direction)];
    return Vector2{from.x + d.x * static_cast<float>(cells), from.y + d.y * static_cast<float>(cells)};
}

// The turn's walk over the board: every idle ice bomb and colour cube, column by column.
template <typename Ice, typename Cube>
void ForEachIdleIceBombAndCube(GameWorld& world, Ice&& onIce, Cube&& onCube) {
    const GameParams& params = GameParams::Instance();
    for (int x = 0; x < params.cols; ++x) {
        for (int y = 0; y < params.rows; ++y) {
            Tile* t = world.TileAt(x, y);
            if (!t || t->moving) {
                continue;
            }
            if (auto* ice = CachedCast<TileBombIce>(t)) {
                onIce(*ice);
            } else if (auto* cube = CachedCast<TileColorCube>(t)) {
                onCube(*cube);
            }
        }
    }
}

} // namespace

// Gives the next computer turn one movement and one try at a new ladybug. The walk has its own
// flag, set in PlayerMoved and cleared once the walk is done.
void CpuTurn::NewTurn() {
    checkingLadyBugGen = false;
    checkingCPUExecuted = false;
}

// Tiles count the move at once, while the ladybug walk is only noted here and runs later in
// PerformCPUMovement. hasLadyBug comes from the last walk's scan or from a ladybug that has since
// finished crawling in.
void CpuTurn::PlayerMoved() {
    ExecuteSpecialTilesStep();
    if (room_.hasLadyBug) {
        checkingLadyBugMove = true;
    }
}

void CpuTurn::ExecuteSpecialTilesStep() {
    if (!room_.WorldReady("ExecuteSpecialTilesStep")) {
        return;
    }
    const int step = room_.player.levelMovedStep;
    ForEachIdleIceBombAndCube(
        *room_.gameWorld, [step](TileBombIce& ice) { ice.ExecuteStep(step); },
        [step](TileColorCube& cube) { cube.ExecuteStep(step); });
}

void CpuTurn::Enter() {
    bool delay = false;
    // The state can be entered again in the same turn; the movement then does not run twice,
    // because only NewTurn clears this flag.
    if (!checkingCPUExecuted) {
        delay = PerformCPUMovement();
    }
    // Control goes back to the player only when nothing asked for a delay and the board is at
    // rest. A ladybug's walk does not set the delay, so for it the stability check alone decides.
    // Otherwise the state stays and Execute takes over.
    if (!delay && room_.IsBoardStable()) {
        room_.fsm.ChangeState(GameLayer::fsmWaitForTouch);
    }
}

// Looks every 0.05 seconds whether the board has settled, then hands over to the destroy pass,
// since moved or turned tiles may now form matches.
void CpuTurn::Execute() {
    if (room_.fsm.RunAtInterval(0.05f) && room_.IsBoardStable()) {
        room_.fsm.ChangeState(GameLayer::fsmDestroyTiles);
    }
}

bool CpuTurn::PerformCPUMovement() {
    // Set before the world check, so a turn whose world is not ready also counts as played.
    checkingCPUExecuted = true;
    bool delay = false;
    if (!room_.WorldReady("PerformCPUMovement")) {
        return false;
    }
    const GameParams& params = GameParams::Instance();
    // Play stands before the "or" on purpose: written the other way round, the first bomb that
    // asks for a delay would keep all later bombs from playing.
    ForEachIdleIceBombAndCube(
        *room_.gameWorld, [&delay](TileBombIce& ice) { delay = ice.Play() || delay; },
        [](TileColorCube& cube) { cube.TileRotate(); });
    // The walk comes before the birth of a new ladybug, so one that crawls in this turn does not
    // also take a step in it.
    if (checkingLadyBugMove) {
        PerformLadyBugMove();
        checkingLadyBugMove = false;
    }
    // One try per turn: the flag is set before the counting and the dice, so a failed try is not
    // repeated until NewTurn.
    if (!room_.InBonusMode() && room_.player.levelDropLadyBugChance > 0.0f && !checkingLadyBugGen) {
        checkingLadyBugGen = true;
        int ladyBugs = 0;
        for (int x = 0; x < params.cols; ++x) {
            for (int y = 0; y < params.rows; ++y) {
                ladyBugs += IsLadyBug(room_.gameWorld->TileAt(x, y)) ? 1 : 0;
            }
        }
        // The board must still hold enough ordinary and bomb tiles. With 60 total tiles and a
        // threshold of 0.5, for example, 31 would be enough and 30 would not.
        const auto idle = static_cast<float>(room_.gameWorld->GetNormalAndBombTileList().size());
        if (ladyBugs < GameConstants::kMaxLadyBugGen &&
            idle > GameConstants::kDropSpecialTilesThreshold * static_cast<float>(room_.totalTiles)) {
            // The roll runs up to 100, so the chance is a percentage. GenerateNewLadyBug runs only
            // after a lucky roll, and the step and chance below change only if a ladybug really
            // entered.
            const float r = Random::Range(0.0f, 100.0f);
            if (r < room_.AdjustedDropChance(room_.player.levelDropLadyBugChance,
                                             room_.player.levelLastLadyBugAppearStep) &&
                GenerateNewLadyBug()) {
                room_.player.levelLastLadyBugAppearStep = room_.player.levelMovedStep;
                room_.player.levelDropLadyBugChance *= GameConstants::kDropChanceDying;
                room_.player.dirtyFlag = true;
                delay = true;
            }
        }
    }
    // Snakes and paths move last and have no say in the returned delay.
    if (room_.player.levelGenerateSnakeChance > 0.0f) {
        if (GameSnakeManager* snakes = GameSnakeManager::Instance()) {
            snakes->ExecuteMovement();
        }
    }
    if (GamePathManager* paths = GamePathManager::Instance()) {
        paths->Execute();
    }
    return delay;
}

// Without a snake manager no step is blocked.
bool GameLayer::HasSnakeBlocked(int fromX, int fromY, int toX, int toY) const {
    const GameSnakeManager* snakes = GameSnakeManager::Instance();
    return snakes && snakes->AnySnakeBlocked(fromX, fromY, toX, toY);
}

// ---- ladybugs ---------------------------------------------------------------------------

void CpuTurn::PerformLadyBugMove() {
    // The flag is rebuilt by the scan below, so it falls to false by itself once the last ladybug
    // has left.
    room_.hasLadyBug = false;
    if (!room_.WorldReady("PerformLadyBugMove")) {
        return;
    }
    const GameParams& params = GameParams::Instance();
    for (int x = 0; x < params.cols; ++x) {
        for (int y = params.rows - 1; y >= 0; --y) {
            Tile* t = room_.gameWorld->TileAt(x, y);
            if (!IsLadyBug(t)) {
                continue;
            }
            room_.hasLadyBug = true;
            // A ladybug under an add-on walks too, carrying the add-on along.
            auto* bug = dynamic_cast<TileLadyBug*>(t);
            // A swap changes the grid at once, so a ladybug that stepped into a later column is
            // met again by this scan. Its moving flag keeps it to one step a turn.
            if (!bug || bug->moving) {
                continue;
            }
            const int f = bug->facingDirection();
            // Directions 0 and 1 run along a row, 2 and 3 along a column. Straight ahead is tried
            // first, then the two sideways turns in random order; turning back is not a candidate.
            // Facing 0 gives 0, 2, 3 or 0, 3, 2.
            const bool horizontal = f <= 1;
            const bool firstOrder = Random::value() < 0.5f;
            int candidates[3] = {f, 0, 0};
            if (horizontal) {
                candidates[1] = firstOrder ? 2 : 3;
                candidates[2] = firstOrder ? 3 : 2;
            } else {
                candidates[1] = firstOrder ? 0 : 1;
                candidates[2] = firstOrder ? 1 : 0;
            }
            const Vector2 here{static_cast<float>(x), static_cast<float>(y)};
            // Stays true only if none of the three candidate cells belongs to the layout.
            bool deadEnd = true;
            for (int k : candidates) {
                deadEnd = deadEnd && !room_.CheckLayoutHasSth(Step(here, k));
            }
            for (int k : candidates) {
                const Vector2 target = Step(here, k);
                const int tx = static_cast<int>(target.x);
                const int ty = static_cast<int>(target.y);
                Tile* s = params.IsValidRange(tx, ty) ? room_.gameWorld->TileAt(tx, ty) : nullptr;
                // A webbed tile can be walked through even if it is not movable. Other tiles must
                // be movable and neither frozen nor ladybugs, and a moving tile or an empty cell
                // blocks the step.
                const bool canSwap = s && !s->moving &&
                                     (s->currentType == TILE_TYPE::BLOCKWEB ||
                                      (s->currentType != TILE_TYPE::FROZEN && !IsLadyBug(s) && s->movable));
                if (canSwap) {
                    BoardSound::Play(BOARD_SOUND::LADY_BUG, 0, BoardSound::kBurstInterval);
                    bug->moving = true;
                    s->moving = true;
                    // A tween still running on the neighbour would fight the new one over its
                    // position.
                    Tweens::Kill(s->transform());
                    // The completion of this tween ends the step for both tiles; the neighbour's
                    // tween has the same length and needs no callback of its own.
                    Tweens::MoveLocal(*bug->transform(), GameLayer::GetPositionOfIndex(tx, ty),
                                      GameConstants::kTileSwapSpeed)
                        .SetLink(*bug->gameObject())
                        .OnComplete([this, bug, s] { PerformLadyBugMoveDone(bug, s); });
                    Tweens::MoveLocal(*s->transform(), GameLayer::GetPositionOfIndex(x, y),
                                      GameConstants::kTileSwapSpeed)
                        .SetLink(*s->gameObject());
                    // The grid changes now, while the pictures still slide. Until
                    // PerformLadyBugMoveDone the moving flags mark both tiles as busy.
                    room_.gameWorld->SwapIndexOfObject(bug->gameObject(), s->gameObject(),
                                                       GameWorld::kTileTag);
                    bug->PlayMoveAnimation();
                    bug->SetFacingDirection(k);
                    break;
                }
                // Only the way straight ahead can lead off the board. As it is tried first, a
                // ladybug with an open way leaves even if it could have turned sideways.
                if (k != f) {
                    continue;
                }
                // Straight ahead is blocked: leave the board when the way ahead is open.
                bool open = true;
                // Walks on from the next cell: reaching the board's limits leaves the way open,
                // any layout cell on the way closes it.
                for (int j = 1; j <= kLeaveLookAhead; ++j) {
                    const Vector2 c = Step(here, k, j);
                    if (c.x < 0 || c.y < 0 || c.x >= GameConstants::kMaxCols ||
                        c.y >= GameConstants::kMaxRows) {
                        break;
                    }
                    if (room_.CheckLayoutHasSth(c)) {
                        open = false;
                        break;
                    }
                }
                // A gap right ahead counts as open even if the layout goes on behind it, unless
                // the gap is listed as a trapped hole. With a gap at one cell and layout at two,
                // the loop says closed and this reopens it.
                if (!room_.CheckLayoutHasSth(target) &&
                    std::find(room_.trappedHolesList.begin(), room_.trappedHolesList.end(), target) ==
                        room_.trappedHolesList.end()) {
                    open = true;
                }
                // A dead end lets the ladybug out even into a trapped hole, as it could not turn
                // either. The break keeps it from also trying the sideways cells.
                if (open || deadEnd) {
                    bug->ReachBoundary(target);
                    break;
                }
            }
        }
    }
}

void CpuTurn::PerformLadyBugMoveDone(Tile* ladyBugTile, Tile* aTile2) {
    for (Tile* t : {ladyBugTile, aTile2}) {
        t->moving = false;
        const Vector2 idx = t->CellIndex();
        // A negative index means the tile is no longer in the grid, so it has no cell to take its
        // display order from.
        if (idx.x >= 0) {
            t->SetDisplayOrder(static_cast<int>(idx.x), static_cast<int>(idx.y));
        }
    }
    // The swapped tile now lies in the cell the ladybug came from, so the webs trace its path. A
    // tile already webbed gets no second web.
    if (!aTile2->addonComponents[static_cast<int>(TILE_ADDON_COMPONENT::BLOCKWEB)]) {
        aTile2->AddComponent(TILE_ADDON_COMPONENT::BLOCKWEB, 1, 0);
        aTile2->PlayComponentInitEffect(TILE_ADDON_COMPONENT::BLOCKWEB);
    }
}

bool CpuTurn::GenerateNewLadyBug() {
    const GameParams& params = GameParams::Instance();
    // Sides 0 and 1 enter along a row, 2 and 3 along a column; a ladybug from side 1 or 3 takes
    // the line's last layout cell, from side 0 or 2 its first.
    const int side = Random::Range(0, 4);
    const bool alongRow = side <= 1;
    const bool lastCell = side == 1 || side == 3;
    const int lines = alongRow ? params.rows : params.cols;
    const int cells = alongRow ? params.cols : params.rows;
    const auto cellOf = [alongRow](int line, int c) {
        return alongRow ? LineCell{c, line} : LineCell{line, c};
    };
    // A random first line, then all the others in turn with wrap-around, so each line is tried at
    // most once. With 9 lines and a = 7 the order is 7, 8, 0 and on to 6.
    const int a = Random::Range(1, lines);
    for (int i = 0; i < lines; ++i) {
        const int line = (a + i) % lines;
        int count = 0;
        int outer = -1;
        for (int c = 0; c < cells; ++c) {
            const LineCell cell = cellOf(line, c);
            if (room_.CheckLayoutHasSth(cell.x, cell.y)) {
                count += 1;
                // For the last cell every hit overwrites the one before; for the first only the
                // first hit is kept. With layout cells 2 to 7, count is 6 and outer is 7 or 2.
                if (lastCell || outer < 0) {
                    outer = c;
                }
            }
        }
        if (count > kLadyBugEntryCells) {
            const LineCell entry = cellOf(line, outer);
            // A long enough line can still fail because of the tile at its entry; the search then
            // goes on with the next line.
            if (GenerateNewLadyBugOnPos(entry.x, entry.y, side)) {
                return true;
            }
        }
    }
    return false;
}

bool CpuTurn::GenerateNewLadyBugOnPos(int x, int y, int direction) {
    Tile* old = room_.gameWorld ? room_.gameWorld->TileAt(x, y) : nullptr;
    if (!old || old->moving || !old->IsNormalTiles() || !old->movable || IsLadyBug(old)) {
        return false;
    }
    // One step against the heading, which is just beyond the entry cell on the side the ladybug
    // comes from.
    const Vector2 outside = Step(Vector2{static_cast<float>(x), static_cast<float>(y)}, direction, -1);
    // The ladybug takes over the colour of the tile it replaces; a value outside the normal range
    // is swapped for a random colour.
    int colour = old->baseSubType;
    if (colour < 1 || colour > GameConstants::kMaxTileSubType) {
        colour = GameParams::RandomSubType();
    }
    old->moving = true;
    Tweens::Kill(old->transform());
    Tweens::MoveLocal(*old->transform(), GameLayer::GetPositionOfIndex(outside),
                      GameConstants::kTileSwapSpeed)
        .SetLink(*old->gameObject());
    // The old tile leaves the grid before the ladybug is added to the same cell, but its object
    // lives on so that it can be seen sliding out.
    room_.gameWorld->RemoveObject(old->gameObject());
    Tile* bug = TileOf(room_.AddTile(x, y, TILE_TYPE::LADYBUG, colour));
    // With no ladybug there will be no landing to clean up, so the old tile, already out of the
    // grid, is removed here.
    if (!bug) {
        room_.RemoveTile(old);
        return false;
    }
    bug->moving = true;
    bug->transform()->SetLocalPosition(GameLayer::GetPositionOfIndex(outside));
    Tweens::MoveLocal(*bug->transform(), GameLayer::GetPositionOfIndex(x, y), GameConstants::kTileSwapSpeed)
        .SetLink(*bug->gameObject())
        .OnComplete([this, bug, old] { GenerateNewLadyBugDone(bug, old); });
    if (auto* lady = dynamic_cast<TileLadyBug*>(bug)) {
        lady->SetFacingDirection(direction);
        lady->PlayMoveAnimation();
    }
    return true;
}

// Runs when the ladybug has arrived. Only now is hasLadyBug set, so the next PlayerMoved lets it
// walk, and the tile that slid out is given up.
void CpuTurn::GenerateNewLadyBugDone(Tile* ladyBugTile, Tile* swapTile) {
    room_.hasLadyBug = true;
    ladyBugTile->moving = false;
    room_.RemoveTile(swapTile);
}

} // namespace km
