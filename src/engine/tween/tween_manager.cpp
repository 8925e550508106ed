#include "engine/tween/tween_manager.h"

#include "engine/core/application.h"
#include "engine/core/time.h"
#include "engine/tween/tween_node.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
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

// Kill by key looks here: (key, node) pairs for the top-level nodes under each target and
// object key, in one flat open-addressed table (linear probing, emptied slots closed up by
// shifting back), so filing and finding cost a few probes and no allocation once it has grown.
// A key's nodes come out in no particular order; a kill sorts them by row.
class KeyIndex {
public:
    void Add(const void* key, detail::TweenNode* node) {
        if ((count_ + 1) * 2 > slots_.size()) {
            Grow();
        }
        std::size_t i = Home(key);
        while (slots_[i].key != nullptr) {
            i = (i + 1) & mask_;
        }
        slots_[i] = {key, node};
        ++count_;
    }
    void Remove(const void* key, const detail::TweenNode* node) {
        if (count_ == 0) {
            return;
        }
        std::size_t i = Home(key);
        while (slots_[i].key != nullptr && (slots_[i].key != key || slots_[i].node != node)) {
            i = (i + 1) & mask_;
        }
        if (slots_[i].key == nullptr) {
            return;
        }
        std::size_t hole = i;
        for (std::size_t j = (i + 1) & mask_; slots_[j].key != nullptr; j = (j + 1) & mask_) {
            const std::size_t home = Home(slots_[j].key);
            const bool homeInside = hole <= j ? (home > hole && home <= j) : (home > hole || home <= j);
            if (!homeInside) {
                slots_[hole] = slots_[j];
                hole = j;
            }
        }
        slots_[hole] = {};
        --count_;
    }
    // Calls visit(node) for each node filed under `key`.
    template <class F> void ForEach(const void* key, F&& visit) const {
        if (count_ == 0) {
            return;
        }
        for (std::size_t i = Home(key); slots_[i].key != nullptr; i = (i + 1) & mask_) {
            if (slots_[i].key == key) {
                visit(slots_[i].node);
            }
        }
    }
    void Clear() {
        slots_.assign(slots_.size(), Slot{});
        count_ = 0;
    }

private:
    struct Slot {
        const void* key = nullptr;
        detail::TweenNode* node = nullptr;
    };
    static constexpr std::size_t kFirstSize = 256;

    std::size_t Home(const void* key) const {
        const auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(key)) >> 3;
        return static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ull) >> 32) & mask_;
    }
    void Grow() {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(old.empty() ? kFirstSize : old.size() * 2, Slot{});
        mask_ = slots_.size() - 1;
        count_ = 0;
        for (const Slot& slot : old) {
            if (slot.key != nullptr) {
                Add(slot.key, slot.node);
            }
        }
    }

    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
    std::size_t count_ = 0;
};

struct ManagerState {
    std::vector<std::shared_ptr<detail::TweenNode>> tweens;
    std::vector<NodeKeys> keys; // row i belongs to tweens[i]
    KeyIndex byKey;
    // A reset during a step keeps the dropped nodes alive until the step is over.
    std::vector<std::shared_ptr<detail::TweenNode>> droppedDuringUpdate;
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

void FileKeys(KeyIndex& index, const NodeKeys& k, detail::TweenNode* node) {
    if (k.target != nullptr) {
        index.Add(k.target, node);
    }
    if (k.object != nullptr && k.object != k.target) {
        index.Add(k.object, node);
    }
}

void UnfileKeys(KeyIndex& index, const NodeKeys& k, const detail::TweenNode* node) {
    if (k.target != nullptr) {
        index.Remove(k.target, node);
    }
    if (k.object != nullptr && k.object != k.target) {
        index.Remove(k.object, node);
    }
}

// Dead nodes wait in the table until the end of the next step: compacted once a frame, not
// per kill.
void Compact() {
    ManagerState& state = State();
    std::size_t kept = 0;
    for (std::size_t i = 0; i < state.tweens.size(); ++i) {
        detail::TweenNode& node = *state.tweens[i];
        if (!IsLive(node)) {
            UnfileKeys(state.byKey, state.keys[i], &node);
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
    FileKeys(state.byKey, state.keys.back(), node.get());
    state.tweens.push_back(std::move(node));
}

void TweenManager::IndexTarget(detail::TweenNode& node) {
    ManagerState& state = State();
    if (node.slot < state.tweens.size() && state.tweens[node.slot].get() == &node) {
        NodeKeys& k = state.keys[node.slot];
        UnfileKeys(state.byKey, k, &node);
        k.target = node.target;
        FileKeys(state.byKey, k, &node);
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
    // Nodes leave the table only in Compact below (or a reset, which keeps them alive until
    // the step ends), so plain pointers are safe here.
    for (std::size_t i = 0; i < count && i < state.tweens.size(); ++i) {
        detail::TweenNode* node = state.tweens[i].get();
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
    state.droppedDuringUpdate.clear();
    Compact();
}

void TweenManager::Reset() {
    ManagerState& state = State();
    for (auto& node : state.tweens) {
        node->MarkKilled(false);
        node->slot = detail::TweenNode::kNoSlot;
    }
    if (state.updating) {
        std::move(state.tweens.begin(), state.tweens.end(), std::back_inserter(state.droppedDuringUpdate));
    }
    state.tweens.clear();
    state.keys.clear();
    state.byKey.Clear();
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
    state.byKey.ForEach(key, [&](detail::TweenNode* node) {
        if (IsLive(*node)) {
            existing.push_back(state.tweens[node->slot]);
        }
    });
    // In row order, which is creation order, the order in which their callbacks run.
    std::sort(existing.begin(), existing.end(),
              [](const auto& a, const auto& b) { return a->slot < b->slot; });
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
    bool found = false;
    state.byKey.ForEach(key, [&](const detail::TweenNode* node) { found = found || IsLive(*node); });
    return found;
}

} // namespace km
