// One state of an FSM: its name, optional parent and follow-up state, an optional time
// limit and up to three callbacks bound to the owner's methods. An absent callback is skipped.
#pragma once

#include <functional>
#include <string>

namespace km {

struct FSMState {
    using OnEnterSelector = std::function<void()>;
    using OnExecuteSelector = std::function<void()>;
    using OnExitSelector = std::function<void()>;

    // Binds a method of the owner, e.g. FSMState::Bind(this, &GameLayer::fsmWaitForTouchOnExecute).
    // The owner must outlive the machine that holds the state.
    template <class Owner> static std::function<void()> Bind(Owner* owner, void (Owner::*method)()) {
        return [owner, method] { (owner->*method)(); };
    }

    std::string stateName;
    // Empty for a top-level state.
    std::string parentStateName;
    // Where ExitState goes; empty means "back to the parent".
    std::string nextStateName;
    // Time limit in seconds of game time; negative means none.
    float duration = -1.0f;
    OnEnterSelector onEnterSelector;
    OnExecuteSelector onExecuteSelector;
    OnExitSelector onExitSelector;
};

} // namespace km
