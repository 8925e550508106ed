/*
 * Handles the rune stone's dust effect and its exit at the bottom of a column. ReachBottom sets
 * moving so the exit cannot start twice, then starts the removal with its coin credit, the slide
 * and the coin effects side by side. The end of the slide sends the tile back to the pool.
 */
#include "tiles/tile_super_rune.h"

#include "board/board_effects.h"
#include "board/board_sound.h"
#include "board/game_layer.h"
#include "engine/core/game_object.h"
#include "engine/render/sprite_renderer.h"
#include "engine/tween/tweens.h"

namespace km {

void TileSuperRune::Reset() {
    TilePlain::Reset();
    if (!dustPS) {
        if (Transform* t = transform()->Find("dustPS")) {
            dustPS = t->gameObject();
        }
    }
    if (dustPS) {
        dustPS->SetActive(false);
    }
}

// ReachBottom does nothing while moving is set, so a hit has to leave the flag clear.
void TileSuperRune::TileDestroy() {
    // Nothing breaks a rune stone.
    moving = false;
}

void TileSuperRune::Ani_TileDropped() {
    if (dustPS) {
        // Switching it off first restarts the effect even if the last one is still active.
        dustPS->SetActive(false);
        dustPS->SetActive(true);
    }
}

void TileSuperRune::ReachBottom() {
    if (moving) {
        return;
    }
    moving = true;
    for (SpriteRenderer* sr : gameObject()->GetComponentsInChildren<SpriteRenderer>(true)) {
        sr->sortingOrder += kBottomOrderLift;
    }
    Invoke("RemoveTileFromGameWorld", GameConstants::kTileDestroyDuration, [this] {
        RemoveTileFromGameWorld();
        if (Room* layer = room()) {
            // The whole reward is credited here at once; AcquireCoins only plays the sound and
            // effects and refreshes the counter.
            layer->player.levelCoin += shootTarget;
            layer->player.dirtyFlag = true;
        }
    });
    const Vector3 to =
        transform()->localPosition() - Vector3{0.0f, static_cast<float>(GameConstants::kMaxRows), 0.0f};
    Tweens::MoveLocal(*transform(), to, kLeaveSeconds)
        .SetEase(Ease::IN_SINE)
        .SetLink(*gameObject())
        .OnComplete([this] { SendBackTilePool(); });
    // The coins show at 0.1, 0.2 and 0.3 seconds, well before the one-second slide ends and the
    // tile is pooled.
    for (int i = 1; i <= shootTarget; ++i) {
        Invoke("AcquireCoins", kCoinInterval * static_cast<float>(i), [this] { AcquireCoins(); });
    }
}

void TileSuperRune::AcquireCoins() {
    BoardSound::Play(BOARD_SOUND::COIN_GET, 0, BoardSound::kBurstInterval);
    BoardEffects::Spawn("Prefabs/Particles/PatCoinMove", transform()->position());
    UpdateLevelCoin();
}

void TileSuperRune::UpdateLevelCoin() {
    if (Room* layer = room()) {
        layer->RefreshCoinCounter(true);
    }
    BoardEffects::Spawn("Prefabs/Particles/PatCoinGain", transform()->position());
}

} // namespace km
