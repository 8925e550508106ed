/*
 * Keeps a map from resource path to builder function and creates objects from it. Both Instantiate
 * overloads go through Make, which opens a build, creates the root, runs the builder on it, sets
 * the world position if one was given and closes the build. The map is thread-local, so a template
 * registered on one thread does not exist on another.
 */
#include "engine/core/prefabs.h"

#include "engine/core/component_lifecycle.h"
#include "engine/core/log.h"

#include <exception>
#include <map>

namespace km {

namespace {

// std::less<> lets find take a string_view without making a std::string first.
std::map<std::string, Prefabs::Builder, std::less<>>& Registry() {
    thread_local std::map<std::string, Prefabs::Builder, std::less<>> builders;
    return builders;
}

// "Prefabs/Particles/Boom" gives "Boom"; a path without a slash is returned whole.
std::string LastPathPart(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

GameObject* Make(std::string_view resourcePath, GameObject* parent, const Vector3* worldPosition) {
    auto it = Registry().find(resourcePath);
    if (it == Registry().end()) {
        TQDebug::LogWarning("Prefabs: no template \"" + std::string(resourcePath) + "\"");
        return nullptr;
    }
    const Prefabs::Builder build = it->second; // the builder may register templates
    ComponentLifecycle::BeginBuild();
    GameObject* root = GameObject::Create(LastPathPart(resourcePath), parent);
    bool ok = true;
    try {
        // A std::exception from the builder is caught here so that the BeginBuild above still gets
        // its EndBuild.
        build(*root);
    } catch (const std::exception& e) {
        TQDebug::LogProblem("Prefabs: building \"" + std::string(resourcePath) + "\" threw: " + e.what());
        ok = false;
    }
    // Comes after the builder, so it overrides a root position set there, and before EndBuild,
    // while the build is still open.
    if (ok && worldPosition) {
        root->transform()->SetPosition(*worldPosition);
    }
    ComponentLifecycle::EndBuild();
    // A half-built object is not handed out: it is destroyed once the build is closed, and the
    // caller gets null as for a missing template.
    if (!ok) {
        GameObject::Destroy(root);
        return nullptr;
    }
    return root;
}

} // namespace

void Prefabs::Register(std::string resourcePath, Builder builder) {
    Registry()[std::move(resourcePath)] = std::move(builder);
}

bool Prefabs::Exists(std::string_view resourcePath) {
    return Registry().find(resourcePath) != Registry().end();
}

GameObject* Prefabs::Instantiate(std::string_view resourcePath, GameObject* parent) {
    return Make(resourcePath, parent, nullptr);
}

GameObject* Prefabs::Instantiate(std::string_view resourcePath, GameObject* parent, Vector3 worldPosition) {
    return Make(resourcePath, parent, &worldPosition);
}

void Prefabs::Clear() {
    Registry().clear();
}

} // namespace km
