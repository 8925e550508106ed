// The base of all game behaviour: a component is attached to one GameObject and receives the
// engine's lifecycle calls on the main thread:
//   Awake        when added (to an active object; else when the object is first activated).
//                Inside a scene or template builder, after the builder has returned, so
//                fields set by the builder are visible.
//   OnEnable / OnDisable  when it becomes (in)active: enabled and its object active.
//   Start        once, before its first Update (the frame after it was added at the latest).
//   Update / LateUpdate   once per frame while active.
//   OnApplicationPause(bool), OnApplicationFocus(bool), OnApplicationQuit  broadcast to all.
//   OnDestroy    when it is destroyed (at the end of the frame), also with its object/scene.
// A component is owned by its GameObject; Destroy is deferred to the end of the frame.
#pragma once

#include "engine/core/engine_object.h"
#include "engine/core/routine.h"
#include "engine/core/time_mode.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace km {

class GameObject;
class Transform;

class Component : public EngineObject {
public:
    // Only GameObject::AddComponent constructs components; gameObject() is already valid in
    // the constructor.
    Component();
    ~Component() override;

    GameObject* gameObject() const { return gameObject_; }
    Transform* transform() const;

    bool enabled() const { return enabled_; }
    // Turns Update/LateUpdate on or off and calls OnEnable/OnDisable when that changes
    // whether the component is active.
    void SetEnabled(bool value);
    // Enabled and its object active in the hierarchy.
    bool isActiveAndEnabled() const;
    // True from Destroy until the component is freed at the end of the frame.
    bool destroyRequested() const { return destroyRequested_; }

    // Components of this component's object and its relatives (see GameObject).
    template <class T> T* GetComponent() const;
    template <class T> std::vector<T*> GetComponents() const;
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T> T* GetComponentInParent() const;

    // Named delayed calls owned by this component (see Scheduler); they stop when it is
    // destroyed, never because it is disabled.
    void Invoke(std::string name, float delaySeconds, std::function<void()> fn,
                TimeMode mode = TimeMode::GAME);
    void InvokeRepeating(std::string name, float delaySeconds, float intervalSeconds,
                         std::function<void()> fn, TimeMode mode = TimeMode::GAME);
    void CancelInvoke(std::string_view name);
    void CancelInvoke();
    bool IsInvoking(std::string_view name) const;
    bool IsInvoking() const;

    // Routines owned by this component: they stop when it is destroyed or its object is
    // deactivated. Starting one on an inactive object is refused (one log line, a handle that
    // is not running).
    RoutineHandle StartCoroutine(Routine routine);
    void StopCoroutine(RoutineHandle handle);
    void StopAllCoroutines();

    // Deferred destruction (end of the frame, or after `delaySeconds` of game time).
    static void Destroy(Component* component, float delaySeconds = 0.0f);
    static void Destroy(GameObject* object, float delaySeconds = 0.0f);

protected:
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void Start() {}
    // The base versions do nothing and note that: a kind that does not override them is not
    // called again, so the frame walks only the components with work to do.
    virtual void Update() { noUpdate_ = true; }
    virtual void LateUpdate() { noLateUpdate_ = true; }
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationFocus(bool /*focused*/) {}
    virtual void OnApplicationQuit() {}
    virtual void OnDestroy() {}
    // Engine hook run once when the component is attached, before Awake: false refuses the
    // attachment (the component is destroyed at the end of the frame without any lifecycle
    // call). SingletonComponent uses it to turn away a second instance.
    virtual bool BeforeAwake() { return true; }

private:
    friend class GameObject;
    friend struct ComponentLifecycle;

    GameObject* gameObject_ = nullptr;
    bool enabled_ = true;
    bool accepted_ = false;     // BeforeAwake passed
    bool awoken_ = false;       // Awake called
    bool enableCalled_ = false; // OnEnable called and no OnDisable since
    bool started_ = false;      // Start called
    bool destroyRequested_ = false;
    bool destroyed_ = false;    // OnDestroy called
    bool inBuild_ = false;      // lifecycle waits for the builder to return
    bool noUpdate_ = false;     // Update is the base's (nothing to call)
    bool noLateUpdate_ = false; // the same for LateUpdate
    std::size_t registryIndex_ = 0;
};

} // namespace km

#include "engine/core/game_object.h"
