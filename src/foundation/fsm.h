// The hierarchical state machine behind the board controller and the scene director.
// States are registered by name and may name a parent, which stays active under its child.
// The owner calls FSMUpdate once per frame; changes come from ChangeState / ExitState, also
// from inside callbacks. A change asked for while another one is running (from an enter or
// exit callback) waits until that one has finished and then runs, in the order asked, before
// the outer call returns: no state is exited twice and no request is lost.
// Faults are one "[FSM PROBLEM]" / "[FSM]" line in the debug log; nothing throws.
#pragma once

#include "foundation/fsm_state.h"

#include <array>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace km {

class FSM {
public:
    // Replaces a state of the same name; the first state added becomes current at once
    // (its enter callback runs inside this call).
    void AddState(FSMState aState);
    // Refused for the current state.
    void RemoveState(const std::string& aStateName);

    std::string GetCurrentStateName() const;
    // True for the current state and each of its ancestors.
    bool IsStateActive(const std::string& aStateName) const;

    // The per-frame step: advances the state's time by Time::deltaTime(), runs its execute
    // callback, then leaves it (ExitState) when its duration has run out.
    void FSMUpdate();

    void Pause(bool flag) { running = !flag; }
    bool IsRunning() const { return running; }

    // For execute callbacks: true on the first call in a state, then at most once per
    // intervalTime seconds of the state's elapsed time.
    bool RunAtInterval(float intervalTime);

    // Steps out to the deepest common ancestor (one exit callback per step, innermost first),
    // then in to the target (one enter callback per step, outermost first).
    void ChangeState(const std::string& aStateName);
    // To the current state's nextStateName, else back to its parent.
    void ExitState();

    float CurrentStateElapsedTime() const { return currentStateElapsedTime; }

private:
    using StatePtr = std::shared_ptr<FSMState>;

    StatePtr GetStateByName(const std::string& aStateName) const;
    void ChangeSingleState(const std::string& aStateName);
    void RunChange(const StatePtr& target);
    void RunPendingChanges();
    // The state followed by its registered ancestors; stops (with a log line) when a parent
    // chain loops back on itself. Holds the chain in place for the usual few levels.
    class Chain {
    public:
        void push_back(StatePtr state);
        std::size_t size() const { return count; }
        const StatePtr& operator[](std::size_t i) const { return i < kInline ? first[i] : more[i - kInline]; }
        bool Contains(const FSMState* state) const;

    private:
        static constexpr std::size_t kInline = 6;
        std::array<StatePtr, kInline> first;
        std::vector<StatePtr> more;
        std::size_t count = 0;
    };
    void AncestorChain(const StatePtr& state, Chain& chain) const;
    std::string CurrentNameForLog() const;

    StatePtr currentState;
    // Shared so that a state replaced or removed from inside its own callback stays alive
    // until that callback returns.
    std::map<std::string, StatePtr, std::less<>> states;
    bool running = true;
    float currentStateElapsedTime = 0.0f;
    float intervalLastExecutionTime = 0.0f;

    // Nesting depth of changes in progress and the requests made meanwhile.
    int changeDepth = 0;
    std::deque<std::string> pendingChanges;
};

} // namespace km
