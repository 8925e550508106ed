#include "foundation/fsm.h"

#include "engine/core/log.h"
#include "engine/core/time.h"

#include <algorithm>

namespace km {

namespace {

// Counts a change in progress for as long as it lives.
class DepthGuard {
public:
    explicit DepthGuard(int& depth) : depth(depth) { ++depth; }
    ~DepthGuard() { --depth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

private:
    int& depth;
};

} // namespace

void FSM::AddState(FSMState aState) {
    auto state = std::make_shared<FSMState>(std::move(aState));
    const std::string name = state->stateName;
    states.erase(name);
    states.emplace(name, state);
    if (currentState && currentState->stateName == name) {
        // The replacement takes the old one's place without callbacks; the old object is
        // kept by whoever is still running its callback.
        currentState = state;
        return;
    }
    if (!currentState) {
        {
            DepthGuard guard(changeDepth);
            ChangeSingleState(name);
        }
        if (changeDepth == 0) {
            RunPendingChanges();
        }
    }
}

void FSM::RemoveState(const std::string& aStateName) {
    if (currentState && currentState->stateName == aStateName) {
        TQDebug::Log("[FSM] Can't remove current state: " + aStateName);
        return;
    }
    states.erase(aStateName);
}

std::string FSM::GetCurrentStateName() const {
    return currentState ? currentState->stateName : std::string();
}

bool FSM::IsStateActive(const std::string& aStateName) const {
    if (!currentState) {
        return false;
    }
    Chain chain;
    AncestorChain(currentState, chain);
    for (std::size_t i = 0; i < chain.size(); ++i) {
        if (chain[i]->stateName == aStateName) {
            return true;
        }
    }
    return false;
}

void FSM::FSMUpdate() {
    if (!currentState || !running) {
        return;
    }
    currentStateElapsedTime += Time::deltaTime();
    const StatePtr executing = currentState;
    if (executing->onExecuteSelector) {
        executing->onExecuteSelector();
    }
    // Judged against the state that is current after the callback, which may have changed it.
    if (currentState && currentState->duration >= 0.0f && currentState->duration < currentStateElapsedTime) {
        ExitState();
    }
}

bool FSM::RunAtInterval(float intervalTime) {
    const float elapsed = currentStateElapsedTime;
    const float last = intervalLastExecutionTime;
    if (last == 0.0f || elapsed >= last + intervalTime) {
        intervalLastExecutionTime = elapsed;
        return true;
    }
    return false;
}

void FSM::ChangeState(const std::string& aStateName) {
    const StatePtr target = GetStateByName(aStateName);
    if (!target) {
        TQDebug::Log("[FSM PROBLEM] Change State problem - " + CurrentNameForLog());
        return;
    }
    if (changeDepth > 0) {
        // Asked from a callback of a change in progress: carrying it out now would exit a
        // state that is being exited, or be undone by the rest of the outer change.
        pendingChanges.push_back(aStateName);
        return;
    }
    {
        DepthGuard guard(changeDepth);
        RunChange(target);
    }
    RunPendingChanges();
}

void FSM::ExitState() {
    if (!currentState) {
        TQDebug::Log("[FSM PROBLEM] Exit State problem - " + CurrentNameForLog());
        return;
    }
    if (!currentState->nextStateName.empty()) {
        ChangeState(currentState->nextStateName);
    } else if (!currentState->parentStateName.empty()) {
        ChangeState(currentState->parentStateName);
    } else {
        TQDebug::Log("[FSM PROBLEM] Exit State problem - " + currentState->stateName);
    }
}

FSM::StatePtr FSM::GetStateByName(const std::string& aStateName) const {
    const auto found = states.find(aStateName);
    return found == states.end() ? nullptr : found->second;
}

void FSM::RunChange(const StatePtr& target) {
    // Entry path, outermost ancestor first (the chain runs innermost first). The states are
    // held, and each step finds its state again by name, so a callback that replaces or
    // removes a state further on is seen as before.
    Chain targetChain;
    AncestorChain(target, targetChain);
    std::array<bool, 64> inlineCommon{};
    std::vector<bool> moreCommon;
    auto common = [&](std::size_t i) -> bool {
        if (i < inlineCommon.size()) {
            return inlineCommon[i];
        }
        return i - inlineCommon.size() < moreCommon.size() && moreCommon[i - inlineCommon.size()];
    };
    auto setCommon = [&](std::size_t i) {
        if (i < inlineCommon.size()) {
            inlineCommon[i] = true;
            return;
        }
        moreCommon.resize(std::max(moreCommon.size(), i - inlineCommon.size() + 1), false);
        moreCommon[i - inlineCommon.size()] = true;
    };
    Chain exits;
    if (currentState) {
        Chain currentChain;
        AncestorChain(currentState, currentChain);
        for (std::size_t c = 0; c < currentChain.size(); ++c) {
            const StatePtr& state = currentChain[c];
            // First not yet matched entry of the same name, outermost first.
            std::size_t onPath = targetChain.size();
            for (std::size_t k = targetChain.size(); k-- > 0;) {
                if (!common(k) && targetChain[k]->stateName == state->stateName) {
                    onPath = k;
                    break;
                }
            }
            if (onPath == targetChain.size()) {
                exits.push_back(state);
            } else if (state->stateName != target->stateName) {
                setCommon(onPath);
            }
        }
    }
    for (std::size_t i = 0; i < exits.size(); ++i) {
        ChangeSingleState(exits[i]->stateName);
    }
    for (std::size_t k = targetChain.size(); k-- > 0;) {
        if (!common(k)) {
            ChangeSingleState(targetChain[k]->stateName);
        }
    }
}

void FSM::RunPendingChanges() {
    while (!pendingChanges.empty()) {
        const std::string name = pendingChanges.front();
        pendingChanges.pop_front();
        const StatePtr target = GetStateByName(name);
        if (!target) {
            // Removed since it was asked for.
            TQDebug::Log("[FSM PROBLEM] Change State problem - " + CurrentNameForLog());
            continue;
        }
        DepthGuard guard(changeDepth);
        RunChange(target);
    }
}

void FSM::ChangeSingleState(const std::string& aStateName) {
    const StatePtr to = GetStateByName(aStateName);
    if (!to) {
        TQDebug::Log("[FSM PROBLEM] Change Single State problem - " + CurrentNameForLog());
        return;
    }
    const StatePtr from = currentState;
    if (from && from->stateName == aStateName) {
        return;
    }
    bool enter = true;
    bool exit = false;
    if (!from) {
        // The first state: entered only.
    } else if (from->parentStateName == to->parentStateName) {
        // Siblings, or two top-level states.
        exit = true;
    } else if (from->parentStateName == to->stateName) {
        // Back from a child to its parent, which is still entered.
        exit = true;
        enter = false;
    } else if (to->parentStateName != from->stateName) {
        TQDebug::Log("[FSM PROBLEM] Invalid change state " + from->stateName + " -> " + to->stateName);
    }
    if (exit && from->onExitSelector) {
        from->onExitSelector();
    }
    currentState = to;
    if (enter && to->onEnterSelector) {
        to->onEnterSelector();
    }
    currentStateElapsedTime = 0.0f;
    intervalLastExecutionTime = 0.0f;
}

void FSM::Chain::push_back(StatePtr state) {
    if (count < kInline) {
        first[count] = std::move(state);
    } else {
        more.push_back(std::move(state));
    }
    ++count;
}

bool FSM::Chain::Contains(const FSMState* state) const {
    for (std::size_t i = 0; i < count; ++i) {
        if ((*this)[i].get() == state) {
            return true;
        }
    }
    return false;
}

void FSM::AncestorChain(const StatePtr& state, Chain& chain) const {
    chain.push_back(state);
    const FSMState* last = state.get();
    while (!last->parentStateName.empty()) {
        const auto parent = states.find(last->parentStateName);
        if (parent == states.end()) {
            break;
        }
        // A chain that comes back to a state it passed loops for ever; it cannot be longer
        // than the number of states.
        if (chain.Contains(parent->second.get())) {
            TQDebug::Log("[FSM PROBLEM] Parent state loop - " + state->stateName);
            break;
        }
        chain.push_back(parent->second);
        last = parent->second.get();
    }
}

std::string FSM::CurrentNameForLog() const {
    return currentState ? currentState->stateName : "(no state)";
}

} // namespace km
