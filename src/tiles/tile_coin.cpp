/*
 * A coin leaves the board in one of two ways. TileDestroy collects it: the tile is hidden, an
 * effect flies to the counter, and two separate timers refresh the counter and credit the coin.
 * ReachBottom misses it: the cell is freed by a timer while the picture goes on sliding down, and
 * the object returns to the pool when the slide ends.
 */
#include "tiles/tile_coin.h"

#include "board/board_effects.h"
#include "board/board_sound.h"
#include "board/game_layer.h"
#include "effects/pat_coin_move.h"
#include "engine/core/game_object.h"
#include "engine/tween/tweens.h"

namespace km {

namespace {

// Where a collected coin flies when there is no coin counter on screen: above the board.
constexpr Vector3 kCounterFallback{0.0f, 7.0f, 0.0f};

} // namespace

void TileCoin::TileDestroy() {
    HideTile();
    const Vector3 from = transform()->position();
    const Room* layer = room();
    const Vector3 counter = layer ? layer->GetCoinGUIPos().value_or(kCounterFallback) : kCounterFallback;
    // The flight lasts as long as the distance needs at 10 units per second: a counter 7 units
    // away is reached after 0.7 s.
    const float flight = Vector3::Distance(from, counter) / kFlightCellsPerSecond;
    if (GameObject* fx = BoardEffects::Spawn("Prefabs/Particles/PatCoinMove", counter)) {
        if (auto* move = fx->GetComponent<PatCoinMove>()) {
            move->Shoot(from, counter);
        }
    }
    Invoke("UpdateLevelCoin", flight, [this] { UpdateLevelCoin(); });
    BoardEffects::Spawn("Prefabs/Particles/PatCoinDestroy", from);
    Invoke("CallAniCB_Destroy", GameConstants::kTileDestroyDuration, [this] { CallAniCB_Destroy(); });
}

// Runs when the flying coin lands and only updates what the player sees and hears; the coin itself
// is added in CallAniCB_Destroy.
void TileCoin::UpdateLevelCoin() {
    BoardSound::Play(BOARD_SOUND::COIN_GET, 0, BoardSound::kBurstInterval);
    if (Room* layer = room()) {
        layer->RefreshCoinCounter(true);
        if (const std::optional<Vector3> counter = layer->GetCoinGUIPos()) {
            BoardEffects::Spawn("Prefabs/Particles/PatCoinGain", *counter);
        }
    }
}

void TileCoin::CallAniCB_Destroy() {
    AniCB_Destroy();
    if (Room* layer = room()) {
        layer->player.levelCoin += 1;
        layer->player.dirtyFlag = true;
    }
}

void TileCoin::ReachBottom() {
    // The busy flag makes a second call during the slide do nothing; otherwise one coin would be
    // reported missed twice.
    if (moving) {
        return;
    }
    moving = true;
    Invoke("RemoveTileFromGameWorld", GameConstants::kTileDestroyDuration, [this] {
        RemoveTileFromGameWorld();
        BoardSound::Play(BOARD_SOUND::COIN_MISSED, 0, BoardSound::kBurstInterval);
        if (Room* layer = room()) {
            layer->CoinMissed();
        }
    });
    // The target lies a full kMaxRows below the present position, whatever row the coin is in.
    const Vector3 to =
        transform()->localPosition() - Vector3{0.0f, static_cast<float>(GameConstants::kMaxRows), 0.0f};
    Tweens::MoveLocal(*transform(), to, kMissSlideSeconds)
        .SetEase(Ease::IN_SINE)
        .SetLink(*gameObject())
        .OnComplete([this] { SendBackTilePool(); });
}

} // namespace km
