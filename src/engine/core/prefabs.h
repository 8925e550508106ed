// Object templates by resource path ("Prefabs/Particles/Boom"): a builder registered once
// fills in a fresh root object each time the template is instantiated. A missing template is
// one log line and a null result.
#pragma once

#include "engine/core/game_object.h"
#include "engine/core/vector.h"

#include <functional>
#include <string>
#include <string_view>

namespace km {

class Prefabs {
public:
    // Adds components and children to `root`, which is already named after the last part of
    // the path and placed under its parent. Awake/OnEnable of everything it adds run after
    // it returns.
    using Builder = std::function<void(GameObject& root)>;

    // Registering a path again replaces its builder.
    static void Register(std::string resourcePath, Builder builder);
    static bool Exists(std::string_view resourcePath);
    // A new instance under `parent` (nullptr: a root of the active scene), keeping the local
    // position the builder gave it.
    static GameObject* Instantiate(std::string_view resourcePath, GameObject* parent = nullptr);
    // A new instance under `parent`, placed at `worldPosition`.
    static GameObject* Instantiate(std::string_view resourcePath, GameObject* parent, Vector3 worldPosition);
    // Forgets every template.
    static void Clear();
};

} // namespace km
