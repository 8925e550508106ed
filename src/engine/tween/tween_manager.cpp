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

// The keys a kill looks for, kept beside the nodes in one dense table: a kill by key scans
// this table instead of every node.
struct NodeKeys {
    const void* target = nullptr;
    const void* object = nullptr;
};

struct ManagerState {
    std::vector<std::shared_ptr<detail::TweenNode>> tweens;
    std::vector<NodeKeys> keys; // row i belongs to tweens[i]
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

// Dead nodes wait in the table until the end of the next step: compacted once a frame, not
// per kill.
void Compact() {
    ManagerState& state = State();
    std::size_t kept = 0;
    for (std::size_t i = 0; i < state.tweens.size(); ++i) {
        detail::TweenNode& node = *state.tweens[i];
        if (!IsLive(node)) {
            node.slot = detail::TweenNode::kNoSlot;
            continue;
        }
        if (kept != i) {
            state.tweens[kept] = std::move(state.tweens[i]);
            state.keys[kept] = state.keys[i];
        }
        node.slot = kept;
        ++kept;
    }
    state.tweens.resize(kept);
    state.keys.resize(kept);
}

} // namespace

void TweenManager::Add(std::shared_ptr<detail::TweenNode> node) {
    // The first tween puts the manager on the frame loop, so no start-up code has to remember.
    ManagerState& state = State();
    if (!state.hookInstalled) {
        InstallFrameHook();
    }
    node->slot = state.tweens.size();
    state.keys.push_back({node->target, node->objectKey});
    state.tweens.push_back(std::move(node));
}

void TweenManager::IndexTarget(detail::TweenNode& node) {
    ManagerState& state = State();
    if (node.slot < state.tweens.size() && state.tweens[node.slot].get() == &node) {
        state.keys[node.slot].target = node.target;
    }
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
        node->slot = detail::TweenNode::kNoSlot;
    }
    state.tweens.clear();
    state.keys.clear();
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

// Kills the tweens in `existing` (in creation order) that still match when their turn comes.
template <class Match>
int KillListed(std::vector<std::shared_ptr<detail::TweenNode>>& existing, Match match, bool complete) {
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
    // The dead stay in `tweens` until the end of the next step, which compacts once a frame.
    return killed;
}

// Copies of the matching ones only: completion callbacks may start new tweens on the same key,
// which live on. The list is reused between kills.
std::vector<std::shared_ptr<detail::TweenNode>>& KillList() {
    thread_local std::vector<std::shared_ptr<detail::TweenNode>> list;
    return list;
}

} // namespace

int TweenManager::Kill(const void* key, bool complete) {
    if (key == nullptr) {
        return 0;
    }
    ManagerState& state = State();
    std::vector<std::shared_ptr<detail::TweenNode>> existing = std::move(KillList());
    existing.clear();
    // Rows are in creation order, the order in which their callbacks run.
    for (std::size_t i = 0; i < state.keys.size(); ++i) {
        const NodeKeys& k = state.keys[i];
        if ((k.target == key || k.object == key) && IsLive(*state.tweens[i])) {
            existing.push_back(state.tweens[i]);
        }
    }
    const int killed =
        existing.empty()
            ? 0
            : KillListed(
                  existing, [key](const detail::TweenNode& node) { return node.Matches(key); }, complete);
    existing.clear();
    KillList() = std::move(existing);
    return killed;
}

int TweenManager::KillAll(bool complete) {
    ManagerState& state = State();
    std::vector<std::shared_ptr<detail::TweenNode>> existing;
    for (const auto& node : state.tweens) {
        if (IsLive(*node)) {
            existing.push_back(node);
        }
    }
    return KillListed(
        existing, [](const detail::TweenNode&) { return true; }, complete);
}

int TweenManager::Complete(const void* key) {
    return Kill(key, true);
}

bool TweenManager::IsTweening(const void* key) {
    if (key == nullptr) {
        return false;
    }
    const ManagerState& state = State();
    for (std::size_t i = 0; i < state.keys.size(); ++i) {
        const NodeKeys& k = state.keys[i];
        if ((k.target == key || k.object == key) && IsLive(*state.tweens[i])) {
            return true;
        }
    }
    return false;
}

} // namespace km
