#include "engine/core/component_lifecycle.h"

#include "engine/core/log.h"
#include "engine/core/object_ref.h"
#include "engine/core/routine.h"
#include "engine/core/scheduler.h"

#include <bit>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

namespace km {

namespace {

// Destruction requests that keep coming from OnDestroy would otherwise never end a frame.
constexpr int kMaxDestroyRounds = 64;

struct PendingDestroy {
    ObjectRef<GameObject> object;
    ObjectRef<Component> component;
};

// One bit per registry row, so the frame visits only the rows that may have work instead of
// reading every component. A set bit is a hint (the row is checked when visited and the bit
// cleared when it has no work); a row that gains work always gets its bit set.
class RowBits {
public:
    void Grow(std::size_t rows) { words_.resize((rows + 63) / 64, 0); }
    void Set(std::size_t row) { words_[row / 64] |= std::uint64_t{1} << (row % 64); }
    void Clear(std::size_t row) { words_[row / 64] &= ~(std::uint64_t{1} << (row % 64)); }
    void ClearAll() { words_.assign(words_.size(), 0); }
    // Calls visit(row) for each set row below `end`, in order. The word is read again after
    // every call, so bits that calls set further on are visited and those they clear are not.
    template <class F> void Visit(std::size_t end, F&& visit) {
        std::size_t row = 0;
        while (row < end) {
            const std::size_t w = row / 64;
            const std::uint64_t word = words_[w] & (~std::uint64_t{0} << (row % 64));
            if (word == 0) {
                row = (w + 1) * 64;
                continue;
            }
            const std::size_t found = w * 64 + static_cast<std::size_t>(std::countr_zero(word));
            if (found >= end) {
                return;
            }
            visit(found);
            row = found + 1;
        }
    }

private:
    std::vector<std::uint64_t> words_;
};

struct LifecycleState {
    std::vector<Component*> registry; // creation order; null where a component left
    // Some component became enabled without having started: the next frame looks for it.
    bool startPending = false;
    RowBits toStart;      // enabled, not yet started
    RowBits toUpdate;     // enabled and started, Update not known to be the base's
    RowBits toLateUpdate; // the same for LateUpdate
    std::size_t liveCount = 0;
    int buildDepth = 0;
    int walkDepth = 0; // hierarchy walks in progress: rows must stay where they are
    std::vector<ObjectRef<Component>> buildPending;
    std::vector<PendingDestroy> destroyPending;
};

LifecycleState& State() {
    // Never destroyed: components that outlive main (a singleton in a scene held by another
    // static) unregister here from their destructors during exit, in any order.
    thread_local LifecycleState& s = *new LifecycleState;
    return s;
}

// Game code must not stop the frame: a throwing callback is one log line.
template <class F> void Guarded(const char* what, Component* c, F&& call) {
    try {
        call();
    } catch (const std::exception& e) {
        TQDebug::LogProblem(std::string(what) + " on \"" + (c->gameObject() ? c->gameObject()->name : "?") +
                            "\" threw: " + e.what());
    }
}

// Lists a hierarchy walk fills and drops again. Lifecycle calls made during a walk may start
// another walk, so each one takes its own list from the spares and gives it back.
template <class T> class ScratchList {
public:
    ScratchList() {
        auto& spares = Spares();
        if (!spares.empty()) {
            items = std::move(spares.back());
            spares.pop_back();
        }
    }
    ~ScratchList() {
        items.clear();
        Spares().push_back(std::move(items));
    }
    ScratchList(const ScratchList&) = delete;
    ScratchList& operator=(const ScratchList&) = delete;

    std::vector<T> items;

private:
    static std::vector<std::vector<T>>& Spares() {
        // Never destroyed, like the registry: a walk may run from an exit-time destructor.
        thread_local std::vector<std::vector<T>>& spares = *new std::vector<std::vector<T>>;
        return spares;
    }
};

void CollectSubtree(GameObject* object, std::vector<GameObject*>& out) {
    out.push_back(object);
    Transform* t = object->transform();
    for (std::size_t i = 0; i < t->childCount(); ++i) {
        CollectSubtree(t->GetChild(i)->gameObject(), out);
    }
}

} // namespace

void ComponentLifecycle::NoteWork(Component* c) {
    LifecycleState& s = State();
    const std::size_t row = c->registryIndex_;
    if (row >= s.registry.size() || s.registry[row] != c) {
        return;
    }
    if (!c->started_) {
        s.toStart.Set(row);
        s.startPending = true;
        return;
    }
    if (!c->noUpdate_) {
        s.toUpdate.Set(row);
    }
    if (!c->noLateUpdate_) {
        s.toLateUpdate.Set(row);
    }
}

void ComponentLifecycle::BeginBuild() {
    ++State().buildDepth;
}

void ComponentLifecycle::EndBuild() {
    LifecycleState& s = State();
    if (s.buildDepth == 0 || --s.buildDepth > 0) {
        return;
    }
    // Components added by the lifecycle calls below are no longer inside the batch.
    std::vector<ObjectRef<Component>> pending = std::move(s.buildPending);
    s.buildPending.clear();
    for (auto& ref : pending) {
        if (Component* c = ref.Get()) {
            c->inBuild_ = false;
        }
    }
    for (auto& ref : pending) {
        if (Component* c = ref.Get()) {
            Sync(c);
        }
    }
}

void ComponentLifecycle::OnAttached(Component* c) {
    LifecycleState& s = State();
    c->registryIndex_ = s.registry.size();
    s.registry.push_back(c);
    s.toStart.Grow(s.registry.size());
    s.toUpdate.Grow(s.registry.size());
    s.toLateUpdate.Grow(s.registry.size());
    ++s.liveCount;
    bool accepted = false;
    Guarded("BeforeAwake", c, [&] { accepted = c->BeforeAwake(); });
    c->accepted_ = accepted;
    if (!accepted) {
        RequestDestroy(c);
        return;
    }
    if (s.buildDepth > 0) {
        c->inBuild_ = true;
        s.buildPending.emplace_back(c);
        return;
    }
    Sync(c);
}

void ComponentLifecycle::Sync(Component* c) {
    if (!c->accepted_ || c->destroyed_ || c->inBuild_ || !c->gameObject_) {
        return;
    }
    GameObject* object = c->gameObject_;
    if (!c->awoken_ && object->activeInHierarchy()) {
        c->awoken_ = true;
        Guarded("Awake", c, [&] { c->Awake(); });
        if (c->destroyed_) {
            return;
        }
    }
    const bool want = c->awoken_ && c->enabled_ && object->activeInHierarchy();
    if (want && !c->enableCalled_) {
        c->enableCalled_ = true;
        NoteWork(c);
        Guarded("OnEnable", c, [&] { c->OnEnable(); });
    } else if (!want && c->enableCalled_) {
        c->enableCalled_ = false;
        Guarded("OnDisable", c, [&] { c->OnDisable(); });
    }
}

void ComponentLifecycle::RefreshHierarchy(GameObject* object) {
    LifecycleState& s = State();
    ScratchList<GameObject*> objects;
    CollectSubtree(object, objects.items);
    // Each component with its registry row: it is still there while the row holds it (rows
    // are not reused before Compact, which waits for the walk to end), so lifecycle calls
    // that destroy components on the way are noticed without a weak reference per component.
    ScratchList<std::pair<Component*, std::size_t>> components;
    for (GameObject* o : objects.items) {
        for (auto& c : o->components_) {
            components.items.emplace_back(c.get(), c->registryIndex_);
        }
    }
    auto present = [&s](Component* c, std::size_t row) {
        return row < s.registry.size() && s.registry[row] == c;
    };
    struct Walking {
        int& depth;
        explicit Walking(int& d) : depth(d) { ++depth; }
        ~Walking() { --depth; }
    } walking(s.walkDepth);
    for (auto [c, row] : components.items) {
        if (present(c, row)) {
            Sync(c);
            if (present(c, row) && c->gameObject_ && !c->gameObject_->activeInHierarchy()) {
                Routines::StopAll(c);
            }
        }
    }
}

void ComponentLifecycle::RunStartAndUpdate() {
    LifecycleState& s = State();
    // Components added from here on wait for the next frame.
    const std::size_t count = s.registry.size();
    const bool anyToStart = s.startPending;
    s.startPending = false;
    if (anyToStart) {
        s.toStart.Visit(count, [&](std::size_t i) {
            Component* c = s.registry[i];
            s.toStart.Clear(i);
            if (c && c->enableCalled_ && !c->started_) {
                c->started_ = true;
                NoteWork(c);
                Guarded("Start", c, [&] { c->Start(); });
            }
        });
    }
    s.toUpdate.Visit(count, [&](std::size_t i) {
        Component* c = s.registry[i];
        if (c && c->enableCalled_ && c->started_ && !c->noUpdate_) {
            Guarded("Update", c, [&] { c->Update(); });
            if (s.registry[i] == c && !c->noUpdate_) {
                return;
            }
        }
        s.toUpdate.Clear(i);
    });
}

void ComponentLifecycle::RunLateUpdate() {
    LifecycleState& s = State();
    const std::size_t count = s.registry.size();
    s.toLateUpdate.Visit(count, [&](std::size_t i) {
        Component* c = s.registry[i];
        if (c && c->enableCalled_ && c->started_ && !c->noLateUpdate_) {
            Guarded("LateUpdate", c, [&] { c->LateUpdate(); });
            if (s.registry[i] == c && !c->noLateUpdate_) {
                return;
            }
        }
        s.toLateUpdate.Clear(i);
    });
}

void ComponentLifecycle::Broadcast(const std::function<void(Component&)>& fn) {
    LifecycleState& s = State();
    std::vector<ObjectRef<Component>> targets;
    targets.reserve(s.liveCount);
    for (Component* c : s.registry) {
        if (c && c->enableCalled_) {
            targets.emplace_back(c);
        }
    }
    for (auto& ref : targets) {
        if (Component* c = ref.Get(); c && c->enableCalled_) {
            Guarded("application event", c, [&] { fn(*c); });
        }
    }
}

void ComponentLifecycle::RequestDestroy(GameObject* object) {
    if (object->destroyRequested_) {
        return;
    }
    object->destroyRequested_ = true;
    State().destroyPending.push_back({ObjectRef<GameObject>(object), {}});
}

void ComponentLifecycle::RequestDestroy(Component* component) {
    if (component->destroyRequested_) {
        return;
    }
    component->destroyRequested_ = true;
    State().destroyPending.push_back({{}, ObjectRef<Component>(component)});
}

void ComponentLifecycle::ProcessDestroyRequests() {
    LifecycleState& s = State();
    for (int round = 0; round < kMaxDestroyRounds && !s.destroyPending.empty(); ++round) {
        std::vector<PendingDestroy> batch = std::move(s.destroyPending);
        s.destroyPending.clear();
        for (auto& p : batch) {
            if (GameObject* o = p.object.Get()) {
                DestroyObjectNow(o);
            } else if (Component* c = p.component.Get()) {
                DestroyComponentNow(c);
            }
        }
    }
    Compact();
}

namespace {

// A component that is going stops its routines and delayed calls before its last callbacks.
void TearDown(Component* c) {
    Routines::StopAll(c);
    Scheduler::CancelInvoke(c);
}

} // namespace

void ComponentLifecycle::DestroyComponentNow(Component* c) {
    if (c->destroyed_) {
        return;
    }
    c->destroyRequested_ = true;
    TearDown(c);
    if (c->enableCalled_) {
        c->enableCalled_ = false;
        Guarded("OnDisable", c, [&] { c->OnDisable(); });
    }
    c->destroyed_ = true;
    if (c->awoken_) {
        Guarded("OnDestroy", c, [&] { c->OnDestroy(); });
    }
    // Whatever OnDestroy scheduled for this component dies with it.
    Routines::StopAll(c);
    Scheduler::CancelInvoke(c);
    Unregister(c);
    if (GameObject* owner = c->gameObject_) {
        auto& list = owner->components_;
        for (auto it = list.begin(); it != list.end(); ++it) {
            if (it->get() == c) {
                std::unique_ptr<Component> doomed = std::move(*it);
                list.erase(it);
                break;
            }
        }
    }
}

void ComponentLifecycle::DestroyObjectNow(GameObject* object) {
    std::vector<GameObject*> objects;
    CollectSubtree(object, objects);
    std::vector<ObjectRef<GameObject>> refs(objects.begin(), objects.end());
    for (GameObject* o : objects) {
        o->destroyRequested_ = true;
        Scheduler::CancelInvoke(o);
    }
    // OnDisable everywhere first, then OnDestroy, as a whole hierarchy goes at once.
    std::vector<ObjectRef<Component>> components;
    for (GameObject* o : objects) {
        for (auto& c : o->components_) {
            components.emplace_back(c.get());
        }
    }
    for (auto& ref : components) {
        if (Component* c = ref.Get()) {
            c->destroyRequested_ = true;
            TearDown(c);
            if (c->enableCalled_) {
                c->enableCalled_ = false;
                Guarded("OnDisable", c, [&] { c->OnDisable(); });
            }
        }
    }
    for (auto& ref : components) {
        if (Component* c = ref.Get(); c && !c->destroyed_) {
            c->destroyed_ = true;
            if (c->awoken_) {
                Guarded("OnDestroy", c, [&] { c->OnDestroy(); });
            }
            Routines::StopAll(c);
            Scheduler::CancelInvoke(c);
        }
    }
    if (GameObject* o = refs.front().Get()) {
        std::unique_ptr<GameObject> owned = o->transform_.Detach();
        owned.reset();
    }
}

void ComponentLifecycle::Unregister(Component* c) {
    LifecycleState& s = State();
    if (c->registryIndex_ < s.registry.size() && s.registry[c->registryIndex_] == c) {
        s.registry[c->registryIndex_] = nullptr;
        s.toStart.Clear(c->registryIndex_);
        s.toUpdate.Clear(c->registryIndex_);
        s.toLateUpdate.Clear(c->registryIndex_);
        --s.liveCount;
    }
}

void ComponentLifecycle::Compact() {
    LifecycleState& s = State();
    if (s.liveCount == s.registry.size() || s.walkDepth > 0) {
        return;
    }
    std::size_t out = 0;
    for (Component* c : s.registry) {
        if (c) {
            c->registryIndex_ = out;
            s.registry[out++] = c;
        }
    }
    s.registry.resize(out);
    // Rows moved: the work bits are laid out again from the components themselves.
    s.toStart.ClearAll();
    s.toUpdate.ClearAll();
    s.toLateUpdate.ClearAll();
    for (Component* c : s.registry) {
        if (c->enableCalled_) {
            NoteWork(c);
        }
    }
}

void ComponentLifecycle::Reset() {
    LifecycleState& s = State();
    s.buildDepth = 0;
    s.buildPending.clear();
    s.destroyPending.clear();
    Compact();
}

} // namespace km
