/*
 * Collects a frame's draw items and hands them out back to front. The Add methods wrap a shape in
 * a DrawItem with a sequence of 0, and Push replaces that with the item's index in the list, which
 * Sorted uses to break ties.
 */
#include "engine/render/render_list.h"

#include <algorithm>

namespace km {

RenderList& RenderList::Main() {
    thread_local RenderList list;
    return list;
}

void RenderList::Push(DrawItem item) {
    item.sequence = static_cast<std::uint32_t>(items.size());
    items.push_back(std::move(item));
}

void RenderList::AddSprite(const SpriteDraw& sprite, const DrawOrder& order) {
    Push(DrawItem{order, 0, sprite});
}

void RenderList::AddRect(const RectDraw& rect, const DrawOrder& order) {
    Push(DrawItem{order, 0, rect});
}

void RenderList::AddLine(const LineDraw& line, const DrawOrder& order) {
    Push(DrawItem{order, 0, line});
}

void RenderList::AddText(TextDraw text, const DrawOrder& order) {
    Push(DrawItem{order, 0, std::move(text)});
}

void RenderList::Clear() {
    items.clear();
}

// The pointers lead into items itself, so adding or clearing items afterwards can leave them
// dangling.
std::vector<const DrawItem*> RenderList::Sorted() const {
    std::vector<const DrawItem*> sorted;
    sorted.reserve(items.size());
    for (const DrawItem& item : items) {
        sorted.push_back(&item);
    }
    std::sort(sorted.begin(), sorted.end(), [](const DrawItem* a, const DrawItem* b) {
        if (a->order.sortingLayer != b->order.sortingLayer) {
            return a->order.sortingLayer < b->order.sortingLayer;
        }
        if (a->order.orderInLayer != b->order.orderInLayer) {
            return a->order.orderInLayer < b->order.orderInLayer;
        }
        // std::sort is not stable by itself; comparing the sequence last keeps items with equal
        // layer and order in the order they were pushed.
        return a->sequence < b->sequence;
    });
    return sorted;
}

} // namespace km
