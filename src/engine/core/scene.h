// One loaded scene: a name and the root objects it owns, in creation order. Scenes are made
// and freed by SceneManager; a Scene pointer is valid until that scene is unloaded.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace km {

class GameObject;

class Scene {
    struct Key {};

public:
    Scene(Key, std::string name, int handle);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    // Unique per load (the same scene loaded twice has two handles).
    int handle() const { return handle_; }
    // False while an unload is tearing it down.
    bool isLoaded() const { return loaded_; }

    std::size_t rootCount() const { return roots_.size(); }
    std::vector<GameObject*> GetRootGameObjects() const;
    // An object by name (depth first, roots in order) or by path "Root/Child/...".
    // Inactive objects are skipped unless includeInactive.
    GameObject* FindObject(std::string_view nameOrPath, bool includeInactive = false) const;

private:
    friend class SceneManager;
    friend class GameObject;
    friend class Transform;
    friend struct ComponentLifecycle;

    std::string name_;
    int handle_;
    bool loaded_ = true;
    std::vector<std::unique_ptr<GameObject>> roots_;
};

} // namespace km
