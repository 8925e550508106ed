/*
 * Holds a light's on state and shows it through the fire effect or, without one, a tint. A hit
 * through TileDestroy only switches the light on; leaving the board takes a separate call to
 * TileRealDestroy.
 */
#include "tiles/tile_traffic_light.h"

#include "board/board_effects.h"
#include "board/game_layer.h"
#include "engine/core/game_object.h"
#include "engine/render/sprite_renderer.h"

namespace km {

void TileTrafficLight::SetLightOn(bool value) {
    on = value;
    if (firePS) {
        firePS->SetActive(value);
    } else if (gp_tile) {
        // Without a fire effect a lit light glows warm.
        gp_tile->color = value ? kLitTint : Color::kWhite;
    }
}

void TileTrafficLight::Reset() {
    TilePlain::Reset();
    if (!firePS) {
        if (Transform* t = transform()->Find("firePS")) {
            firePS = t->gameObject();
        }
    }
    // A recycled light may have been lit when it left, so each reset switches it off.
    SetLightOn(false);
}

void TileTrafficLight::TileDestroy() {
    if (on) {
        moving = false;
        return;
    }
    SetLightOn(true);
    BoardEffects::Spawn("Prefabs/Particles/PatTrafficLightToggle", transform()->position());
    Invoke("PlayInitEffectCompleted", kToggleSeconds, [this] { PlayInitEffectCompleted(); });
}

void TileTrafficLight::TileRealDestroy() {
    // Keeps a second call during the 1.2 seconds of leaving from scheduling another removal.
    if (moving) {
        return;
    }
    moving = true;
    if (firePS) {
        firePS->SetActive(false);
    }
    BoardEffects::Spawn("Prefabs/Particles/PatTrafficLightDestroy", transform()->position());
    // Its back tile stays: the cell refills and play breaks it.
    Invoke("AniCB_Destroy", kLeaveSeconds, [this] { AniCB_Destroy(); });
}

} // namespace km
