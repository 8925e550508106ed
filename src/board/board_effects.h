// Spawns the board's content effects ("Prefabs/Particles/...") at a world position. Effects
// are optional content: a path without a registered template plays nothing, silently, so a
// headless room runs the same rules without them.
#pragma once

#include "engine/core/vector.h"

#include <string_view>

namespace km {

class GameObject;

class BoardEffects {
public:
    // The new effect object, or null when the template is not there.
    static GameObject* Spawn(std::string_view resourcePath, Vector3 worldPosition,
                             GameObject* parent = nullptr);
};

} // namespace km
