/*
 * Keeps one sprite in step with a back tile's level and golden flag, and handles hits on it. A hit
 * marks the tile as moving and leads to Break, at once or after a delay; Break lowers the level,
 * then either opens the tile to hits again or has the room remove it.
 */
#include "board/back_tile.h"

#include "board/board_art.h"
#include "board/board_effects.h"
#include "board/game_layer.h"
#include "effects/effect_support.h"
#include "engine/core/game_object.h"
#include "engine/render/sprite_renderer.h"

namespace km {

void BackTile::Awake() {
    if (!gp_backtile) {
        gp_backtile = GetComponentInChildren<SpriteRenderer>(true);
    }
}

void BackTile::SetLevel(int value) {
    level_ = value;
    RefreshBackTile();
}

void BackTile::SetGolden(bool value) {
    golden_ = value;
    RefreshBackTile();
}

void BackTile::RefreshBackTile() {
    if (!gp_backtile) {
        return;
    }
    if (level_ <= 0) {
        gp_backtile->SetEnabled(false);
        return;
    }
    // One picture per level and kind.
    static constexpr const char* kLevel2[] = {BoardArt::kBackTile2};
    static constexpr const char* kLevel1[] = {BoardArt::kBackTile1};
    static constexpr const char* kGoldenLevel2[] = {BoardArt::kBackTileGolden2};
    static constexpr const char* kGoldenLevel1[] = {BoardArt::kBackTileGolden1};
    const char* const* list = nullptr;
    if (level_ == 2) {
        list = golden_ ? kGoldenLevel2 : kLevel2;
    } else if (level_ == 1) {
        list = golden_ ? kGoldenLevel1 : kLevel1;
    }
    // A level above 2 has no list, so the sprite is left as it was.
    if (list) {
        gp_backtile->SetEnabled(true);
        // Drawn from the effects' generator: showing the board never changes its game.
        gp_backtile->SetSprite(list[EffectSupport::Draws().Range(0, 1)]);
    }
}

void BackTile::DestoryBackTileWithEffect(BACKTILE_DELETE_EFFECT, float delay, bool fullyDestroy) {
    // Hits that arrive while an earlier one is still being worked off are dropped.
    if (moving) {
        return;
    }
    moving = true;
    if (fullyDestroy) {
        // Only the number changes here, so the picture stays until Break, which takes the level to
        // -1 and so to removal.
        level_ = 0;
    }
    if (delay <= 0.0f) {
        Break();
    } else {
        Invoke("Break", delay, [this] { Break(); });
    }
}

void BackTile::SetRoom(GameLayer& room) {
    room_ = &room;
}

void BackTile::Break() {
    SetLevel(level_ - 1);
    BoardEffects::Spawn("Prefabs/Particles/PatBackTileFrags", transform()->position());
    // A tile of level 2 now shows level 1 and ignores hits for a short time. On the last level the
    // flag stays set, so no further hit is accepted.
    if (level_ > 0) {
        Invoke("ClearMoving", kRehitSeconds, [this] { moving = false; });
        return;
    }
    if (GameLayer* layer = room_.Get()) {
        if (golden_) {
            layer->player.levelCoinToSpawn += 1;
        }
        layer->RemoveBackTile(gameObject());
    }
}

} // namespace km
