/*
 * Keeps the ordered list of layer names, where a layer's index is both its id and its place in the
 * draw order. Every method goes through Layers, whose list is separate for each thread, so a layer
 * registered on one thread is unknown on another.
 */
#include "engine/render/sorting_layers.h"

#include "engine/core/log.h"

#include <algorithm>
#include <cassert>

namespace km {

std::vector<std::string>& SortingLayers::Layers() {
    // DefaultId returns 1 as a constant, so "Default" has to stay second here.
    thread_local std::vector<std::string> layers{std::string(kBackground), std::string(kDefault),
                                           std::string(kTiles), std::string(kEffects), std::string(kUI)};
    return layers;
}

int SortingLayers::Register(std::string_view name) {
    auto& layers = Layers();
    auto it = std::find(layers.begin(), layers.end(), name);
    if (it != layers.end()) {
        return static_cast<int>(it - layers.begin());
    }
    layers.emplace_back(name);
    return static_cast<int>(layers.size()) - 1;
}

int SortingLayers::Id(std::string_view name) {
    const auto& layers = Layers();
    auto it = std::find(layers.begin(), layers.end(), name);
    if (it == layers.end()) {
        TQDebug::LogWarning("SortingLayers: no layer named \"" + std::string(name) + "\", using Default");
        return DefaultId();
    }
    return static_cast<int>(it - layers.begin());
}

bool SortingLayers::Contains(std::string_view name) {
    const auto& layers = Layers();
    return std::find(layers.begin(), layers.end(), name) != layers.end();
}

// The id must come from this thread's list. The reference points into the vector, so a Register
// that appends a layer may invalidate it.
const std::string& SortingLayers::Name(int id) {
    const auto& layers = Layers();
    assert(id >= 0 && id < static_cast<int>(layers.size()) && "sorting layer id out of range");
    return layers[static_cast<std::size_t>(id)];
}

const std::vector<std::string>& SortingLayers::Names() {
    return Layers();
}

} // namespace km
