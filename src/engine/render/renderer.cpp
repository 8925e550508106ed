#include "engine/render/renderer.h"

#include "engine/core/application.h"

#include <algorithm>

namespace km {

Renderer::RendererList& Renderer::Listed() {
    thread_local RendererList listed;
    return listed;
}

Renderer::~Renderer() {
    Unlist();
}

void Renderer::OnEnable() {
    if (!listed) {
        RendererList& all = Listed();
        slot = all.items.size();
        all.items.push_back(this);
        listed = true;
    }
    RenderSystem::Install();
}

void Renderer::OnDisable() {
    Unlist();
}

void Renderer::Unlist() {
    if (!listed) {
        return;
    }
    // A hole now, closed up later: pooled tiles leave and come back by the hundred in a frame.
    RendererList& all = Listed();
    all.items[slot] = nullptr;
    ++all.holes;
    listed = false;
    if (all.holes > kMinHolesToCompact && all.holes * 2 > all.items.size()) {
        Compact(all);
    }
}

void Renderer::Compact(RendererList& all) {
    // Keeps the order of the others: it is the order they draw in at equal sort keys.
    std::size_t kept = 0;
    for (Renderer* renderer : all.items) {
        if (renderer) {
            renderer->slot = kept;
            all.items[kept++] = renderer;
        }
    }
    all.items.resize(kept);
    all.holes = 0;
}

void Renderer::SubmitAll(RenderList& list, const Camera& camera) {
    RendererList& all = Listed();
    if (all.holes > 0) {
        Compact(all);
    }
    // Copied: a renderer may enable or disable others while it submits.
    thread_local std::vector<Renderer*> snapshot;
    snapshot = all.items;
    for (Renderer* renderer : snapshot) {
        if (renderer->listed && renderer->isActiveAndEnabled()) {
            renderer->Submit(list, camera);
        }
    }
}

std::size_t Renderer::ActiveCount() {
    const RendererList& all = Listed();
    return all.items.size() - all.holes;
}

void RenderSystem::Install() {
    if (Application::HasFrameHook(kHookName)) {
        return;
    }
    Application::AddFrameHook(
        FramePhase::RENDER, kHookName,
        [] {
            RenderList& list = RenderList::Main();
            list.Clear();
            Renderer::SubmitAll(list, Camera::Main());
        },
        kHookOrder);
}

} // namespace km
