/*
 * A hit raises the mine one stage and turns the nearest suitable tiles into mines of that same
 * stage; a hit at the last stage removes it instead. Targets are marked busy when shot at and
 * replaced when the burst lands. The chosen cells and the stage travel with the timer, so later
 * hits on this mine do not disturb a burst in flight.
 */
#include "tiles/tile_mine.h"

#include "board/board_effects.h"
#include "board/game_layer.h"
#include "engine/core/game_object.h"
#include "engine/render/sprite_renderer.h"
#include "engine/tween/tweens.h"

#include <algorithm>

namespace km {

void TileMine::SetLevel(int value) {
    lv = std::clamp(value, 0, kMaxLevel);
    // Without a sprite per stage, each stage is a deeper red.
    if (gp_tile) {
        // Stage 0 gives a shade of 1, which leaves the sprite untinted. Each stage then takes
        // kStageShade off green and blue while red stays full.
        const float shade = 1.0f - kStageShade * static_cast<float>(lv);
        gp_tile->color = Color{1.0f, shade, shade};
    }
}

void TileMine::Reset() {
    TilePlain::Reset();
    SetLevel(0);
    pendingTargetList.clear();
    idx = Vector2{-1.0f, -1.0f};
}

void TileMine::TileDestroy() {
    Room* layer = room();
    // At the last stage the mine no longer spreads. It returns without clearing its busy flag,
    // unlike the path below, and is removed after kLeaveSeconds.
    if (lv >= kMaxLevel) {
        BoardEffects::Spawn("Prefabs/Particles/PatMine1Destroy", transform()->position());
        Invoke("ChangeToCoin", kLeaveSeconds, [this] { ChangeToCoin(); });
        return;
    }
    // The stage goes up before the spread, so new mines copy the raised value: a stage 0 mine
    // becomes 1 and makes stage 1 mines. The rise stands even if GenerateMine finds too few
    // targets.
    SetLevel(lv + 1);
    if (GenerateMine()) {
        BoardEffects::Spawn(lv == 1 ? "Prefabs/Particles/PatMine3Destroy"
                                    : "Prefabs/Particles/PatMine2Destroy",
                            transform()->position());
        if (layer) {
            layer->UpdateChainResetTime(kSpreadChainReset);
        }
    } else if (layer) {
        layer->UpdateChainResetTime(kQuietChainReset);
    }
    // Idle again at once: two matches beside it in one pass still raise it once, as both
    // hits were taken while it was busy waiting for the first.
    moving = false;
}

// Distances are measured from idx, so GenerateMine must set it first; Reset leaves it at -1, -1.
// Equally distant tiles keep the order they came in.
void TileMine::SortByDistance(std::vector<Vector3>& candidates) const {
    const Vector2 from = idx;
    std::stable_sort(candidates.begin(), candidates.end(), [from](const Vector3& a, const Vector3& b) {
        return Vector2::Distance(Vector2{a.x, a.y}, from) < Vector2::Distance(Vector2{b.x, b.y}, from);
    });
}

bool TileMine::GenerateMine() {
    Room* layer = room();
    pendingTargetList.clear();
    if (!layer || !layer->gameWorld) {
        return false;
    }
    std::vector<Vector3> candidates = layer->gameWorld->GetShuffledNormalAndBombTileList();
    // Checked before any tile is marked, so a failed spread leaves no tile busy.
    if (static_cast<int>(candidates.size()) < shootTarget) {
        return false;
    }
    idx = CellIndex();
    SortByDistance(candidates);
    for (int i = 0; i < shootTarget; ++i) {
        ShootToTarget(
            Vector2{candidates[static_cast<std::size_t>(i)].x, candidates[static_cast<std::size_t>(i)].y});
    }
    // Each hit turns its own targets: a mine hit again before its burst lands (it is idle
    // meanwhile) must not leave the first targets waiting for ever.
    Invoke("ChangeToMine", movementDuration, [this, cells = pendingTargetList, stage = lv] {
        // The stage is the one held at the time of this hit: a mine raised from 1 to 2 while the
        // burst flies still makes stage 1 mines here.
        MakeMines(cells, stage);
        pendingTargetList.clear();
    });
    return true;
}

void TileMine::ShootToTarget(Vector2 checkPt) {
    Room* layer = room();
    Tile* target =
        layer && layer->gameWorld ? layer->gameWorld->GetTile(checkPt, GameWorld::kTileTag) : nullptr;
    // A tile that is already busy, perhaps as the target of another mine or a jar, is passed over
    // and no substitute is sought.
    if (!target || target->moving) {
        return;
    }
    pendingTargetList.push_back(checkPt);
    // Nothing here clears this mark again; it ends when MakeMines removes the tile, which is why
    // each marked cell must reach that call.
    target->moving = true;
    if (GameObject* burst = BoardEffects::Spawn("Prefabs/Particles/PatMineBurst", transform()->position())) {
        burst->transform()->SetLocalScale(Vector3{0.5f, 0.5f, 1.0f});
        Tweens::Scale(*burst->transform(), 1.0f, movementDuration).SetEase(Ease::LINEAR).SetLink(*burst);
        Tweens::Move(*burst->transform(), target->transform()->position(), movementDuration)
            .SetEase(Ease::LINEAR)
            .SetLink(*burst)
            .OnComplete([burst] {
                // After landing, the burst rests for kBurstLinger, shrinks away over the same time
                // again and is then destroyed, so it outlives the swap.
                Tweens::Scale(*burst->transform(), 0.0f, kBurstLinger)
                    .SetDelay(kBurstLinger)
                    .SetLink(*burst)
                    .OnComplete([burst] { GameObject::Destroy(burst); });
            });
    }
}

void TileMine::ChangeToMine() {
    MakeMines(pendingTargetList, lv);
    pendingTargetList.clear();
}

void TileMine::MakeMines(const std::vector<Vector2>& cells, int stage) {
    Room* layer = room();
    if (!layer || !layer->gameWorld) {
        return;
    }
    for (const Vector2& cell : cells) {
        const int x = static_cast<int>(cell.x);
        const int y = static_cast<int>(cell.y);
        // Whatever stands in the cell at landing is replaced. If the cell is empty by then, no
        // mine is made there.
        Tile* old = layer->gameWorld->TileAt(x, y);
        if (!old) {
            continue;
        }
        // The old tile has to give up the cell before the new mine is added to it.
        layer->RemoveTile(old);
        if (GameObject* made = layer->AddTile(x, y, TILE_TYPE::MINE, -1)) {
            if (auto* mine = made->GetComponent<TileMine>()) {
                mine->SetLevel(stage);
            }
        }
    }
}

// With a room, the board removes the mine; AniCB_Destroy is the way out when there is none.
void TileMine::ChangeToCoin() {
    // The mine leaves and places nothing; its cell refills and play breaks the back tile.
    if (Room* layer = room()) {
        layer->RemoveTile(this);
    } else {
        AniCB_Destroy();
    }
}

} // namespace km
