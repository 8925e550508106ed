// The refill: every fall, teleport drop, diagonal slide and spawn planned at once into the
// grid and into the tiles' walking paths, staggered by the delay table; the key and owed
// coins replace freshly spawned tiles; landings start the next destroy pass.
#include "board/game_layer.h"
#include "board/game_params.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "tiles/tile.h"
#include "tiles/tile_pool.h"

#include <algorithm>

namespace km {

namespace {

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

} // namespace

void GameLayer::fsmDropTilesOnEnter() {
    PerformDropTiles();
}

void GameLayer::fsmDropTilesOnExecute() {
    if (fsm.RunAtInterval(kDropPollSeconds) && IsBoardStable()) {
        fsm.ChangeState(fsmCPUMovement);
    }
}

Tile* GameLayer::GetDropTile(int x, int y) const {
    Tile* t = gameWorld ? gameWorld->TileAt(x, y) : nullptr;
    if (!t) {
        return nullptr;
    }
    if (t->GetWalkingPathCount() > 0 || (!t->moving && t->movable)) {
        return t;
    }
    return nullptr;
}

bool GameLayer::IsLayoutBlocked(int x, int y) const {
    if (!CheckLayoutHasSth(x, y)) {
        return true;
    }
    const Tile* t = gameWorld ? gameWorld->TileAt(x, y) : nullptr;
    return t && BlocksLayout(t->currentType);
}

int GameLayer::HasTeleport(int x, int y) const {
    for (std::size_t i = 0; i < teleportList.size(); ++i) {
        if (teleportList[i].fromX == x && teleportList[i].fromY == y) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

float GameLayer::AdjustedDropChance(float value, int lastStep) const {
    return std::min(value, value / 25.0f * static_cast<float>(player.levelMovedStep - lastStep));
}

void GameLayer::PlanMove(Tile* tile, int sx, int sy, int ex, int ey, float delayBias, int throughRow) {
    float d =
        std::max(0.0f, delayMatrix[static_cast<std::size_t>(ex)][static_cast<std::size_t>(ey)] - delayBias);
    const float occupy = tile->GetCurrentPositionOccupyTime();
    float stepDelay = 0.0f;
    float leaves = 0.0f;
    if (tile->GetWalkingPathCount() > 0) {
        const float required = tile->GetCurrentPositionRequiredTime();
        if (d < required + kDropDelaySlack) {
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
    left = std::max(left, leaves);
    tile->moving = true;
    gameWorld->MoveTile(sx, sy, ex, ey);
    if (throughRow < 0 || sx != ex) {
        tile->AddMovingPath(Vector2{static_cast<float>(ex), static_cast<float>(ey)}, stepDelay);
        return;
    }
    // Through a gap: one step per row, the first one carries the delay.
    for (int row = throughRow; row >= ey; --row) {
        tile->AddMovingPath(Vector2{static_cast<float>(ex), static_cast<float>(row)},
                            row == throughRow ? stepDelay : 0.0f);
    }
}

void GameLayer::PerformDropTiles() {
    if (!WorldReady("PerformDropTiles")) {
        return;
    }
    for (auto& column : delayMatrix) {
        column.fill(0.0f);
    }
    bool again = true;
    while (again) {
        PerformDropTilesPhase1();
        PerformDropTilesPhase1_BlockMovableAndKey();
        again = PerformDropTilesPhase3();
        if (!again) {
            again = PerformDropTilesPhase2();
        }
    }
    if (!player.levelKeyDropped &&
        gameWorld->CountObjectWithTag(static_cast<int>(WORLD_OBJECT::BACKTILE)) == 0 && !acquiredKey) {
        const Vector2 cell = FoundJustSpawnedTile();
        if (cell.x >= 0.0f && gameWorld->TileAt(Ix(cell.x), Ix(cell.y))) {
            ReplaceSpawnedTile(cell, TILE_TYPE::KEY, -1);
            player.levelKeyDropped = true;
            DisplayMessage(MSG_TYPE::ENCOURAGE, RoomDisplay::kTxtKeyFound);
        }
    }
    const int owed = player.levelCoinToSpawn;
    for (int i = 0; i < owed; ++i) {
        const Vector2 cell = FoundJustSpawnedTile();
        if (cell.x >= 0.0f && gameWorld->TileAt(Ix(cell.x), Ix(cell.y))) {
            ReplaceSpawnedTile(cell, TILE_TYPE::COIN, GameConstants::kCoinSubType);
            player.levelCoinToSpawn -= 1;
        }
    }
    const GameParams& params = GameParams::Instance();
    for (int y = 0; y < params.rows; ++y) {
        for (int x = 0; x < params.cols; ++x) {
            if (Tile* t = gameWorld->TileAt(x, y)) {
                t->justSpawned = false;
                t->StartWalking();
            }
        }
    }
}

bool GameLayer::PerformDropTilesPhase1() {
    const GameParams& params = GameParams::Instance();
    bool changed = true;
    while (changed) {
        changed = false;
        for (int row = 1; row < params.rows; ++row) {
            for (int x = 0; x < params.cols; ++x) {
                Tile* t = GetDropTile(x, row);
                if (t && !gameWorld->TileAt(x, row - 1) && !IsLayoutBlocked(x, row - 1)) {
                    PlanMove(t, x, row, x, row - 1, 0.0f, -1);
                    changed = true;
                }
            }
        }
        for (const SpawnPointData& spawn : spawnPointList) {
            const int x = spawn.x;
            const int y = spawn.y - 1;
            if (y < 0 || y >= params.rows || gameWorld->TileAt(x, y) || IsLayoutBlocked(x, y)) {
                continue;
            }
            GameObject* object = SpawnNewTile();
            if (!object) {
                continue;
            }
            Tile* t = TileOf(object);
            object->transform()->SetLocalPosition(GetPositionOfIndex(spawn.x, spawn.y));
            gameWorld->AddObject(object, x, y, GameWorld::kTileTag);
            t->moving = true;
            t->SetAllSpritesInvisible();
            t->AddMovingPath(Vector2{static_cast<float>(x), static_cast<float>(y)},
                             delayMatrix[static_cast<std::size_t>(x)][static_cast<std::size_t>(y)]);
            changed = true;
        }
    }
    return false;
}

void GameLayer::PerformDropTilesPhase1_BlockMovableAndKey() {
    const GameParams& params = GameParams::Instance();
    for (int row = 1; row < params.rows; ++row) {
        for (int x = 0; x < params.cols; ++x) {
            Tile* t = GetDropTile(x, row);
            if (!t || (t->currentType != TILE_TYPE::BLOCKMOVABLE && t->currentType != TILE_TYPE::SUPERRUNE &&
                       t->currentType != TILE_TYPE::KEY)) {
                continue;
            }
            for (int y = row - 1; y >= 0; --y) {
                if (!CheckLayoutHasSth(x, y)) {
                    continue;
                }
                const Tile* there = gameWorld->TileAt(x, y);
                if (!there && !IsLayoutBlocked(x, y)) {
                    PlanMove(t, x, row, x, y, 0.0f, row - 1);
                    break;
                }
                if (there && there->currentType == TILE_TYPE::COLORDESTROYER) {
                    continue;
                }
                break;
            }
        }
    }
}

bool GameLayer::PerformDropTilesPhase3() {
    const GameParams& params = GameParams::Instance();
    bool moved = false;
    for (int row = 1; row < params.rows; ++row) {
        for (int x = 0; x < params.cols; ++x) {
            const int index = HasTeleport(x, row - 1);
            if (index < 0) {
                continue;
            }
            Tile* t = GetDropTile(x, row);
            const TeleportData& tp = teleportList[static_cast<std::size_t>(index)];
            if (!t || gameWorld->TileAt(tp.toX, tp.toY) || IsLayoutBlocked(tp.toX, tp.toY)) {
                continue;
            }
            const float bias = GameConstants::kTileMinDropSpeed * static_cast<float>(row - 1 - tp.toY);
            PlanMove(t, x, row, tp.toX, tp.toY, bias, row - 1);
            moved = true;
        }
    }
    return moved;
}

bool GameLayer::PerformDropTilesPhase2() {
    const GameParams& params = GameParams::Instance();
    for (int a = params.rows - 1; a >= 1; --a) {
        const bool leftToRight = Random::value() > 0.5f;
        for (int k = 0; k < params.cols; ++k) {
            const int b = leftToRight ? k : params.cols - 1 - k;
            Tile* t = GetDropTile(b, a);
            if (!t) {
                continue;
            }
            const bool leftFirst = Random::value() > 0.5f;
            const int first = leftFirst ? b - 1 : b + 1;
            const int second = leftFirst ? b + 1 : b - 1;
            for (const int c : {first, second}) {
                if (params.IsValidRange(c, a - 1) && !gameWorld->TileAt(c, a - 1) &&
                    !IsLayoutBlocked(c, a - 1)) {
                    PlanMove(t, b, a, c, a - 1, 0.0f, -1);
                    return true;
                }
            }
        }
    }
    return false;
}

GameObject* GameLayer::SpawnNewTile() {
    TilePool* pool = TilePool::Instance();
    if (!pool || !gameWorld) {
        return nullptr;
    }
    const int idle = gameWorld->CountNormalAndBombTiles();
    GameObject* object = nullptr;
    if (static_cast<float>(idle) >
        GameConstants::kDropSpecialTilesThreshold * static_cast<float>(totalTiles)) {
        if (player.levelDropBlockMovableChance > 0.0f &&
            gameWorld->CountTileTotal(static_cast<int>(TILE_TYPE::BLOCKMOVABLE), -1) <
                GameConstants::kMaxBlockMovableGen &&
            Random::Range(0.0f, 100.0f) <= AdjustedDropChance(player.levelDropBlockMovableChance,
                                                              player.levelLastBlockMovableAppearStep)) {
            object = pool->GetTile(TILE_TYPE::BLOCKMOVABLE, -1, this);
            player.levelLastBlockMovableAppearStep = player.levelMovedStep;
            player.levelDropBlockMovableChance *= GameConstants::kDropChanceDying;
        } else if (player.levelDropIceBombChance > 0.0f &&
                   gameWorld->CountTileTotal(static_cast<int>(TILE_TYPE::ICEBOMB), -1) <
                       GameConstants::kMaxIceBombGen &&
                   Random::Range(0.0f, 100.0f) <=
                       AdjustedDropChance(player.levelDropIceBombChance, player.levelLastIceBombAppearStep)) {
            object = pool->GetTile(TILE_TYPE::ICEBOMB, -1, this);
            player.levelLastIceBombAppearStep = player.levelMovedStep;
            player.levelDropIceBombChance *= GameConstants::kDropChanceDying;
        }
    }
    if (!object) {
        object = pool->GetTile(TILE_TYPE::NORMAL, GameParams::RandomSubType(), this);
        if (object) {
            TileOf(object)->justSpawned = true;
        }
    }
    if (object) {
        object->transform()->SetParent(transform(), false);
    }
    return object;
}

Vector2 GameLayer::FoundJustSpawnedTile() {
    const GameParams& params = GameParams::Instance();
    const int c0 = Random::Range(0, params.cols);
    for (int row = params.rows - 1; row >= 0; --row) {
        for (int k = 0; k < params.cols; ++k) {
            const int c = (c0 + k) % params.cols;
            const Tile* t = gameWorld->TileAt(c, row);
            if (!t || !t->justSpawned) {
                continue;
            }
            for (int below = row - 1; below >= 0; --below) {
                if (CheckLayoutHasSth(c, below)) {
                    return Vector2{static_cast<float>(c), static_cast<float>(row)};
                }
            }
        }
    }
    return Vector2{-1.0f, -1.0f};
}

void GameLayer::ReplaceSpawnedTile(Vector2 cell, TILE_TYPE type, int subType) {
    const int a = Ix(cell.x), b = Ix(cell.y);
    Tile* old = gameWorld->TileAt(a, b);
    if (!old) {
        return;
    }
    const std::vector<TileWalkStep> path = old->GetWalkingPath();
    const Vector3 position = old->transform()->localPosition();
    RemoveTile(old);
    GameObject* object = AddTile(a, b, type, subType);
    if (!object) {
        return;
    }
    Tile* t = TileOf(object);
    object->transform()->SetLocalPosition(position);
    t->moving = true;
    t->SetAllSpritesInvisible();
    for (const TileWalkStep& step : path) {
        t->AddMovingPath(step);
    }
}

} // namespace km
