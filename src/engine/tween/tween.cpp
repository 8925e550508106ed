/*
 * Forwards the handle calls to the shared node that holds a tween's state. Setters and queries
 * peek at the node without owning it and do nothing, or return a default, once it is dead. Killing
 * takes a share instead, because callbacks run on that path. Options that shape the timeline are
 * refused with a logged problem after the start. Sequence edits pass one gate, place items by time
 * and refresh the node's duration, which the next append builds on. Nothing here advances time:
 * the manager steps the nodes.
 */
#include "engine/tween/tween.h"

#include "engine/core/engine_object.h"
#include "engine/core/log.h"
#include "engine/tween/tween_manager.h"
#include "engine/tween/tween_node.h"

#include <cmath>
#include <limits>
#include <string>

namespace km {

namespace {

bool Alive(const std::shared_ptr<detail::TweenNode>& node) {
    return node && !node->killed;
}

bool Alive(const detail::TweenNode* node) {
    return node && !node->killed;
}

void Problem(const char* operation, const char* what) {
    TQDebug::LogProblem(std::string("Tween.") + operation + ": " + what);
}

} // namespace

// The raw pointer is stored once so Peek can skip locking; it may be used only while the weak
// pointer has not expired.
Tween::Tween(const std::shared_ptr<detail::TweenNode>& node) : node(node), raw(node.get()) {}

bool Tween::IsActive() const {
    return Alive(Peek());
}

bool Tween::IsPlaying() const {
    auto* n = Peek();
    // The node sets started when its delay has run out, so a tween still waiting is active but not
    // playing.
    return Alive(n) && !n->paused && n->started;
}

bool Tween::IsPaused() const {
    auto* n = Peek();
    return Alive(n) && n->paused;
}

float Tween::Duration() const {
    auto* n = Peek();
    return n ? n->duration : 0.0f;
}

float Tween::FullDuration() const {
    auto* n = Peek();
    if (!n) {
        return 0.0f;
    }
    return n->IsInfinite() ? std::numeric_limits<float>::infinity() : static_cast<float>(n->FullDuration());
}

float Tween::Elapsed() const {
    auto* n = Peek();
    return n ? static_cast<float>(n->position) : 0.0f;
}

int Tween::CompletedLoops() const {
    auto* n = Peek();
    if (!n || !n->started) {
        return 0;
    }
    // On completion cycle stays at the last index: with 3 loops it is 2, so the loop count is
    // returned instead.
    return n->completed ? std::max(n->loops, 1) : std::max(n->cycle, 0);
}

Tween& Tween::SetDelay(float seconds) {
    if (auto* n = Peek(); Alive(n)) {
        // Advance compares the elapsed delay with this value on each step, so raising it later
        // would make a moving tween wait again.
        if (n->started) {
            Problem("SetDelay", "the tween has already started");
        } else {
            n->delay = std::max(seconds, 0.0f);
        }
    }
    return *this;
}

Tween& Tween::SetEase(Ease ease) {
    if (auto* n = Peek(); Alive(n)) {
        n->ease = ease;
        // ApplyAt prefers a curve over the ease, so an old curve would hide the new ease.
        n->curve.reset();
    }
    return *this;
}

Tween& Tween::SetEase(const AnimationCurve& curve) {
    if (auto* n = Peek(); Alive(n)) {
        // The node owns its own copy, so the caller's curve may go away.
        n->curve = std::make_shared<const AnimationCurve>(curve);
    }
    return *this;
}

Tween& Tween::SetLoops(int loops, LoopType type) {
    if (auto* n = Peek(); Alive(n)) {
        if (n->started) {
            Problem("SetLoops", "the tween has already started");
        } else {
            // Zero becomes one cycle. A negative count becomes -1, or 1 when the tween is already
            // inside a sequence, whose length has to stay finite.
            n->loops = loops < 0 ? (n->nested ? 1 : -1) : std::max(loops, 1);
            n->loopType = type;
        }
    }
    return *this;
}

Tween& Tween::SetRelative(bool relative) {
    if (auto* n = Peek(); Alive(n)) {
        if (n->started) {
            Problem("SetRelative", "the tween has already started");
        } else {
            n->relative = relative;
        }
    }
    return *this;
}

Tween& Tween::SetUpdate(UpdateType type) {
    if (auto* n = Peek(); Alive(n)) {
        n->updateType = type;
    }
    return *this;
}

Tween& Tween::SetTimeScale(float scale) {
    if (auto* n = Peek(); Alive(n)) {
        // Negative scales are held at 0, so time never runs backwards. The scale applies to the
        // delay as well.
        n->timeScale = std::max(scale, 0.0f);
    }
    return *this;
}

Tween& Tween::SetTarget(const void* key) {
    if (auto* n = Peek(); Alive(n)) {
        n->target = key;
        // The manager finds tweens by a stored copy of the key; without refiling, a kill by the
        // new key would miss this one.
        TweenManager::IndexTarget(*n);
    }
    return *this;
}

Tween& Tween::SetLink(TweenLink alive) {
    if (auto* n = Peek(); Alive(n)) {
        n->link = std::move(alive);
    }
    return *this;
}

Tween& Tween::SetLink(const EngineObject& object) {
    if (auto* n = Peek(); Alive(n)) {
        // An explicit link replaces one a sequence took from its children.
        n->linkToken = object.WeakToken();
        // The flag also stops AddItem from replacing this link with a child's.
        n->hasLinkToken = true;
    }
    return *this;
}

Tween& Tween::SetOrientToPath(float angleOffsetDegrees) {
    if (auto* n = Peek(); Alive(n) && !n->SetOrientToPath(angleOffsetDegrees)) {
        Problem("SetOrientToPath", "only path tweens follow a path");
    }
    return *this;
}

Tween& Tween::OnStart(std::function<void()> callback) {
    if (auto* n = Peek(); Alive(n)) {
        n->onStart = std::move(callback);
    }
    return *this;
}

Tween& Tween::OnUpdate(std::function<void()> callback) {
    if (auto* n = Peek(); Alive(n)) {
        n->onUpdate = std::move(callback);
    }
    return *this;
}

Tween& Tween::OnStepComplete(std::function<void()> callback) {
    if (auto* n = Peek(); Alive(n)) {
        n->onStepComplete = std::move(callback);
    }
    return *this;
}

Tween& Tween::OnComplete(std::function<void()> callback) {
    if (auto* n = Peek(); Alive(n)) {
        n->onComplete = std::move(callback);
    }
    return *this;
}

Tween& Tween::OnKill(std::function<void()> callback) {
    if (auto* n = Peek(); Alive(n)) {
        n->onKill = std::move(callback);
    }
    return *this;
}

void Tween::Kill(bool complete) {
    // A completion or kill callback may reset the manager or drop other handles; this share keeps
    // the node in memory until the method returns.
    auto n = Lock();
    if (!Alive(n)) {
        return;
    }
    if (n->nested) {
        Problem("Kill", "a tween inside a sequence is controlled by its sequence");
        return;
    }
    // With the linked object gone, neither the end value nor any callback may touch it.
    if (!n->LinkAlive()) {
        n->MarkKilled(false);
        return;
    }
    if (complete) {
        n->CompleteNow();
    }
    // If a completion callback already killed the tween, this returns at once, so OnKill is raised
    // only once.
    n->MarkKilled(true);
}

void Tween::Complete() {
    Kill(true);
}

void Tween::Pause() {
    if (auto* n = Peek(); Alive(n)) {
        n->paused = true;
    }
}

void Tween::Play() {
    if (auto* n = Peek(); Alive(n)) {
        n->paused = false;
    }
}

bool Tween::operator==(const Tween& other) const {
    // Compares ownership, not addresses, so handles to the same dead tween still match and a
    // reused address cannot. Two empty handles are equal.
    return !node.owner_before(other.node) && !other.node.owner_before(node);
}

detail::SequenceNode* Sequence::LockForEdit(const char* operation) const {
    // The cast is unchecked: a Sequence handle must hold a SequenceNode.
    auto* n = static_cast<detail::SequenceNode*>(Peek());
    if (!Alive(n)) {
        return nullptr;
    }
    if (n->started) {
        Problem(operation, "the sequence has already started");
        return nullptr;
    }
    return n;
}

void Sequence::AddItem(double at, const Tween& tween, const char* operation) {
    auto* sequence = LockForEdit(operation);
    if (!sequence) {
        return;
    }
    auto child = tween.Lock();
    if (!Alive(child)) {
        Problem(operation, "the tween is not active");
        return;
    }
    if (child.get() == sequence) {
        Problem(operation, "a sequence cannot contain itself");
        return;
    }
    if (child->nested || child->started) {
        Problem(operation, "the tween already runs on its own or in another sequence");
        return;
    }
    if (child->IsInfinite()) {
        Problem(operation, "endless loops inside a sequence play once");
        // An endless child would give the timeline an infinite length.
        child->loops = 1;
    }
    // The manager skips nested nodes and drops them from its table at the next compaction; the
    // share stored in the item then keeps the child alive.
    child->nested = true;
    // Callbacks of a sequence usually reach into the object its tweens move: without a link of
    // its own, the sequence dies with the first linked child's object.
    if (!sequence->hasLinkToken && child->hasLinkToken) {
        sequence->linkToken = child->linkToken;
        sequence->hasLinkToken = true;
    }
    sequence->items.push_back({child, nullptr, std::max(at, 0.0), false});
    sequence->lastItemStart = std::max(at, 0.0);
    // The length includes the child's delay. A 0.3 s tween followed by an appended 0.2 s one with
    // a 0.1 s delay gives 0.3 + 0.1 + 0.2 = 0.6 s.
    sequence->duration = static_cast<float>(sequence->ContentDuration());
}

Sequence& Sequence::Append(const Tween& tween) {
    // The current end must be read before AddItem changes it, hence the check here as well as
    // there.
    if (auto* n = LockForEdit("Append")) {
        AddItem(n->ContentDuration(), tween, "Append");
    }
    return *this;
}

Sequence& Sequence::Join(const Tween& tween) {
    if (auto* n = LockForEdit("Join")) {
        AddItem(n->lastItemStart, tween, "Join");
    }
    return *this;
}

Sequence& Sequence::Insert(float atSeconds, const Tween& tween) {
    // Negative times are raised to 0 in AddItem.
    AddItem(atSeconds, tween, "Insert");
    return *this;
}

Sequence& Sequence::AppendInterval(float seconds) {
    if (auto* n = LockForEdit("AppendInterval")) {
        // An empty slot: a callback-less marker that only lengthens the timeline.
        const double at = n->ContentDuration() + std::max(seconds, 0.0f);
        n->items.push_back({nullptr, nullptr, at, false});
        n->duration = static_cast<float>(n->ContentDuration());
    }
    return *this;
}

Sequence& Sequence::PrependInterval(float seconds) {
    if (auto* n = LockForEdit("PrependInterval")) {
        const double shift = std::max(seconds, 0.0f);
        for (auto& item : n->items) {
            item.at += shift;
        }
        // Moves along with the items so that a later Join still lines up with its tween.
        n->lastItemStart += shift;
        // Keeps the gap even when nothing was added yet.
        n->items.push_back({nullptr, nullptr, shift, false});
        n->duration = static_cast<float>(n->ContentDuration());
    }
    return *this;
}

Sequence& Sequence::AppendCallback(std::function<void()> callback) {
    if (auto* n = LockForEdit("AppendCallback")) {
        // The marker sits exactly at the current end, so the duration does not change. Startup
        // sorts stably, so items sharing a time keep the order they were added in.
        const double at = n->ContentDuration();
        n->items.push_back({nullptr, std::move(callback), at, false});
    }
    return *this;
}

Sequence& Sequence::InsertCallback(float atSeconds, std::function<void()> callback) {
    if (auto* n = LockForEdit("InsertCallback")) {
        const double at = std::max(atSeconds, 0.0f);
        n->items.push_back({nullptr, std::move(callback), at, false});
        // A callback placed past the last tween lengthens the sequence: at 2 s in a 1.5 s timeline
        // it makes it 2 s.
        n->duration = static_cast<float>(n->ContentDuration());
    }
    return *this;
}

} // namespace km
