// An object in a scene: a name, an active flag, a Transform and components. Objects are made
// with GameObject::Create and owned by their scene (children by their parent's transform).
// Destroy is deferred to the end of the frame and takes the children along; hold an
// ObjectRef<GameObject> to notice that an object is gone.
#pragma once

#include "engine/core/cached_cast.h"
#include "engine/core/component.h"
#include "engine/core/engine_object.h"
#include "engine/core/transform.h"

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace km {

class Scene;

class GameObject final : public EngineObject {
    struct Key {};

public:
    // A new active object, a child of `parent` (in the parent's scene) or, without a parent,
    // a root of the scene being built or else of the active scene (an empty "Untitled" scene
    // is made when no scene is loaded).
    static GameObject* Create(std::string name, GameObject* parent = nullptr);
    // A new root object of that scene.
    static GameObject* Create(std::string name, Scene& scene);
    // Deferred: at the end of this frame, or after `delaySeconds` of game time. Null is a
    // no-op; destroying twice is harmless.
    static void Destroy(GameObject* object, float delaySeconds = 0.0f);
    static void Destroy(Component* component, float delaySeconds = 0.0f);
    // SceneManager::FindObject: an active object by name or by path "Parent/Child".
    static GameObject* Find(std::string_view nameOrPath);

    GameObject(Key, std::string name);
    ~GameObject() override;

    std::string name;
    std::string tag;
    bool CompareTag(std::string_view value) const { return tag == value; }

    Transform* transform() { return &transform_; }
    const Transform* transform() const { return &transform_; }
    // The scene that owns this object (its root's scene).
    Scene* scene() const;

    bool activeSelf() const { return activeSelf_; }
    // Active itself and every parent active.
    bool activeInHierarchy() const;
    // Calls OnEnable/OnDisable on the components (and the children's) whose active state
    // changes; deactivating stops their routines.
    void SetActive(bool active);
    // True from Destroy (or its parent's) until the object is freed at the end of the frame.
    bool destroyRequested() const;

    // Constructs T(args...) on this object; Awake and OnEnable follow as Component says.
    template <class T, class... Args> T* AddComponent(Args&&... args);
    template <class T> T* GetComponent() const;
    template <class T> std::vector<T*> GetComponents() const;
    // Depth first, this object first; inactive objects are skipped unless includeInactive.
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    // The same search into a list of the caller's (appended to, in the same order).
    template <class T>
    void AppendComponentsInChildren(std::vector<T*>& found, bool includeInactive = false) const;
    // This object first, then up the parents.
    template <class T> T* GetComponentInParent() const;

    std::size_t componentCount() const { return components_.size(); }
    Component* GetComponentAt(std::size_t index) const { return components_[index].get(); }

private:
    friend class Transform;
    friend class Scene;
    friend class SceneManager;
    friend struct ComponentLifecycle;

    Component* Attach(std::unique_ptr<Component> component);
    // Makes gameObject() valid inside component constructors run by AddComponent.
    struct ConstructingScope {
        explicit ConstructingScope(GameObject* owner);
        ~ConstructingScope();
        GameObject* previous;
    };

    Transform transform_{this};
    Scene* scene_ = nullptr; // set on roots only
    bool activeSelf_ = true;
    bool destroyRequested_ = false;
    std::vector<std::unique_ptr<Component>> components_;
};

// ---- templates -------------------------------------------------------------------------

template <class T, class... Args> T* GameObject::AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>, "AddComponent needs a Component type");
    std::unique_ptr<T> component;
    {
        ConstructingScope scope(this);
        component = std::make_unique<T>(std::forward<Args>(args)...);
    }
    T* raw = component.get();
    Attach(std::move(component));
    return raw;
}

template <class T> T* GameObject::GetComponent() const {
    for (const auto& c : components_) {
        if (auto* t = CachedCast<T>(c.get())) {
            return t;
        }
    }
    return nullptr;
}

template <class T> std::vector<T*> GameObject::GetComponents() const {
    std::vector<T*> found;
    for (const auto& c : components_) {
        if (auto* t = CachedCast<T>(c.get())) {
            found.push_back(t);
        }
    }
    return found;
}

template <class T> T* GameObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy()) {
        return nullptr;
    }
    if (T* t = GetComponent<T>()) {
        return t;
    }
    for (std::size_t i = 0; i < transform_.childCount(); ++i) {
        if (T* t = transform_.GetChild(i)->gameObject()->GetComponentInChildren<T>(includeInactive)) {
            return t;
        }
    }
    return nullptr;
}

template <class T> std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> found;
    AppendComponentsInChildren(found, includeInactive);
    return found;
}

template <class T>
void GameObject::AppendComponentsInChildren(std::vector<T*>& found, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy()) {
        return;
    }
    for (const auto& c : components_) {
        if (auto* t = CachedCast<T>(c.get())) {
            found.push_back(t);
        }
    }
    for (std::size_t i = 0; i < transform_.childCount(); ++i) {
        transform_.GetChild(i)->gameObject()->AppendComponentsInChildren(found, includeInactive);
    }
}

template <class T> T* GameObject::GetComponentInParent() const {
    for (const Transform* t = &transform_; t; t = t->parent()) {
        if (T* c = t->gameObject()->GetComponent<T>()) {
            return c;
        }
    }
    return nullptr;
}

template <class T> T* Component::GetComponent() const {
    return gameObject_->GetComponent<T>();
}
template <class T> std::vector<T*> Component::GetComponents() const {
    return gameObject_->GetComponents<T>();
}
template <class T> T* Component::GetComponentInChildren(bool includeInactive) const {
    return gameObject_->GetComponentInChildren<T>(includeInactive);
}
template <class T> T* Component::GetComponentInParent() const {
    return gameObject_->GetComponentInParent<T>();
}

} // namespace km
