/*
 * Each hit looks for tiles high enough above the bottom, marks the nearest as busy and swaps them
 * for coins a moment later. A hit that finds too few targets costs the jar nothing. Successful
 * hits are counted, and the one that reaches lifetime removes the jar. pendingBlockCrackable
 * carries the chosen cells from the shot to the swap.
 */
#include "tiles/tile_gen_coin_jar.h"

#include "board/board_effects.h"
#include "board/game_layer.h"
#include "board/game_params.h"
#include "effects/pat_sprite_carriers.h"
#include "engine/core/game_object.h"
#include "engine/render/sprite_renderer.h"

#include <algorithm>

namespace km {

void TileGenCoinJar::Reset() {
    TilePlain::Reset();
    generatedCount = 0;
    level = 0;
    pendingBlockCrackable.clear();
}

void TileGenCoinJar::TileDestroy() {
    // A failed hit leaves generatedCount alone and only frees the jar for another hit after 7/12
    // s.
    if (!GenerateBlockCrackable()) {
        Invoke("ResetLevel", kFailedHitSeconds, [this] { moving = false; });
        return;
    }
    if (GameObject* fx =
            BoardEffects::Spawn("Prefabs/Particles/PatGenCoinJarBurstCoins", transform()->position())) {
        // The burst shakes the jar's own picture while the coins fly out.
        auto* burst = fx->GetComponent<PatGenCoinJarBurstCoins>();
        if (burst && burst->gp_tile && GetTileSprite()) {
            burst->gp_tile->sprite = GetTileSprite()->sprite;
        }
    }
    generatedCount += 1;
    // With a lifetime of 3, the first two successful hits make the jar idle again after 2/3 s; the
    // third leaves it busy until it goes after 7/6 s.
    if (generatedCount >= lifetime) {
        Invoke("PerformRealDestroy", kLeaveSeconds, [this] {
            BoardEffects::Spawn("Prefabs/Particles/PatGenCoinJarDestroy", transform()->position());
            AniCB_Destroy();
        });
    } else {
        Invoke("ResetLevel", kNextHitSeconds, [this] {
            moving = false;
            level = 0;
        });
    }
}

// Counts the idle tiles below a cell, skipping gaps and busy tiles. A jar below counts only while
// at least two hits remain: with a lifetime of 3 it counts at 0 or 1 hits, but not at 2, since the
// next one removes it.
int TileGenCoinJar::CheckDistanceToBottom(int x, int y) const {
    const Room* layer = room();
    if (!layer || !layer->gameWorld) {
        return 0;
    }
    int count = 0;
    for (int below = y - 1; below >= 0; --below) {
        const Tile* t = layer->gameWorld->TileAt(x, below);
        if (!t || t->moving) {
            continue;
        }
        if (const auto* jar = dynamic_cast<const TileGenCoinJar*>(t)) {
            count += jar->generatedCount < jar->lifetime - 1 ? 1 : 0;
        } else {
            count += 1;
        }
    }
    return count;
}

bool TileGenCoinJar::GenerateBlockCrackable() {
    Room* layer = room();
    if (!layer || !layer->gameWorld) {
        return false;
    }
    const std::vector<Vector3> tiles = layer->gameWorld->GetShuffledNormalAndBombTileList();
    std::vector<Vector2> candidates;
    for (const Vector3& t : tiles) {
        // The count must exceed 5, so a cell needs six idle tiles below it. Rows 0 to 5 can never
        // qualify, and row 6 does only with every cell beneath it filled and counted.
        if (CheckDistanceToBottom(static_cast<int>(t.x), static_cast<int>(t.y)) > kMinDistanceToBottom) {
            candidates.emplace_back(t.x, t.y);
        }
    }
    pendingBlockCrackable.clear();
    // All or nothing: this is checked before any tile is marked busy, so a failed hit leaves the
    // board untouched.
    if (static_cast<int>(candidates.size()) < shootNumOfBlockCrackable) {
        return false;
    }
    idx = CellIndex();
    const Vector2 from = idx;
    // The stable sort keeps equally distant cells in the order the world's list gave them.
    std::stable_sort(candidates.begin(), candidates.end(), [from](Vector2 a, Vector2 b) {
        return Vector2::Distance(a, from) < Vector2::Distance(b, from);
    });
    for (int i = 0; i < shootNumOfBlockCrackable; ++i) {
        ShootToTarget(candidates[static_cast<std::size_t>(i)]);
    }
    // The swap comes after 0.15 s, well before the jar can be hit again, so the pending list is
    // emptied before the next hit refills it.
    Invoke("ChangeToBlockCrackable", movementDuration, [this] { ChangeToBlockCrackable(); });
    return true;
}

void TileGenCoinJar::ShootToTarget(Vector2 cell) {
    Room* layer = room();
    Tile* t = layer->gameWorld->TileAt(static_cast<int>(cell.x), static_cast<int>(cell.y));
    if (!t || t->moving) {
        return;
    }
    pendingBlockCrackable.push_back(cell);
    // The busy mark keeps other shooters, such as a mine, from choosing the same tile before it is
    // swapped.
    t->moving = true;
    BoardEffects::Spawn("Prefabs/Particles/PatCoinBurst", transform()->position());
}

void TileGenCoinJar::ChangeToBlockCrackable() {
    Room* layer = room();
    if (!layer || !layer->gameWorld) {
        return;
    }
    for (const Vector2& cell : pendingBlockCrackable) {
        const int x = static_cast<int>(cell.x);
        const int y = static_cast<int>(cell.y);
        // The cell is read again on landing, and its tile must be removed before the coin is
        // added. A cell that has become empty gets no coin.
        if (Tile* t = layer->gameWorld->TileAt(x, y)) {
            layer->RemoveTile(t);
            layer->AddTile(x, y, TILE_TYPE::COIN, GameConstants::kCoinSubType);
        }
    }
    pendingBlockCrackable.clear();
}

} // namespace km
