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
    if (backTileLv2Sprites.empty()) {
        backTileLv2Sprites = {BoardArt::kBackTile2};
        backTileLv1Sprites = {BoardArt::kBackTile1};
        goldenBackTileLv2Sprite = {BoardArt::kBackTileGolden2};
        goldenBackTileLv1Sprite = {BoardArt::kBackTileGolden1};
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
    const std::vector<std::string>* list = nullptr;
    if (level_ == 2) {
        list = golden_ ? &goldenBackTileLv2Sprite : &backTileLv2Sprites;
    } else if (level_ == 1) {
        list = golden_ ? &goldenBackTileLv1Sprite : &backTileLv1Sprites;
    }
    if (list && !list->empty()) {
        gp_backtile->SetEnabled(true);
        // Drawn from the effects' generator: showing the board never changes its game.
        gp_backtile->SetSprite((*list)[static_cast<std::size_t>(
            EffectSupport::Draws().Range(0, static_cast<int>(list->size())))]);
    }
}

void BackTile::DestoryBackTileWithEffect(BACKTILE_DELETE_EFFECT, float delay, bool fullyDestroy) {
    if (moving) {
        return;
    }
    moving = true;
    if (fullyDestroy) {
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
