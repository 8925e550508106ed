// Checks shared by the commands' flags. CLI11 puts the flag's name before a check's message
// ("--seed: wants ..."), so the messages never repeat it.
#pragma once

#include "engine/core/random.h"
#include "engine/core/scene_manager.h"

#include <CLI/CLI.hpp>

#include <cstdint>
#include <limits>
#include <string>

namespace km {

// --seed: a whole number 0..2^64-1; a sign or a number too large is a usage error, never
// wrapped or clamped into another seed.
inline CLI::Validator SeedCheck() {
    return CLI::Validator(
        [](const std::string& value) {
            return ParseSeed(value) ? std::string()
                                    : "wants a whole number from 0 to " +
                                          std::to_string(std::numeric_limits<std::uint64_t>::max()) +
                                          ", got \"" + value + "\"";
        },
        "SEED");
}

// "Demo, Game, GameAutoPlay": the scenes a --scene flag may name.
inline std::string SceneNames() {
    std::string names;
    for (const std::string& name : SceneManager::RegisteredSceneNames()) {
        names += names.empty() ? name : ", " + name;
    }
    return names.empty() ? "(none)" : names;
}

// --scene: one of the registered scenes.
inline CLI::Validator SceneCheck() {
    return CLI::Validator(
        [](const std::string& value) {
            return SceneManager::IsSceneRegistered(value)
                       ? std::string()
                       : "unknown scene \"" + value + "\"; known scenes: " + SceneNames();
        },
        "NAME");
}

} // namespace km
