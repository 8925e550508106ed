// A matched tile bursting: juice drops and a ring, both in the tile's colour.
#pragma once

#include "engine/core/color.h"
#include "engine/core/component.h"

namespace km {

class ParticleSystem;

class PatTileDestroy : public Component {
public:
    ParticleSystem* juicePS = nullptr;
    ParticleSystem* ringPS = nullptr;

    // Both systems' start colour (the effect's bursts start on its first frame, after the
    // spawner has set this).
    void UpdateJuiceColor(Color aColor);

protected:
    void Awake() override;
};

} // namespace km
