/*
 * Turns the layout's path codes into ordered cell lists and shifts the tiles standing on them.
 * SetupForRoom finds or makes the manager, copies the codes into rawdata and calls BuildPaths,
 * which fills pathList and then has DrawRiver lay one river piece per cell. Execute reads pathList
 * each time: it tests a path with PathEntryCanMove, starts the slides, and rewrites the grid
 * before those slides have finished. Until TileMoveDone runs at the end of its slide, a tile
 * therefore already belongs to its new cell while its picture is still travelling, and its moving
 * flag stays set.
 */
#include "paths/game_path_manager.h"

#include "board/game_layer.h"
#include "board/game_world.h"
#include "effects/effect_art.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/prefabs.h"
#include "engine/render/animator.h"
#include "engine/render/sorting_layers.h"
#include "engine/render/sprite_renderer.h"
#include "engine/tween/tweens.h"
#include "levels/game_layout.h"
#include "tiles/tile.h"

#include <cmath>

namespace km {

namespace {

// River pieces lie over the back tiles (order -100 of the background layer), under the tiles.
constexpr int kRiverOrder = -90;
constexpr float kRiverFlowCells = 0.2f;

// Compares by truncated integers, so it suits cells held as whole, non-negative floats.
bool SameCell(Vector2 a, Vector2 b) {
    return static_cast<int>(a.x) == static_cast<int>(b.x) && static_cast<int>(a.y) == static_cast<int>(b.y);
}

} // namespace

void GamePathManager::Awake() {
    instance = this;
}

// A manager created later overwrites instance in its Awake, so an older one going away must not
// clear the newer pointer.
void GamePathManager::OnDestroy() {
    if (instance == this) {
        instance = nullptr;
    }
}

GamePathManager* GamePathManager::SetupForRoom(GameLayer& board) {
    // Made below as a child of the board under its own name: looked for there, by name first.
    GamePathManager* manager = nullptr;
    // The search stops at the first child that has both the name and the component; a child with
    // the name alone leaves manager null and the loop goes on.
    for (std::size_t i = 0; i < board.transform()->childCount() && !manager; ++i) {
        GameObject* child = board.transform()->GetChild(i)->gameObject();
        if (child->name == "GamePathManager") {
            manager = child->GetComponent<GamePathManager>();
        }
    }
    if (!manager) {
        GameObject* object = GameObject::Create("GamePathManager", board.gameObject());
        manager = object->AddComponent<GamePathManager>();
    }
    manager->layer = &board;
    // A manager found again still holds the codes of its last setup, so they are wiped first; a
    // board without a layout then keeps all zeros.
    manager->rawdata = {};
    if (board.gameLayout) {
        manager->rawdata = board.gameLayout->pathData.rawdata;
    }
    manager->BuildPaths();
    return manager;
}

void GamePathManager::RegisterTemplates() {
    EffectArt::EnsureSprites();
    Prefabs::Register(kRiverPrefab, [](GameObject& root) {
        GameObject* water = GameObject::Create("Water", &root);
        auto* sr = water->AddComponent<SpriteRenderer>();
        sr->SetSprite(EffectArt::kRiver);
        sr->SetSortingLayerName(SortingLayers::kBackground);
        sr->sortingOrder = kRiverOrder;
        // The water's chevrons run a fifth of a cell downstream while the tiles ride.
        auto* animator = root.AddComponent<Animator>();
        animator->AddState(AnimatorState::TweenSet(kRiverMoveState, [](Sequence& s, GameObject& o) {
            // The name must match the child created above, otherwise the state plays nothing.
            if (Transform* w = o.transform()->Find("Water")) {
                // The child moves, not the root, so the step is in the root's own space. Down here
                // becomes downstream on every piece, because DrawRiver turns the root to the
                // path's direction.
                s.Append(Tweens::MoveLocal(*w, Vector3{0.0f, -kRiverFlowCells, 0.0f}, pathMovingDuration)
                             .SetEase(Ease::IN_OUT_SINE));
                // A move of zero length puts the water back at its origin, so the next play starts
                // from the same place and the offset does not add up.
                s.Append(Tweens::MoveLocal(*w, Vector3{}, 0.0f));
            }
        }));
    });
}

GameLayer* GamePathManager::Board() const {
    return layer ? layer : GetComponentInParent<GameLayer>();
}

// Cells off the grid and codes outside PATH to PATH_LEFT are dropped silently. The range test
// relies on the enum keeping its path values together. Only rawdata changes here; the paths and
// the river follow at the next BuildPaths.
void GamePathManager::AddRawData(int x, int y, int layoutType) {
    if (x >= 0 && x < GameConstants::kMaxCols && y >= 0 && y < GameConstants::kMaxRows &&
        layoutType >= static_cast<int>(TILED_LAYOUT::PATH) &&
        layoutType <= static_cast<int>(TILED_LAYOUT::PATH_LEFT)) {
        rawdata[x][y] = layoutType;
    }
}

void GamePathManager::BuildPaths() {
    GamePathBuilder builder;
    builder.rawdata = rawdata;
    const GameLayer* board = Board();
    pathList.clear();
    // Shared by all the paths found in this call, so a cell belongs to the first path that reaches
    // it.
    std::vector<Vector2> claimed;
    for (const GamePath& found : builder.BuildPaths()) {
        GamePath piece;
        auto flush = [&] {
            // Two cells are the least the rest of the class can handle: DrawRiver reads the cell
            // before the last one, and Execute reads paths[n - 2] and paths[1].
            if (piece.paths.size() >= 2) {
                pathList.push_back(piece);
            }
            piece.paths.clear();
        };
        for (const Vector2& cell : found.paths) {
            // Without a board or a layout there is nothing to test against, so no cell counts as a
            // gap.
            const bool gap = board && board->gameLayout && !board->CheckLayoutHasSth(cell);
            bool taken = false;
            for (const Vector2& c : claimed) {
                taken = taken || SameCell(c, cell);
            }
            if (gap || taken) {
                TQDebug::Log(std::string("GamePathManager: path cut at (") +
                             std::to_string(static_cast<int>(cell.x)) + "," +
                             std::to_string(static_cast<int>(cell.y)) + ")" +
                             (gap ? ", a gap" : ", a cell of another path"));
                // The cut cell joins neither side. With cells A B C D E and a gap at C, the pieces
                // are A B and D E; with the gap at B, A alone is dropped and C D E remains.
                flush();
                continue;
            }
            // The claim stands even if the piece turns out too short and is dropped.
            claimed.push_back(cell);
            piece.paths.push_back(cell);
        }
        flush();
    }
    DrawRiver();
}

void GamePathManager::DrawRiver() {
    // BuildPaths may run again on the same manager, so the earlier pieces go first, or the rivers
    // would pile up.
    for (GameObject* o : riverObjList) {
        GameObject::Destroy(o);
    }
    riverObjList.clear();
    // Without the template the list stays empty, and Execute still moves the tiles with no river
    // to animate.
    if (riverPrefab.empty() || !Prefabs::Exists(riverPrefab)) {
        return;
    }
    for (const GamePath& path : pathList) {
        const std::size_t n = path.paths.size();
        for (std::size_t i = 0; i < n; ++i) {
            // The last cell has no next one and takes the direction of the step that reached it.
            // For three cells the steps used are 0 to 1, 1 to 2, and 1 to 2 again.
            const TILED_LAYOUT dir =
                i + 1 < n ? GamePathBuilder::GetPathDirection(path.paths[i], path.paths[i + 1])
                          : GamePathBuilder::GetPathDirection(path.paths[i - 1], path.paths[i]);
            GameObject* piece = Prefabs::Instantiate(riverPrefab, gameObject());
            piece->transform()->SetLocalPosition(GameLayer::GetPositionOfIndex(path.paths[i]));
            piece->transform()->SetLocalRotationDegrees(RiverDegrees(dir));
            riverObjList.push_back(piece);
        }
    }
}

// Unit steps with y growing upwards. A value that is no direction gives a zero vector, which
// leaves the wrap-back without its half-cell offset.
Vector3 GamePathManager::DirectionVector(TILED_LAYOUT direction) {
    switch (direction) {
    case TILED_LAYOUT::PATH_UP:
        return {0.0f, 1.0f, 0.0f};
    case TILED_LAYOUT::PATH_DOWN:
        return {0.0f, -1.0f, 0.0f};
    case TILED_LAYOUT::PATH_RIGHT:
        return {1.0f, 0.0f, 0.0f};
    case TILED_LAYOUT::PATH_LEFT:
        return {-1.0f, 0.0f, 0.0f};
    default:
        return {};
    }
}

// The unturned piece flows down, so PATH_DOWN falls to the default of 0; a quarter turn makes it
// flow right, a half turn up, and three quarters left.
float GamePathManager::RiverDegrees(TILED_LAYOUT direction) {
    switch (direction) {
    case TILED_LAYOUT::PATH_UP:
        return 180.0f;
    case TILED_LAYOUT::PATH_RIGHT:
        return 90.0f;
    case TILED_LAYOUT::PATH_LEFT:
        return 270.0f;
    default:
        return 0.0f;
    }
}

// One unfit tile holds the whole path, since the tiles shift together. Empty cells do not hold it,
// and without a board world nothing moves. A tile already in motion blocks the path unless its
// current type is COLORCUBE.
bool GamePathManager::PathEntryCanMove(const GamePath& path) const {
    const GameLayer* board = Board();
    if (!board || !board->gameWorld) {
        return false;
    }
    for (const Vector2& cell : path.paths) {
        const Tile* t = board->gameWorld->TileAt(static_cast<int>(cell.x), static_cast<int>(cell.y));
        if (!t) {
            continue;
        }
        if (t->moving && t->currentType != TILE_TYPE::COLORCUBE) {
            return false;
        }
        // A cake stands on four cells; carrying one quarter would tear it apart.
        if (t->baseType == TILE_TYPE::BLOCKCAKE) {
            return false;
        }
    }
    return true;
}

bool GamePathManager::Execute() {
    GameLayer* board = Board();
    if (!board || !board->gameWorld || pathList.empty()) {
        return false;
    }
    GameWorld& world = *board->gameWorld;
    bool allMoved = true;
    for (const GamePath& path : pathList) {
        if (!PathEntryCanMove(path)) {
            // The other paths still shift, but a single held path makes the result false and keeps
            // all the river pieces still.
            allMoved = false;
            continue;
        }
        const std::size_t n = path.paths.size();
        // The tiles are noted before anything changes, with riders[i] standing on paths[i] and
        // null for an empty cell. Both the slides and the grid rewrite below work from this list.
        std::vector<Tile*> riders(n, nullptr);
        for (std::size_t i = 0; i < n; ++i) {
            riders[i] = world.TileAt(static_cast<int>(path.paths[i].x), static_cast<int>(path.paths[i].y));
        }
        for (std::size_t i = 0; i + 1 < n; ++i) {
            Tile* t = riders[i];
            if (!t) {
                continue;
            }
            t->moving = true;
            // An older tween on the same transform would pull against the new slide.
            Tweens::Kill(t->transform());
            Tweens::MoveLocal(*t->transform(), GameLayer::GetPositionOfIndex(path.paths[i + 1]),
                              pathMovingDuration)
                .SetEase(Ease::LINEAR)
                .SetLink(*t)
                .OnComplete([this, t] { TileMoveDone(t); });
        }
        if (Tile* last = riders[n - 1]) {
            last->moving = true;
            Tweens::Kill(last->transform());
            const Vector3 from = GameLayer::GetPositionOfIndex(path.paths[n - 1]);
            const Vector3 to = GameLayer::GetPositionOfIndex(path.paths[0]);
            // Neighbouring cells lie 1 apart, within the limit of 1.1, so the last tile slides
            // straight to the first cell. Cells touching only at a corner are about 1.41 apart and
            // take the wrap-back. A path of two cells also counts as a loop, so its tiles swap
            // places.
            if (Vector3::Distance(from, to) <= kLoopDistance) {
                Tweens::MoveLocal(*last->transform(), to, pathMovingDuration)
                    .SetEase(Ease::LINEAR)
                    .SetLink(*last)
                    .OnComplete([this, last] { TileMoveDone(last); });
            } else {
                PerformTileLoopbackEffect(
                    last, from, to, GamePathBuilder::GetPathDirection(path.paths[n - 2], path.paths[n - 1]),
                    GamePathBuilder::GetPathDirection(path.paths[0], path.paths[1]));
            }
        }
        // The grid follows at once: every rider one cell on, the last onto the first cell.
        for (std::size_t i = 0; i < n; ++i) {
            // All cells are emptied before any is filled. In a single pass, a tile put on the next
            // cell would be removed again when the loop came to that cell. Only objects under the
            // tile tag are taken off.
            world.RemoveAllObjects(static_cast<int>(path.paths[i].x), static_cast<int>(path.paths[i].y),
                                   GameWorld::kTileTag);
        }
        for (std::size_t i = 0; i < n; ++i) {
            // Cell i receives the rider of the cell before it. With n = 4, cell 0 gets riders[3]
            // and cell 1 gets riders[0]; a null rider leaves its new cell empty, so holes travel
            // along too.
            if (Tile* t = riders[(i + n - 1) % n]) {
                world.AddObject(t->gameObject(), static_cast<int>(path.paths[i].x),
                                static_cast<int>(path.paths[i].y), GameWorld::kTileTag);
            }
        }
    }
    if (allMoved) {
        for (GameObject* piece : riverObjList) {
            if (auto* animator = piece->GetComponent<Animator>()) {
                animator->Play(kRiverMoveState);
            }
        }
    }
    return allMoved;
}

// Takes the tile out past the end, across, and in from before the start. For a path running right
// from x = 0 to x = 3, it goes to 3.5, then to -0.5, then to 0. The three parts last 0.25 + 0.01 +
// 0.25 = 0.51 seconds, just longer than the 0.5 of an ordinary slide.
void GamePathManager::PerformTileLoopbackEffect(Tile* tile, Vector3 fromPt, Vector3 toPt,
                                                TILED_LAYOUT lastEntryDir, TILED_LAYOUT firstEntryDir) {
    Transform& t = *tile->transform();
    const Vector3 out = fromPt + DirectionVector(lastEntryDir) * 0.5f;
    const Vector3 before = toPt - DirectionVector(firstEntryDir) * 0.5f;
    Sequence s = Tweens::NewSequence();
    s.Append(Tweens::MoveLocal(t, out, kLoopbackHalfSeconds).SetEase(Ease::LINEAR));
    s.Append(Tweens::MoveLocal(t, before, kLoopbackJumpSeconds).SetEase(Ease::LINEAR));
    s.Append(Tweens::MoveLocal(t, toPt, kLoopbackHalfSeconds).SetEase(Ease::LINEAR));
    s.SetLink(*tile).OnComplete([this, tile] { TileMoveDone(tile); });
}

// Ends a slide of either kind. The display order comes from the cell the tile reports at this
// moment, and a negative x is taken as having no cell, so the order is left alone.
void GamePathManager::TileMoveDone(Tile* tile) {
    tile->moving = false;
    const Vector2 cell = tile->CellIndex();
    if (cell.x >= 0.0f) {
        tile->SetDisplayOrder(static_cast<int>(cell.x), static_cast<int>(cell.y));
    }
}

} // namespace km
