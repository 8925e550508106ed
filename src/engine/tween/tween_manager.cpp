#include "engine/tween/tween_manager.h"

#include "engine/core/application.h"
#include "engine/core/time.h"
#include "engine/tween/tween_node.h"

#include <algorithm>
#include <vector>

namespace km {

namespace {

constexpr std::uint64_t kShakeSeed = 0x5eed7ee4;
constexpr const char* kFrameHookName = "tweens";

struct ManagerState {
    std::vector<std::shared_ptr<detail::TweenNode>> tweens;
    RandomGenerator shakeRandom{kShakeSeed};
    bool hookInstalled = false;
    bool updating = false;
};

ManagerState& State() {
    thread_local ManagerState state;
    return state;
}

bool IsLive(const detail::TweenNode& node) {
    return !node.killed && !node.nested;
}

void Compact() {
    auto& tweens = State().tweens;
    std::erase_if(tweens, [](const std::shared_ptr<detail::TweenNode>& node) { return !IsLive(*node); });
}

} // namespace

void TweenManager::Add(std::shared_ptr<detail::TweenNode> node) {
    // The first tween puts the manager on the frame loop, so no start-up code has to remember.
    if (!State().hookInstalled) {
        InstallFrameHook();
    }
    State().tweens.push_back(std::move(node));
}

void TweenManager::InstallFrameHook() {
    ManagerState& state = State();
    state.hookInstalled = true;
    Application::AddFrameHook(FramePhase::TWEENS, kFrameHookName,
                              [] { Update(Time::deltaTime(), Time::unscaledDeltaTime()); });
    Application::AddResetListener(kFrameHookName, [] { Reset(); });
}

void TweenManager::Update(float deltaTime, float unscaledDeltaTime) {
    ManagerState& state = State();
    if (state.updating) {
        return;
    }
    state.updating = true;
    // Tweens added by callbacks during this step wait for the next one.
    const std::size_t count = state.tweens.size();
    for (std::size_t i = 0; i < count && i < state.tweens.size(); ++i) {
        std::shared_ptr<detail::TweenNode> node = state.tweens[i];
        if (!IsLive(*node)) {
            continue;
        }
        // Checked before pausing: a paused tween of a freed object must not linger.
        if (!node->LinkAlive()) {
            node->MarkKilled(false);
            continue;
        }
        if (node->paused) {
            continue;
        }
        const float step = node->updateType == UpdateType::REAL_TIME ? unscaledDeltaTime : deltaTime;
        node->Advance(step);
        if (node->completed) {
            node->MarkKilled(true);
        }
    }
    state.updating = false;
    Compact();
}

void TweenManager::Reset() {
    ManagerState& state = State();
    for (auto& node : state.tweens) {
        node->MarkKilled(false);
    }
    state.tweens.clear();
    state.shakeRandom.Seed(kShakeSeed);
}

int TweenManager::ActiveCount() {
    const auto& tweens = State().tweens;
    return static_cast<int>(
        std::count_if(tweens.begin(), tweens.end(), [](const auto& node) { return IsLive(*node); }));
}

RandomGenerator& TweenManager::ShakeRandom() {
    return State().shakeRandom;
}

namespace {

template <class Match> int KillMatching(Match match, bool complete) {
    ManagerState& state = State();
    // Copy of the matching ones only: completion callbacks may start new tweens on the same
    // key, which live on. (Copying every tween cost a reference count each, per kill.)
    thread_local std::vector<std::shared_ptr<detail::TweenNode>> spare;
    std::vector<std::shared_ptr<detail::TweenNode>> existing = std::move(spare);
    existing.clear();
    for (const auto& node : state.tweens) {
        if (IsLive(*node) && match(*node)) {
            existing.push_back(node);
        }
    }
    int killed = 0;
    for (const auto& node : existing) {
        if (!IsLive(*node) || !match(*node)) {
            continue;
        }
        ++killed;
        if (!node->LinkAlive()) {
            node->MarkKilled(false);
            continue;
        }
        if (complete) {
            node->CompleteNow();
        }
        node->MarkKilled(true);
    }
    if (!state.updating) {
        Compact();
    }
    existing.clear();
    spare = std::move(existing);
    return killed;
}

} // namespace

int TweenManager::Kill(const void* key, bool complete) {
    if (key == nullptr) {
        return 0;
    }
    return KillMatching([key](const detail::TweenNode& node) { return node.Matches(key); }, complete);
}

int TweenManager::KillAll(bool complete) {
    return KillMatching([](const detail::TweenNode&) { return true; }, complete);
}

int TweenManager::Complete(const void* key) {
    return Kill(key, true);
}

bool TweenManager::IsTweening(const void* key) {
    const auto& tweens = State().tweens;
    return std::any_of(tweens.begin(), tweens.end(),
                       [key](const auto& node) { return IsLive(*node) && node->Matches(key); });
}

} // namespace km
