#include "engine/tween/tween_node.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace km::detail {

namespace {

// Beyond this many whole cycles in one step (tiny cycles, huge step) the skipped ones are not
// replayed one by one.
constexpr int kMaxCatchUpCycles = 64;
// Frame steps are floats summed in doubles; a boundary within a microsecond counts as reached,
// so a 0.3 s tween stepped by 0.1 s ends in the third step, not the fourth.
constexpr double kTimeEpsilon = 1e-6;

// Copies before calling so a callback may replace or clear itself.
void Raise(const std::function<void()>& callback) {
    if (callback) {
        auto copy = callback;
        copy();
    }
}

} // namespace

double TweenNode::FullDuration() const {
    if (IsInfinite()) {
        return std::numeric_limits<double>::infinity();
    }
    return static_cast<double>(delay) + static_cast<double>(duration) * std::max(loops, 1);
}

void TweenNode::Advance(double seconds) {
    if (killed || paused || completed) {
        return;
    }
    seconds *= timeScale;
    if (delayElapsed < delay) {
        delayElapsed += seconds;
        if (delayElapsed + kTimeEpsilon < delay) {
            return;
        }
        seconds = std::max(delayElapsed - delay, 0.0);
        delayElapsed = delay;
    }
    Goto(position + seconds);
}

void TweenNode::Start() {
    started = true;
    Startup();
    Raise(onStart);
}

void TweenNode::ApplyAt(int cycleIndex, double inCycle) {
    float t = duration > 0.0f ? static_cast<float>(inCycle / duration) : 1.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    if (loopType == LoopType::YOYO && cycleIndex % 2 == 1) {
        t = 1.0f - t;
    }
    const float e = curve ? curve->EvaluateNormalized(t) : Easing::Evaluate(ease, t);
    Apply(e, cycleIndex);
}

void TweenNode::Goto(double pos) {
    if (killed || !LinkAlive()) {
        return;
    }
    if (!started) {
        Start();
        if (killed) {
            return;
        }
    }
    pos = std::max(pos, 0.0);
    const int lastCycle = std::max(loops, 1) - 1;
    int targetCycle = 0;
    double inCycle = 0.0;
    bool finishing = false;
    if (duration <= 0.0f) {
        targetCycle = IsInfinite() ? 0 : lastCycle;
        finishing = true;
    } else if (!IsInfinite() && pos + kTimeEpsilon >= static_cast<double>(duration) * (lastCycle + 1)) {
        pos = static_cast<double>(duration) * (lastCycle + 1);
        targetCycle = lastCycle;
        inCycle = duration;
        finishing = true;
    } else {
        targetCycle = static_cast<int>(std::floor((pos + kTimeEpsilon) / duration));
        inCycle = std::max(pos - static_cast<double>(targetCycle) * duration, 0.0);
    }

    if (cycle < 0) {
        cycle = 0;
        BeginCycle(0);
    }
    if (targetCycle - cycle > kMaxCatchUpCycles) {
        cycle = targetCycle - 1;
    }
    while (cycle < targetCycle) {
        ApplyAt(cycle, duration);
        if (killed) {
            return;
        }
        Raise(onStepComplete);
        if (killed) {
            return;
        }
        ++cycle;
        BeginCycle(cycle);
    }
    // Only a sequence playing backwards moves a child back over a cycle boundary.
    cycle = std::min(cycle, targetCycle);

    position = pos;
    ApplyAt(cycle, inCycle);
    if (killed) {
        return;
    }
    Raise(onUpdate);
    if (killed) {
        return;
    }
    if (finishing) {
        if (!completed) {
            completed = true;
            Raise(onStepComplete);
            if (!killed) {
                Raise(onComplete);
            }
        }
    } else {
        completed = false;
    }
}

void TweenNode::CompleteNow() {
    if (killed || completed) {
        return;
    }
    if (!IsInfinite()) {
        Goto(std::numeric_limits<double>::max());
        return;
    }
    // Endless loops: land on the end of the cycle being played.
    if (!LinkAlive()) {
        return;
    }
    if (!started) {
        Start();
        if (killed) {
            return;
        }
    }
    if (cycle < 0) {
        cycle = 0;
        BeginCycle(0);
    }
    ApplyAt(cycle, duration);
    if (killed) {
        return;
    }
    completed = true;
    Raise(onUpdate);
    Raise(onStepComplete);
    if (!killed) {
        Raise(onComplete);
    }
}

void TweenNode::MarkKilled(bool raiseCallbacks) {
    if (killed) {
        return;
    }
    killed = true;
    if (raiseCallbacks) {
        Raise(onKill);
    }
}

double SequenceNode::ContentDuration() const {
    double end = 0.0;
    for (const Item& item : items) {
        const double length = item.tween ? item.tween->FullDuration() : 0.0;
        end = std::max(end, item.at + length);
    }
    return end;
}

void SequenceNode::MarkKilled(bool raiseCallbacks) {
    if (killed) {
        return;
    }
    TweenNode::MarkKilled(raiseCallbacks);
    for (Item& item : items) {
        if (item.tween) {
            item.tween->MarkKilled(false);
        }
    }
}

void SequenceNode::Startup() {
    contentEnd = ContentDuration();
    duration = static_cast<float>(contentEnd);
    // Stable insertion sort: items are few and mostly laid out in order already, and this one
    // needs no scratch buffer.
    for (std::size_t i = 1; i < items.size(); ++i) {
        for (std::size_t j = i; j > 0 && items[j].at < items[j - 1].at; --j) {
            std::swap(items[j], items[j - 1]);
        }
    }
    local = 0.0;
}

void SequenceNode::BeginCycle(int cycleIndex) {
    for (Item& item : items) {
        item.fired = false;
    }
    if (cycleIndex == 0 || loopType == LoopType::YOYO) {
        return;
    }
    // A restarted cycle puts every child back at its start, last ones first.
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        if (it->tween && it->tween->started) {
            it->tween->Goto(0.0);
        }
    }
    local = 0.0;
}

void SequenceNode::Apply(float e, int /*cycleIndex*/) {
    // Ends are exact so every child reaches its own end with the sequence.
    const double to =
        e >= 1.0f ? contentEnd : std::clamp(static_cast<double>(e) * contentEnd, 0.0, contentEnd);
    const bool forward = to >= local;
    local = to;
    if (forward) {
        for (std::size_t i = 0; i < items.size() && !killed; ++i) {
            Visit(items[i], true);
        }
    } else {
        for (std::size_t i = items.size(); i > 0 && !killed; --i) {
            Visit(items[i - 1], false);
        }
    }
}

void SequenceNode::Visit(Item& item, bool forward) {
    if (!item.tween) {
        if (!item.fired && (forward ? local + kTimeEpsilon >= item.at : local <= item.at + kTimeEpsilon)) {
            item.fired = true;
            Raise(item.callback);
        }
        return;
    }
    TweenNode& child = *item.tween;
    if (child.killed) {
        return;
    }
    const double childLength = child.FullDuration() - child.delay;
    double childPos = local - item.at - child.delay;
    if (childPos + kTimeEpsilon >= childLength) {
        childPos = childLength;
    } else if (std::abs(childPos) < kTimeEpsilon) {
        childPos = 0.0;
    }
    // Children already resting where this step would put them are left alone.
    if (forward) {
        if (childPos < 0.0 && (!child.started || child.position <= 0.0)) {
            return;
        }
        if (child.completed && childPos >= childLength) {
            return;
        }
        child.Goto(std::clamp(childPos, 0.0, childLength));
    } else {
        if (!child.started || (childPos <= 0.0 && child.position <= 0.0)) {
            return;
        }
        if (child.completed && childPos >= childLength) {
            return;
        }
        child.Goto(std::max(childPos, 0.0));
    }
}

} // namespace km::detail
