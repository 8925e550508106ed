// Small shared types of the tween library: loop kinds, clocks, path kinds.
#pragma once

#include <functional>

namespace km {

enum class LoopType : int {
    RESTART = 0,     // each cycle starts again from the start value
    YOYO = 1,        // every other cycle plays backwards
    INCREMENTAL = 2, // each cycle starts where the previous one ended
};

enum class UpdateType : int {
    GAME_TIME = 0, // scaled frame time: stops while timeScale is 0
    REAL_TIME = 1, // unscaled frame time: runs during pauses (dialogs)
};

enum class PathType : int {
    LINEAR = 0,
    CATMULL_ROM = 1, // smooth curve through every waypoint
};

// Answers whether the object a tween acts on still exists; a tween whose link died stops
// without callbacks.
using TweenLink = std::function<bool()>;

} // namespace km
