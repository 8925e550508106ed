#include "engine/render/renderer.h"

#include "engine/core/application.h"

#include <algorithm>

namespace km {

std::vector<Renderer*>& Renderer::Listed() {
    thread_local std::vector<Renderer*> listed;
    return listed;
}

Renderer::~Renderer() {
    Unlist();
}

void Renderer::OnEnable() {
    if (!listed) {
        Listed().push_back(this);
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
    auto& all = Listed();
    // Keep the order of the others: it is the order they draw in at equal sort keys.
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
    listed = false;
}

void Renderer::SubmitAll(RenderList& list, const Camera& camera) {
    // Copied: a renderer may enable or disable others while it submits.
    const std::vector<Renderer*> snapshot = Listed();
    for (Renderer* renderer : snapshot) {
        if (renderer->listed && renderer->isActiveAndEnabled()) {
            renderer->Submit(list, camera);
        }
    }
}

std::size_t Renderer::ActiveCount() {
    return Listed().size();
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
