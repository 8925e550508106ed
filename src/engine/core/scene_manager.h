// Scenes by name: registered builders, loaded single (replacing every loaded scene but the
// persistent one) or additive, at once or in the background, unloaded, searched. Every change
// is carried out at the end of the frame (SCENE_CHANGES phase), requests in the order made; a
// background load held by allowSceneActivation holds the requests behind it.
// Objects marked DontDestroyOnLoad live in the persistent scene "DontDestroyOnLoad", which no
// single load unloads.
#pragma once

#include "engine/core/async_operation.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace km {

enum class LoadSceneMode { SINGLE = 0, ADDITIVE = 1 };

class SceneManager {
public:
    // Builds a scene's objects with GameObject::Create (they go into `scene`). Components
    // added while it runs get Awake/OnEnable after it returns.
    using Builder = std::function<void(Scene& scene)>;
    // Frames a background load takes to reach 0.9.
    static constexpr int kAsyncLoadFrames = 3;
    static constexpr const char* kPersistentSceneName = "DontDestroyOnLoad";

    // Registering a name again replaces its builder.
    static void RegisterScene(std::string name, Builder builder);
    static bool IsSceneRegistered(std::string_view name);
    // Every registered name, sorted (for messages that list the choices).
    static std::vector<std::string> RegisteredSceneNames();

    // Queued for the end of the frame; false (and one log line) for an unknown name.
    static bool LoadScene(std::string_view name, LoadSceneMode mode = LoadSceneMode::SINGLE);
    // Null (and one log line) for an unknown name.
    static std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name,
                                                          LoadSceneMode mode = LoadSceneMode::SINGLE);
    // Unloads the first loaded scene of that name at the end of the frame. Null (one log
    // line) when no such scene is loaded or it is the only loaded scene.
    static std::shared_ptr<AsyncOperation> UnloadSceneAsync(std::string_view name);
    // The same for one particular load of a scene (Scene::handle), for scenes that may be
    // loaded more than once at a time (dialogs).
    static std::shared_ptr<AsyncOperation> UnloadSceneAsync(const Scene& scene);

    // The scene new root objects go to. A single load makes the new scene active; when the
    // active scene is unloaded, the first remaining one becomes active.
    static Scene* GetActiveScene();
    static bool SetActiveScene(Scene* scene);
    // Loaded scenes, in load order (the persistent scene is not counted).
    static int sceneCount();
    static Scene* GetSceneAt(int index);
    static Scene* GetSceneByName(std::string_view name);
    // Made on first use.
    static Scene& PersistentScene();

    // Moves the object's whole root hierarchy into the persistent scene.
    static void DontDestroyOnLoad(GameObject* object);
    // Searches every loaded scene and the persistent one (see Scene::FindObject).
    static GameObject* FindObject(std::string_view nameOrPath, bool includeInactive = false);
    // Every loaded scene, then the persistent one (when it exists).
    static std::vector<Scene*> AllScenes();

    // Callbacks after a scene has been built, and after one has been torn down.
    using LoadedListener = std::function<void(Scene&, LoadSceneMode)>;
    using UnloadedListener = std::function<void(const std::string& sceneName)>;
    static int AddSceneLoadedListener(LoadedListener listener);
    static int AddSceneUnloadedListener(UnloadedListener listener);
    static void RemoveListener(int id);

    // The frame loop's SCENE_CHANGES phase.
    static void ProcessSceneChanges();
    // Destroys every scene and pending request (engine reset) and drops the listeners
    // without calling them; keeps the registered builders.
    static void Reset();

private:
    friend class GameObject;
    // Where a new root object goes: the scene being built, else the active scene (made when
    // there is none).
    static Scene& TargetSceneForNewObjects();
    static std::unique_ptr<Scene> MakeScene(std::string name);
    static void Build(const std::string& name, LoadSceneMode mode);
    static void TearDownScene(Scene* scene);
    static void DestroyRoots(Scene& scene);
};

// The first component of type T in any scene (see SceneManager::AllScenes), or nullptr.
template <class T> T* FindObjectOfType(bool includeInactive = false) {
    for (Scene* scene : SceneManager::AllScenes()) {
        for (GameObject* root : scene->GetRootGameObjects()) {
            if (T* found = root->GetComponentInChildren<T>(includeInactive)) {
                return found;
            }
        }
    }
    return nullptr;
}

template <class T> std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
    std::vector<T*> all;
    for (Scene* scene : SceneManager::AllScenes()) {
        for (GameObject* root : scene->GetRootGameObjects()) {
            for (T* found : root->GetComponentsInChildren<T>(includeInactive)) {
                all.push_back(found);
            }
        }
    }
    return all;
}

} // namespace km
