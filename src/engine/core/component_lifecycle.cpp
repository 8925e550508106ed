#include "engine/core/component_lifecycle.h"

#include "engine/core/log.h"
#include "engine/core/object_ref.h"
#include "engine/core/routine.h"
#include "engine/core/scheduler.h"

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

struct LifecycleState {
    std::vector<Component*> registry; // creation order; null where a component left
    // Some component became enabled without having started: the next frame looks for it.
    bool startPending = false;
    std::size_t liveCount = 0;
    int buildDepth = 0;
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

void CollectSubtree(GameObject* object, std::vector<GameObject*>& out) {
    out.push_back(object);
    Transform* t = object->transform();
    for (std::size_t i = 0; i < t->childCount(); ++i) {
        CollectSubtree(t->GetChild(i)->gameObject(), out);
    }
}

} // namespace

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
        State().startPending = State().startPending || !c->started_;
        Guarded("OnEnable", c, [&] { c->OnEnable(); });
    } else if (!want && c->enableCalled_) {
        c->enableCalled_ = false;
        Guarded("OnDisable", c, [&] { c->OnDisable(); });
    }
}

void ComponentLifecycle::RefreshHierarchy(GameObject* object) {
    std::vector<GameObject*> objects;
    CollectSubtree(object, objects);
    std::vector<ObjectRef<Component>> components;
    for (GameObject* o : objects) {
        for (auto& c : o->components_) {
            components.emplace_back(c.get());
        }
    }
    for (auto& ref : components) {
        if (Component* c = ref.Get()) {
            Sync(c);
            if (ref && c->gameObject_ && !c->gameObject_->activeInHierarchy()) {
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
    for (std::size_t i = 0; anyToStart && i < count; ++i) {
        Component* c = s.registry[i];
        if (c && c->enableCalled_ && !c->started_) {
            c->started_ = true;
            Guarded("Start", c, [&] { c->Start(); });
        }
    }
    for (std::size_t i = 0; i < count; ++i) {
        Component* c = s.registry[i];
        if (c && c->enableCalled_ && c->started_ && !c->noUpdate_) {
            Guarded("Update", c, [&] { c->Update(); });
        }
    }
}

void ComponentLifecycle::RunLateUpdate() {
    LifecycleState& s = State();
    const std::size_t count = s.registry.size();
    for (std::size_t i = 0; i < count; ++i) {
        Component* c = s.registry[i];
        if (c && c->enableCalled_ && c->started_ && !c->noLateUpdate_) {
            Guarded("LateUpdate", c, [&] { c->LateUpdate(); });
        }
    }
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
        --s.liveCount;
    }
}

void ComponentLifecycle::Compact() {
    LifecycleState& s = State();
    if (s.liveCount == s.registry.size()) {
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
}

void ComponentLifecycle::Reset() {
    LifecycleState& s = State();
    s.buildDepth = 0;
    s.buildPending.clear();
    s.destroyPending.clear();
    Compact();
}

} // namespace km
