/*
 * Keeps the loaded scenes, the builders, the listeners and a queue of pending changes in one state
 * object per thread. Load and unload calls only check the request and queue it;
 * ProcessSceneChanges, called once per frame, takes requests from the front and carries them out
 * through Build and TearDownScene, which then notify the listeners. User code runs in the middle
 * of these steps and may call back in, so the functions copy what they iterate over or look it up
 * again afterwards. The persistent scene is held apart from the loaded list, which keeps it out of
 * counts and single loads.
 */
#include "engine/core/scene_manager.h"

#include "engine/core/component_lifecycle.h"
#include "engine/core/log.h"

#include <algorithm>
#include <deque>
#include <exception>
#include <map>

namespace km {

namespace {

constexpr const char* kUntitledSceneName = "Untitled";
// A background load stands at this progress until it may activate.
constexpr float kLoadedProgress = 0.9f;

struct Request {
    enum class Kind { LOAD = 0, UNLOAD = 1 };
    Kind kind = Kind::LOAD;
    std::string name;
    LoadSceneMode mode = LoadSceneMode::SINGLE;
    std::shared_ptr<AsyncOperation> op; // null for LoadScene
    int framesLoading = 0;
    int handle = 0; // UNLOAD of one particular load; 0: the first scene of that name
};

// The unique_ptrs own the scenes; active and buildTarget only point at them. buildTarget is set
// while a builder runs, and active must be moved on before its scene is freed.
struct SceneState {
    // std::less<> lets find take a string_view without building a std::string.
    std::map<std::string, SceneManager::Builder, std::less<>> builders;
    std::vector<std::unique_ptr<Scene>> loaded;
    std::unique_ptr<Scene> persistent;
    Scene* active = nullptr;
    Scene* buildTarget = nullptr;
    std::deque<Request> queue;
    std::map<int, SceneManager::LoadedListener> loadedListeners;
    std::map<int, SceneManager::UnloadedListener> unloadedListeners;
    int nextListenerId = 1;
    int nextHandle = 1;
};

SceneState& State() {
    thread_local SceneState s;
    return s;
}

// Gives null once that load is gone, so a queued unload can hold a handle where a Scene pointer
// would dangle.
Scene* SceneByHandle(int handle) {
    for (const auto& scene : State().loaded) {
        if (scene->handle() == handle) {
            return scene.get();
        }
    }
    return nullptr;
}

// Logs a std::exception and returns normally, so one failing callback does not keep the later ones
// from running.
template <class F> void Guarded(const char* what, F&& call) {
    try {
        call();
    } catch (const std::exception& e) {
        TQDebug::LogProblem(std::string("SceneManager: ") + what + " threw: " + e.what());
    }
}

void NotifyLoaded(Scene& scene, LoadSceneMode mode) {
    // Iterates over a copy, since a listener may add or remove listeners. One removed during this
    // round is still called; one added waits for the next notification.
    auto listeners = State().loadedListeners;
    // Not a structured binding: clang before 16 cannot capture one in a lambda.
    for (auto& entry : listeners) {
        auto& fn = entry.second;
        Guarded("a scene loaded listener", [&] { fn(scene, mode); });
    }
}

void NotifyUnloaded(const std::string& name) {
    auto listeners = State().unloadedListeners;
    for (auto& entry : listeners) {
        auto& fn = entry.second;
        Guarded("a scene unloaded listener", [&] { fn(name); });
    }
}

} // namespace

// Destroys every object of the scene at once, then the scene itself.
void SceneManager::TearDownScene(Scene* scene) {
    SceneState& s = State();
    auto it = std::find_if(s.loaded.begin(), s.loaded.end(), [&](const auto& p) { return p.get() == scene; });
    if (it == s.loaded.end()) {
        return;
    }
    // Copied because the listeners are told the name after the scene has been freed.
    const std::string name = scene->name();
    // Cleared before any object is destroyed, so code running during the teardown sees isLoaded()
    // as false.
    scene->loaded_ = false;
    DestroyRoots(*scene);
    // Looked up again because OnDestroy code can cause a scene to be appended to the list, which
    // invalidates the earlier iterator.
    it = std::find_if(s.loaded.begin(), s.loaded.end(), [&](const auto& p) { return p.get() == scene; });
    // Ownership is taken out first so that the list and the active pointer are already correct
    // when the scene is freed.
    std::unique_ptr<Scene> owned = std::move(*it);
    s.loaded.erase(it);
    if (s.active == scene) {
        s.active = s.loaded.empty() ? nullptr : s.loaded.front().get();
    }
    owned.reset();
    NotifyUnloaded(name);
}

void SceneManager::Build(const std::string& name, LoadSceneMode mode) {
    SceneState& s = State();
    auto builder = s.builders.find(name);
    if (builder == s.builders.end()) {
        TQDebug::LogProblem("SceneManager: no scene \"" + name + "\" is registered");
        return;
    }
    // A copy, so that registering the same name again from inside the builder does not replace the
    // function while it is running.
    const SceneManager::Builder build = builder->second;
    if (mode == LoadSceneMode::SINGLE) {
        // Loops until the list is empty instead of walking it once, because an unloaded listener
        // that creates a root object can bring a new untitled scene into being.
        while (!s.loaded.empty()) {
            TearDownScene(s.loaded.front().get());
        }
    }
    s.loaded.push_back(MakeScene(name));
    Scene* scene = s.loaded.back().get();
    // An additive load takes over as active only when there is no active scene.
    if (mode == LoadSceneMode::SINGLE || !s.active) {
        s.active = scene;
    }
    Scene* previousTarget = s.buildTarget;
    s.buildTarget = scene;
    ComponentLifecycle::BeginBuild();
    try {
        build(*scene);
    } catch (const std::exception& e) {
        // A builder that throws leaves its scene loaded with whatever it had created, and the
        // loaded listeners still run.
        TQDebug::LogProblem("SceneManager: building \"" + name + "\" threw: " + e.what());
    }
    // Comes before the target is put back, so root objects created during this call still go into
    // the new scene.
    ComponentLifecycle::EndBuild();
    s.buildTarget = previousTarget;
    NotifyLoaded(*scene, mode);
}

std::unique_ptr<Scene> SceneManager::MakeScene(std::string name) {
    // Handles start at 1, which leaves 0 free to mean "by name" in a Request. Reset does not
    // rewind the counter, so a handle is not reused after it.
    return std::make_unique<Scene>(Scene::Key{}, std::move(name), State().nextHandle++);
}

void SceneManager::DestroyRoots(Scene& scene) {
    // OnDestroy may create objects in this scene; keep going until it is empty.
    while (!scene.roots_.empty()) {
        GameObject* root = scene.roots_.front().get();
        ComponentLifecycle::DestroyObjectNow(root);
        // The destroy call may already have taken the root out of the list. Comparing with the
        // front entry avoids erasing the next root in its place.
        if (!scene.roots_.empty() && scene.roots_.front().get() == root) {
            scene.roots_.erase(scene.roots_.begin());
        }
    }
}

void SceneManager::RegisterScene(std::string name, Builder builder) {
    State().builders[std::move(name)] = std::move(builder);
}

std::vector<std::string> SceneManager::RegisteredSceneNames() {
    std::vector<std::string> names;
    for (const auto& entry : State().builders) {
        names.push_back(entry.first);
    }
    return names;
}

bool SceneManager::IsSceneRegistered(std::string_view name) {
    const auto& b = State().builders;
    return b.find(name) != b.end();
}

// Queued without an operation, so it skips the background frames and is built as soon as it
// reaches the front.
bool SceneManager::LoadScene(std::string_view name, LoadSceneMode mode) {
    if (!IsSceneRegistered(name)) {
        TQDebug::LogProblem("SceneManager: no scene \"" + std::string(name) + "\" is registered");
        return false;
    }
    State().queue.push_back({Request::Kind::LOAD, std::string(name), mode, nullptr, 0});
    return true;
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(std::string_view name, LoadSceneMode mode) {
    if (!IsSceneRegistered(name)) {
        TQDebug::LogProblem("SceneManager: no scene \"" + std::string(name) + "\" is registered");
        return nullptr;
    }
    auto op = std::make_shared<AsyncOperation>(std::string(name));
    State().queue.push_back({Request::Kind::LOAD, std::string(name), mode, op, 0});
    return op;
}

std::shared_ptr<AsyncOperation> SceneManager::UnloadSceneAsync(std::string_view name) {
    // Loads queued before this request count: "load the next scene, unload this one" may be
    // asked for in one frame.
    int willBeLoaded = sceneCount();
    bool queuedLoad = false;
    for (const Request& r : State().queue) {
        if (r.kind == Request::Kind::LOAD) {
            // Predicts the count at this point in the queue. With A loaded and an additive B
            // queued it gives 2, so A may be unloaded; with a single B it gives 1 and the request
            // is refused. Queued unloads are not subtracted, so ProcessSceneChanges checks the
            // count again.
            willBeLoaded = r.mode == LoadSceneMode::SINGLE ? 1 : willBeLoaded + 1;
            queuedLoad = queuedLoad || r.name == name;
        }
    }
    if (!GetSceneByName(name) && !queuedLoad) {
        TQDebug::LogProblem("SceneManager: cannot unload \"" + std::string(name) + "\": it is not loaded");
        return nullptr;
    }
    if (willBeLoaded <= 1) {
        TQDebug::LogProblem("SceneManager: cannot unload \"" + std::string(name) +
                            "\": it is the only loaded scene");
        return nullptr;
    }
    auto op = std::make_shared<AsyncOperation>(std::string(name));
    State().queue.push_back({Request::Kind::UNLOAD, std::string(name), LoadSceneMode::ADDITIVE, op, 0});
    return op;
}

// Unlike the overload by name, this counts only scenes loaded now and ignores queued loads. Just
// the name and handle are kept, not the reference.
std::shared_ptr<AsyncOperation> SceneManager::UnloadSceneAsync(const Scene& scene) {
    if (sceneCount() <= 1) {
        TQDebug::LogProblem("SceneManager: cannot unload \"" + scene.name() +
                            "\": it is the only loaded scene");
        return nullptr;
    }
    auto op = std::make_shared<AsyncOperation>(scene.name());
    State().queue.push_back(
        {Request::Kind::UNLOAD, scene.name(), LoadSceneMode::ADDITIVE, op, 0, scene.handle()});
    return op;
}

Scene* SceneManager::GetActiveScene() {
    return State().active;
}

bool SceneManager::SetActiveScene(Scene* scene) {
    SceneState& s = State();
    // Null and the persistent scene fail this test too, since neither is in the loaded list.
    const bool known =
        std::any_of(s.loaded.begin(), s.loaded.end(), [&](const auto& p) { return p.get() == scene; });
    if (!known) {
        TQDebug::LogProblem("SceneManager: SetActiveScene needs a loaded scene");
        return false;
    }
    s.active = scene;
    return true;
}

int SceneManager::sceneCount() {
    return static_cast<int>(State().loaded.size());
}

Scene* SceneManager::GetSceneAt(int index) {
    const auto& loaded = State().loaded;
    return index >= 0 && index < static_cast<int>(loaded.size()) ? loaded[index].get() : nullptr;
}

Scene* SceneManager::GetSceneByName(std::string_view name) {
    for (const auto& scene : State().loaded) {
        if (scene->name() == name) {
            return scene.get();
        }
    }
    return nullptr;
}

Scene& SceneManager::PersistentScene() {
    SceneState& s = State();
    if (!s.persistent) {
        s.persistent = MakeScene(kPersistentSceneName);
    }
    return *s.persistent;
}

Scene& SceneManager::TargetSceneForNewObjects() {
    SceneState& s = State();
    if (s.buildTarget) {
        return *s.buildTarget;
    }
    if (!s.active) {
        // Creating an object before any load thus still works. This scene counts as loaded, but no
        // loaded listener is called for it.
        s.loaded.push_back(MakeScene(kUntitledSceneName));
        s.active = s.loaded.back().get();
    }
    return *s.active;
}

void SceneManager::DontDestroyOnLoad(GameObject* object) {
    if (!object) {
        return;
    }
    GameObject* root = object->transform()->root()->gameObject();
    Scene& persistent = PersistentScene();
    if (root->scene_ == &persistent || !root->scene_) {
        return;
    }
    // Detach hands over ownership of the root, which the persistent scene then takes; with nothing
    // handed over, the object stays where it is.
    std::unique_ptr<GameObject> owned = root->transform()->Detach();
    if (!owned) {
        return;
    }
    root->scene_ = &persistent;
    persistent.roots_.push_back(std::move(owned));
}

std::vector<Scene*> SceneManager::AllScenes() {
    SceneState& s = State();
    std::vector<Scene*> all;
    for (const auto& scene : s.loaded) {
        all.push_back(scene.get());
    }
    if (s.persistent) {
        all.push_back(s.persistent.get());
    }
    return all;
}

GameObject* SceneManager::FindObject(std::string_view nameOrPath, bool includeInactive) {
    for (Scene* scene : AllScenes()) {
        if (GameObject* found = scene->FindObject(nameOrPath, includeInactive)) {
            return found;
        }
    }
    return nullptr;
}

int SceneManager::AddSceneLoadedListener(LoadedListener listener) {
    SceneState& s = State();
    // Both listener kinds draw from one counter, so an id belongs to a single map and
    // RemoveListener can erase it from both.
    const int id = s.nextListenerId++;
    s.loadedListeners[id] = std::move(listener);
    return id;
}

int SceneManager::AddSceneUnloadedListener(UnloadedListener listener) {
    SceneState& s = State();
    const int id = s.nextListenerId++;
    s.unloadedListeners[id] = std::move(listener);
    return id;
}

void SceneManager::RemoveListener(int id) {
    SceneState& s = State();
    s.loadedListeners.erase(id);
    s.unloadedListeners.erase(id);
}

void SceneManager::ProcessSceneChanges() {
    SceneState& s = State();
    // Requests made while these are carried out wait for the next frame.
    std::size_t budget = s.queue.size();
    // The queue can also be emptied from inside a callback, by Reset for instance, so the budget
    // alone is not enough.
    while (budget > 0 && !s.queue.empty()) {
        Request& front = s.queue.front();
        if (front.kind == Request::Kind::LOAD && front.op) {
            if (front.framesLoading < kAsyncLoadFrames) {
                ++front.framesLoading;
                // With kAsyncLoadFrames at 3, progress goes 0.3, 0.6, 0.9 over three calls. The
                // third call does not break here, so the scene can be built in that same frame.
                front.op->SetProgress(kLoadedProgress * static_cast<float>(front.framesLoading) /
                                      static_cast<float>(kAsyncLoadFrames));
                if (front.framesLoading < kAsyncLoadFrames) {
                    break;
                }
            }
            if (!front.op->allowSceneActivation) {
                break; // held: everything behind it waits too
            }
        }
        // Moved out and popped before the work starts, because the code it runs may change the
        // queue and the reference would not survive the pop.
        Request request = std::move(front);
        s.queue.pop_front();
        --budget;
        if (request.kind == Request::Kind::LOAD) {
            Build(request.name, request.mode);
        } else if (Scene* scene =
                       request.handle != 0 ? SceneByHandle(request.handle) : GetSceneByName(request.name);
                   scene && sceneCount() > 1) {
            // The count is checked again at this point: with two scenes and two accepted unloads,
            // the first succeeds and the second finds one scene left and is only logged.
            TearDownScene(scene);
        } else if (scene) {
            TQDebug::LogProblem("SceneManager: cannot unload \"" + request.name +
                                "\": it is the only loaded scene");
        } else {
            TQDebug::LogProblem("SceneManager: cannot unload \"" + request.name + "\": it is not loaded");
        }
        // Reached after a failed change as well, so the operation finishes whether or not the
        // scene was built or unloaded.
        if (request.op) {
            Guarded("a completion callback", [&] { request.op->Finish(); });
        }
    }
}

void SceneManager::Reset() {
    SceneState& s = State();
    // Listeners belong to the run being torn down (a test's locals, a director's callbacks).
    s.loadedListeners.clear();
    s.unloadedListeners.clear();
    s.queue.clear();
    s.buildTarget = nullptr;
    // The listeners were cleared above, so these teardowns notify nobody.
    while (!s.loaded.empty()) {
        TearDownScene(s.loaded.front().get());
    }
    if (s.persistent) {
        DestroyRoots(*s.persistent);
        s.persistent.reset();
    }
    s.active = nullptr;
}

} // namespace km
