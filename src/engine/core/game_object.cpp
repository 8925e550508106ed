/*
 * Handles object creation, ownership and the state that depends on the parent chain. New objects
 * go into their parent's child list or a scene's root list, which owns them from then on. Destroy
 * only files a request, at once or through the Scheduler, and ComponentLifecycle takes it from
 * there. Scene, active state and pending destruction are worked out by climbing the parents, so a
 * child needs no copy of them.
 */
#include "engine/core/game_object.h"

#include "engine/core/component_lifecycle.h"
#include "engine/core/object_ref.h"
#include "engine/core/scene.h"
#include "engine/core/scene_manager.h"
#include "engine/core/scheduler.h"

namespace km {

namespace {

constexpr const char* kDelayedDestroyCall = "km.DelayedDestroy";

} // namespace

GameObject::GameObject(Key, std::string objectName) : name(std::move(objectName)) {}

GameObject::~GameObject() {
    // Children first, while this object still exists for them to point at.
    transform_.children_.clear();
    // Own components go after the children, so a child's teardown can still reach them.
    components_.clear();
}

GameObject* GameObject::Create(std::string name, GameObject* parent) {
    if (parent) {
        auto object = std::make_unique<GameObject>(Key{}, std::move(name));
        GameObject* raw = object.get();
        // scene_ stays null here: a child finds its scene through its root.
        raw->transform_.parent_ = &parent->transform_;
        parent->transform_.children_.push_back(std::move(object));
        return raw;
    }
    return Create(std::move(name), SceneManager::TargetSceneForNewObjects());
}

GameObject* GameObject::Create(std::string name, Scene& scene) {
    auto object = std::make_unique<GameObject>(Key{}, std::move(name));
    GameObject* raw = object.get();
    raw->scene_ = &scene;
    scene.roots_.push_back(std::move(object));
    return raw;
}

void GameObject::Destroy(GameObject* object, float delaySeconds) {
    if (!object) {
        return;
    }
    if (delaySeconds > 0.0f) {
        ObjectRef<GameObject> ref(object);
        // The lambda holds a weak reference because the object may be freed before the delay runs
        // out; the request is then skipped.
        Scheduler::Invoke(object, kDelayedDestroyCall, delaySeconds, [ref] {
            if (GameObject* o = ref.Get()) {
                ComponentLifecycle::RequestDestroy(o);
            }
        });
        return;
    }
    ComponentLifecycle::RequestDestroy(object);
}

void GameObject::Destroy(Component* component, float delaySeconds) {
    if (!component) {
        return;
    }
    if (delaySeconds > 0.0f) {
        ObjectRef<Component> ref(component);
        Scheduler::Invoke(component, kDelayedDestroyCall, delaySeconds, [ref] {
            if (Component* c = ref.Get()) {
                ComponentLifecycle::RequestDestroy(c);
            }
        });
        return;
    }
    ComponentLifecycle::RequestDestroy(component);
}

GameObject* GameObject::Find(std::string_view nameOrPath) {
    return SceneManager::FindObject(nameOrPath);
}

Scene* GameObject::scene() const {
    const Transform* t = &transform_;
    while (t->parent()) {
        t = t->parent();
    }
    return t->gameObject()->scene_;
}

bool GameObject::activeInHierarchy() const {
    for (const Transform* t = &transform_; t; t = t->parent()) {
        if (!t->gameObject()->activeSelf_) {
            return false;
        }
    }
    return true;
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) {
        return;
    }
    // Stored first, because the refresh works from the new active state.
    activeSelf_ = active;
    ComponentLifecycle::RefreshHierarchy(this);
}

bool GameObject::destroyRequested() const {
    // Climbing covers the children of an object marked for destruction, whose own flag may be
    // unset.
    for (const Transform* t = &transform_; t; t = t->parent()) {
        if (t->gameObject()->destroyRequested_) {
            return true;
        }
    }
    return false;
}

Component* GameObject::Attach(std::unique_ptr<Component> component) {
    Component* raw = component.get();
    raw->gameObject_ = this;
    // Owner and list entry come first, so lifecycle calls made from OnAttached find the component
    // in place.
    components_.push_back(std::move(component));
    ComponentLifecycle::OnAttached(raw);
    return raw;
}

} // namespace km
