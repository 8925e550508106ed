/*
 * Connects a component to its owner and forwards its requests: enabling goes to
 * ComponentLifecycle, delayed calls to Scheduler, coroutines to Routines and destruction to
 * GameObject. The owner comes from a thread-local set by ConstructingScope, which must be open
 * while the constructor runs.
 */
#include "engine/core/component.h"

#include "engine/core/component_lifecycle.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scheduler.h"

namespace km {

namespace {

thread_local GameObject* constructingOwner = nullptr;

} // namespace

GameObject::ConstructingScope::ConstructingScope(GameObject* owner) : previous(constructingOwner) {
    constructingOwner = owner;
}

GameObject::ConstructingScope::~ConstructingScope() {
    // Restores the outer owner instead of null, so a constructor may add further components and
    // scopes can nest.
    constructingOwner = previous;
}

Component::Component() : gameObject_(constructingOwner) {}

Component::~Component() {
    // Does nothing if DestroyComponentNow has already emptied the registry row.
    ComponentLifecycle::Unregister(this);
}

Transform* Component::transform() const {
    return gameObject_ ? gameObject_->transform() : nullptr;
}

void Component::SetEnabled(bool value) {
    if (enabled_ == value) {
        return;
    }
    enabled_ = value;
    // On an inactive object just the flag changes; Sync calls OnEnable once the object is active
    // too.
    ComponentLifecycle::Sync(this);
}

bool Component::isActiveAndEnabled() const {
    // Reads the lifecycle's record, so it stays false while a builder holds the component back.
    return enableCalled_;
}

void Component::Invoke(std::string name, float delaySeconds, std::function<void()> fn, TimeMode mode) {
    // Passing this as owner lets TearDown cancel the calls.
    Scheduler::Invoke(this, std::move(name), delaySeconds, std::move(fn), mode);
}

void Component::InvokeRepeating(std::string name, float delaySeconds, float intervalSeconds,
                                std::function<void()> fn, TimeMode mode) {
    Scheduler::InvokeRepeating(this, std::move(name), delaySeconds, intervalSeconds, std::move(fn), mode);
}

void Component::CancelInvoke(std::string_view name) {
    Scheduler::CancelInvoke(this, name);
}
void Component::CancelInvoke() {
    Scheduler::CancelInvoke(this);
}
bool Component::IsInvoking(std::string_view name) const {
    return Scheduler::IsInvoking(this, name);
}
bool Component::IsInvoking() const {
    return Scheduler::IsInvoking(this);
}

RoutineHandle Component::StartCoroutine(Routine routine) {
    if (destroyed_ || !gameObject_ || !gameObject_->activeInHierarchy()) {
        TQDebug::LogWarning("StartCoroutine: \"" + (gameObject_ ? gameObject_->name : std::string("?")) +
                            "\" is inactive or destroyed; the routine does not run");
        return {};
    }
    return Routines::Start(std::move(routine), this);
}

void Component::StopCoroutine(RoutineHandle handle) {
    Routines::Stop(handle);
}
void Component::StopAllCoroutines() {
    Routines::StopAll(this);
}

void Component::Destroy(Component* component, float delaySeconds) {
    GameObject::Destroy(component, delaySeconds);
}
void Component::Destroy(GameObject* object, float delaySeconds) {
    GameObject::Destroy(object, delaySeconds);
}

} // namespace km
