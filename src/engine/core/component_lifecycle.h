// Engine-internal: the component registry in creation order, the lifecycle calls, build
// batches (Awake after a builder returns) and deferred destruction. Only the core's own
// sources include this; game code uses GameObject, Component and Application.
#pragma once

#include "engine/core/component.h"
#include "engine/core/game_object.h"

#include <functional>

namespace km {

struct ComponentLifecycle {
    // Build batches nest; lifecycle calls of components added inside run when the outermost
    // one ends, in the order the components were added.
    static void BeginBuild();
    static void EndBuild();

    // Right after a component joined its object.
    static void OnAttached(Component* component);
    // Brings one component's Awake/OnEnable/OnDisable in line with its enabled flag and its
    // object's active state.
    static void Sync(Component* component);
    // Sync for every component of the object and its descendants; stops the routines of
    // those left inactive.
    static void RefreshHierarchy(GameObject* object);

    // A component became enabled or started: it may have per-frame work from now on.
    static void NoteWork(Component* component);
    static void RunStartAndUpdate();
    static void RunLateUpdate();
    // Calls `fn` on every active component, in creation order.
    static void Broadcast(const std::function<void(Component&)>& fn);
    static void CallPause(Component& c, bool paused) { c.OnApplicationPause(paused); }
    static void CallFocus(Component& c, bool focused) { c.OnApplicationFocus(focused); }
    static void CallQuit(Component& c) { c.OnApplicationQuit(); }

    static void RequestDestroy(GameObject* object);
    static void RequestDestroy(Component* component);
    // END_OF_FRAME: carries out every pending destruction (also those requested meanwhile).
    static void ProcessDestroyRequests();
    // Destroys at once: OnDisable/OnDestroy for the whole hierarchy, then frees it.
    static void DestroyObjectNow(GameObject* object);
    static void DestroyComponentNow(Component* component);

    static void Unregister(Component* component);
    static void Compact();
    // Drops pending work and build state (engine reset; objects are already gone).
    static void Reset();
};

} // namespace km
