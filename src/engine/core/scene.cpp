/*
 * Searches one scene for an object, either by name through each root's tree or by a
 * slash-separated path starting at a root.
 */
#include "engine/core/scene.h"

#include "engine/core/game_object.h"

namespace km {

namespace {

// The active check comes before the name and the children, so an inactive object hides its whole
// subtree.
GameObject* FindByName(GameObject* object, std::string_view name, bool includeInactive) {
    if (!includeInactive && !object->activeSelf()) {
        return nullptr;
    }
    if (object->name == name) {
        return object;
    }
    Transform* t = object->transform();
    for (std::size_t i = 0; i < t->childCount(); ++i) {
        if (GameObject* found = FindByName(t->GetChild(i)->gameObject(), name, includeInactive)) {
            return found;
        }
    }
    return nullptr;
}

} // namespace

Scene::Scene(Key, std::string name, int handle) : name_(std::move(name)), handle_(handle) {}

// Defined here because destroying the unique_ptr roots needs the full GameObject type, which the
// header only forward-declares.
Scene::~Scene() = default;

std::vector<GameObject*> Scene::GetRootGameObjects() const {
    std::vector<GameObject*> roots;
    roots.reserve(roots_.size());
    for (const auto& r : roots_) {
        roots.push_back(r.get());
    }
    return roots;
}

GameObject* Scene::FindObject(std::string_view nameOrPath, bool includeInactive) const {
    if (nameOrPath.starts_with('/')) {
        nameOrPath.remove_prefix(1);
    }
    const std::size_t slash = nameOrPath.find('/');
    if (slash == std::string_view::npos) {
        for (const auto& root : roots_) {
            if (GameObject* found = FindByName(root.get(), nameOrPath, includeInactive)) {
                return found;
            }
        }
        return nullptr;
    }
    // "/A/B/C" has lost its leading slash by now, giving "A" and "B/C". "/A" has no slash left, so
    // it was searched as a plain name at any depth.
    const std::string_view rootName = nameOrPath.substr(0, slash);
    const std::string_view rest = nameOrPath.substr(slash + 1);
    // Roots may share a name, so a failed lookup under one goes on to the next.
    for (const auto& root : roots_) {
        if (root->name != rootName) {
            continue;
        }
        if (Transform* t = root->transform()->Find(rest)) {
            if (includeInactive || t->gameObject()->activeInHierarchy()) {
                return t->gameObject();
            }
        }
    }
    return nullptr;
}

} // namespace km
