// The catalogue of the board's effect templates, registered under "Prefabs/Particles/" +
// name and drawn with the effects' procedural art. Every effect removes itself (its code's
// timing, or a fixed lifetime), so a spawned effect never stays behind. Headless rooms do not
// register them, and the rules run the same without them.
#pragma once

#include <string>
#include <vector>

namespace km {

class EffectPrefabs {
public:
    static constexpr const char* kPrefix = "Prefabs/Particles/";

    // Every effect's resource name (without the prefix), in catalogue order.
    static const std::vector<std::string>& Names();
    // Registers every effect template, and the river and snake pieces (again: replaces them).
    static void RegisterAll();
};

} // namespace km
