// Runs every tween: advanced once per frame in the frame loop's tween phase with the frame's
// game and real time. Tweens step in creation order, so completion callbacks of one frame
// come in a fixed order; a tween made during a step begins moving in the next one.
#pragma once

#include "engine/core/random.h"

#include <memory>

namespace km {

namespace detail {
class TweenNode;
}

class TweenManager {
public:
    // One step of all tweens: GAME_TIME tweens move by `deltaTime`, REAL_TIME ones by
    // `unscaledDeltaTime` (seconds). The frame hook calls it; tests call it directly.
    static void Update(float deltaTime, float unscaledDeltaTime);
    // Registers Update on the frame loop's tween phase (once; later calls do nothing).
    static void InstallFrameHook();
    // Drops every tween without callbacks and reseeds the shake randomness (fresh run, test).
    static void Reset();
    // Top-level tweens alive (children of sequences are not counted).
    static int ActiveCount();

    // Shakes draw from their own generator so visual effects never shift the game's draws.
    static RandomGenerator& ShakeRandom();

    // Kills (optionally completing first) the top-level tweens matching `key` that exist now;
    // returns how many.
    static int Kill(const void* key, bool complete);
    static int KillAll(bool complete);
    static int Complete(const void* key);
    static bool IsTweening(const void* key);

    // A new top-level tween, stepped from the next Update on.
    static void Add(std::shared_ptr<detail::TweenNode> node);
    // Files a top-level tween under its current target after SetTarget, for Kill by key.
    static void IndexTarget(detail::TweenNode& node);
};

} // namespace km
