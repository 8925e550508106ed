// A process-wide manager reached through T::Instance(): finds the existing instance or makes
// an object named after T with one, and keeps it across scene changes (DontDestroyOnLoad).
// A second instance turns itself away when it is added: it gets no lifecycle calls and is
// destroyed at the end of the frame (with its object, when it was the object's only component).
// Use: class Player : public SingletonComponent<Player> { ... };
#pragma once

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/object_ref.h"
#include "engine/core/scene_manager.h"

#include <string>
#include <typeinfo>

namespace km {

namespace detail {

// "Player" for km::Player: the readable name of a type, for singleton objects.
std::string TypeDisplayName(const std::type_info& type);
// Turns away a duplicate singleton component (see SingletonComponent).
void RejectDuplicateSingleton(Component* duplicate, const std::string& typeName);

} // namespace detail

template <class T> class SingletonComponent : public Component {
public:
    static T* Instance() {
        if (T* existing = instance_.Get()) {
            return existing;
        }
        if (T* found = FindObjectOfType<T>(true)) {
            return found;
        }
        GameObject* object = GameObject::Create(detail::TypeDisplayName(typeid(T)));
        SceneManager::DontDestroyOnLoad(object);
        return object->AddComponent<T>();
    }
    // The live instance, without making one.
    static T* ExistingInstance() { return instance_.Get(); }
    static bool HasInstance() { return static_cast<bool>(instance_); }

protected:
    bool BeforeAwake() override {
        T* self = static_cast<T*>(this);
        if (T* existing = instance_.Get(); existing && existing != self) {
            detail::RejectDuplicateSingleton(this, detail::TypeDisplayName(typeid(T)));
            return false;
        }
        instance_ = self;
        SceneManager::DontDestroyOnLoad(gameObject());
        return true;
    }

private:
    static inline thread_local ObjectRef<T> instance_;
};

} // namespace km
