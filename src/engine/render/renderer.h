// The base of every component that draws: while active it is listed, and each frame's render
// phase asks every listed renderer, in the order they became active, to add its items to the
// frame's RenderList. RenderSystem installs that phase.
#pragma once

#include "engine/core/component.h"
#include "engine/render/camera.h"
#include "engine/render/render_list.h"

#include <string_view>
#include <vector>

namespace km {

class Renderer : public Component {
public:
    ~Renderer() override;

    // Sorting layer id (see SortingLayers) and order within the layer.
    int sortingLayer = SortingLayers::DefaultId();
    int sortingOrder = 0;
    void SetSortingLayerName(std::string_view name) { sortingLayer = SortingLayers::Id(name); }
    const std::string& sortingLayerName() const { return SortingLayers::Name(sortingLayer); }

    // Adds this renderer's items for the frame.
    virtual void Submit(RenderList& list, const Camera& camera) = 0;

    // Every active renderer submits, in the order they became active.
    static void SubmitAll(RenderList& list, const Camera& camera);
    static std::size_t ActiveCount();

protected:
    void OnEnable() override;
    void OnDisable() override;
    DrawOrder WorldOrder() const { return DrawOrder{CoordinateSpace::WORLD, sortingLayer, sortingOrder, {}}; }

private:
    // Active renderers in the order they became active; a renderer that leaves leaves a hole
    // (null) until the next compaction.
    struct RendererList {
        std::vector<Renderer*> items;
        std::size_t holes = 0;
    };
    static constexpr std::size_t kMinHolesToCompact = 64;
    void Unlist();
    static RendererList& Listed();
    static void Compact(RendererList& all);
    bool listed = false;
    std::size_t slot = 0; // index in Listed().items while listed
};

// Installs the render phase: clears RenderList::Main() and lets every renderer submit. The
// platforms call Install; renderers do too when they first become active. UI hooks of the same
// phase run after it (higher order) and add their own items.
class RenderSystem {
public:
    static constexpr const char* kHookName = "render.submit";
    static constexpr int kHookOrder = -100;
    static void Install();
};

} // namespace km
