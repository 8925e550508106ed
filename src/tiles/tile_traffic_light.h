// The traffic light: an immovable tile that a neighbouring match or a blast switches on. The
// lights stay until every light on the board is on; then the destroy pass sends them all off
// together (TileRealDestroy).
#pragma once

#include "engine/core/color.h"
#include "tiles/tile_plain.h"

namespace km {

class GameObject;

class TileTrafficLight : public TilePlain {
public:
    static constexpr float kToggleSeconds = 0.5f;
    static constexpr float kLeaveSeconds = 1.2f;
    static constexpr Color kLitTint{1.0f, 0.75f, 0.3f};

    // The light's fire effect, the child "firePS" when the template has one.
    GameObject* firePS = nullptr;

    bool lightOn() const { return on; }
    void SetLightOn(bool value);

    void Reset() override;
    void TileDestroy() override;
    void TileRealDestroy();

private:
    bool on = false;
};

} // namespace km
