// The shuffle when the settled board offers no move: the plain gems get new colours (nothing
// moves) until the board has moves and no ready-made match, and each shows its new colour
// after a short effect.
#include "board/board_effects.h"
#include "board/board_sound.h"
#include "board/game_layer.h"
#include "board/game_params.h"
#include "effects/pat_tile_shuffle.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/routine.h"
#include "tiles/tile.h"
#include "tiles/tile_handle.h"

namespace km {

namespace {

constexpr float kShuffleEffectSeconds = 0.5f;
constexpr float kShuffleMaxDelay = 1.0f;

} // namespace

void GameLayer::fsmNoMoveOnEnter() {
    TQDebug::Log("GameLayer: no move left, shuffling");
    DisplayMessage(MSG_TYPE::SWIPE_IN, RoomDisplay::kTxtShuffle);
    userInteractionEnabled = false;
}

void GameLayer::fsmBoardRegenerateOnEnter() {
    shuffleCount += 1;
    // On false nothing is scheduled here: a failed playability pass has already changed the state,
    // and a delayed wait for drops would override it.
    if (ExecuteShuffle(false)) {
        BoardSound::Play(BOARD_SOUND::SHUFFLE);
        Invoke("ChangeFSMWaitForDropState", kShuffleSettleSeconds, [this] { ChangeFSMWaitForDropState(); });
    }
}

// Colours are settled first and the effects started afterwards. The second loop looks the tiles up
// again, because both the first loop and the playability pass replace them. An entry holds the
// cell in x and y and the old colour in z, which the effect receives along with the new one.
bool GameLayer::ExecuteShuffle(bool allowMatch) {
    if (!WorldReady("ExecuteShuffle")) {
        return false;
    }
    // A copy: the playability pass below fills the world's list again.
    const std::vector<Vector3> entries = gameWorld->GetShuffledNormalTileList();
    auto plainAt = [this](const Vector3& e) {
        Tile* t = gameWorld->TileAt(Ix(e.x), Ix(e.y));
        return t && t->currentSubType != GameConstants::kBlockCrackableSubType ? t : nullptr;
    };
    for (const Vector3& e : entries) {
        if (Tile* t = plainAt(e)) {
            RemoveTile(t);
            AddRandomNormalTile(Ix(e.x), Ix(e.y));
        }
    }
    if (!CheckAndGenerateValidBoard(false, allowMatch)) {
        return false;
    }
    for (const Vector3& e : entries) {
        Tile* t = plainAt(e);
        if (!t) {
            continue;
        }
        const float delay = Random::Range(0.0f, kShuffleMaxDelay);
        if (GameObject* fx =
                BoardEffects::Spawn("Prefabs/Particles/PatTileShuffle", t->transform()->position())) {
            if (auto* shuffle = fx->GetComponent<PatTileShuffle>()) {
                shuffle->Setup(static_cast<int>(e.z), t->currentSubType, kShuffleEffectSeconds, delay);
            }
        }
        t->HideTile();
        // Keeps the gem out of swaps until it is shown again. It is set after the playability pass
        // because that pass leaves moving tiles alone.
        t->moving = true;
        ExecuteShuffleFinish(t, delay + kShuffleEffectSeconds);
    }
    return true;
}

void GameLayer::ExecuteShuffleFinish(Tile* tile, float delay) {
    // The lambda captures nothing and takes its values as parameters: those are copied into the
    // coroutine's frame, while captures would vanish with the lambda object during the wait. The
    // handle covers a tile that is gone by then. A delay of 0.7 ends in a wait of 1.2 seconds.
    auto routine = [](TileHandle handle, float wait) -> Routine {
        co_await WaitForSeconds(wait);
        if (Tile* t = handle.Get()) {
            t->ShowTile();
            t->moving = false;
        }
    };
    StartCoroutine(routine(TileHandle(tile), delay));
}

} // namespace km
