/*
 * Gives the stone its two ways off the board. A blast goes through TileDestroy and the shared
 * BaseTileDestroy, while ReachBottom slides the stone out below and returns it to the pool when
 * the slide ends. The level is only stored and kept in range; neither exit reads it.
 */
#include "tiles/tile_block_movable.h"

#include "board/board_effects.h"
#include "engine/core/game_object.h"
#include "engine/render/sprite_renderer.h"
#include "engine/tween/tweens.h"
#include "foundation/tq_event_manager.h"

#include <algorithm>

namespace km {

void TileBlockMovable::SetLevel(int value) {
    lv = std::clamp(value, 1, kMaxLevel);
}

void TileBlockMovable::Reset() {
    TilePlain::Reset();
    if (!dustPS) {
        if (Transform* t = transform()->Find("dustPS")) {
            dustPS = t->gameObject();
        }
    }
    if (dustPS) {
        dustPS->SetActive(false);
    }
    SetLevel(kMaxLevel);
}

void TileBlockMovable::TileDestroy() {
    BoardEffects::Spawn("Prefabs/Particles/PatBlockMovableDestroy", transform()->position());
    BaseTileDestroy();
    TQEventManager::TriggerEvent("eventDestroyBlockMovable");
}

void TileBlockMovable::Ani_TileDropped() {
    // A stone lands heavily: dust, no bounce and no shine.
    if (dustPS) {
        // Switching off first restarts the dust when an earlier landing left it on.
        dustPS->SetActive(false);
        dustPS->SetActive(true);
    }
}

void TileBlockMovable::ReachBottomSpritesDisplayOrder(int order) {
    for (SpriteRenderer* sr : gameObject()->GetComponentsInChildren<SpriteRenderer>(true)) {
        // The lift is added to the current order, so the sprites keep their order among
        // themselves, but a second call would lift them again.
        sr->sortingOrder += order;
    }
}

void TileBlockMovable::ReachBottom() {
    // Lets the exit start once only; a repeat would add a second lift, timer and slide.
    if (moving) {
        return;
    }
    moving = true;
    ReachBottomSpritesDisplayOrder(kBottomOrderLift);
    Invoke("RemoveTileFromGameWorld", GameConstants::kTileDestroyDuration,
           [this] { RemoveTileFromGameWorld(); });
    const Vector3 to =
        transform()->localPosition() - Vector3{0.0f, static_cast<float>(GameConstants::kMaxRows), 0.0f};
    // The link ties the slide to the stone's object, since its completion callback uses `this`.
    Tweens::MoveLocal(*transform(), to, kLeaveSeconds)
        .SetEase(Ease::IN_SINE)
        .SetLink(*gameObject())
        .OnComplete([this] { ReachBottomCompleted(); });
    TQEventManager::TriggerEvent("eventBottomBlockMovable");
}

void TileBlockMovable::ReachBottomCompleted() {
    SendBackTilePool();
}

} // namespace km
