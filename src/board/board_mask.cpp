/*
 * Clips the tile pictures of the frame's render list to the height of the board column they stand
 * in. Install adds a hook that runs Apply in the render phase when there is a board; Apply picks
 * the draw items that qualify and asks ClipFor for each one's rectangle. Nothing is kept between
 * frames.
 */
#include "board/board_mask.h"

#include "board/game_constants.h"
#include "board/game_layer.h"
#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/render/camera.h"
#include "engine/render/render_list.h"
#include "engine/render/renderer.h"

#include <cmath>

namespace km {

namespace {

constexpr const char* kHookName = "board.mask";
// After the renderers submit, before the frame is drawn.
constexpr int kHookOrder = RenderSystem::kHookOrder + 1;

} // namespace

void BoardMask::Install() {
    Application::AddFrameHook(
        FramePhase::RENDER, kHookName,
        [] {
            if (const GameLayer* board = GameLayer::Instance()) {
                Apply(*board, Camera::Main(), RenderList::Main());
            }
        },
        kHookOrder);
}

std::optional<Rect> BoardMask::ClipFor(const GameLayer& board, const Camera& camera, Vector2 world) {
    const Vector2 origin = board.transform()->position().xy();
    // Cells are one unit wide and centred on whole offsets, so an offset of 2.4 rounds to column
    // 2.
    const int column = static_cast<int>(std::lround(world.x - origin.x));
    if (column < 0 || column >= GameConstants::kMaxCols) {
        return std::nullopt;
    }
    int top = -1;
    int bottom = -1;
    // Only the lowest and highest cells count: with cells at rows 1, 2 and 5 the clip runs from
    // 0.5 to 5.5, and the gap between them is not cut out.
    for (int y = 0; y < GameConstants::kMaxRows; ++y) {
        if (board.CheckLayoutHasSth(column, y)) {
            top = y;
            bottom = bottom < 0 ? y : bottom;
        }
    }
    if (top < 0) {
        return std::nullopt;
    }
    const float topY =
        camera.WorldToScreenPoint(Vector2{world.x, origin.y + static_cast<float>(top) + 0.5f}).y;
    const float bottomY =
        camera.WorldToScreenPoint(Vector2{world.x, origin.y + static_cast<float>(bottom) - 0.5f}).y;
    return Rect{0.0f, topY, static_cast<float>(camera.screenWidth()), bottomY - topY};
}

void BoardMask::Apply(const GameLayer& board, const Camera& camera, RenderList& list) {
    const int tiles = SortingLayers::Id(SortingLayers::kTiles);
    for (DrawItem& item : list.MutableItems()) {
        // Items that already have a clip keep it, and those at kFrameOrder or above stay whole,
        // which the border relies on.
        if (item.order.space != CoordinateSpace::WORLD || item.order.sortingLayer != tiles ||
            item.order.orderInLayer >= kFrameOrder || item.order.clip) {
            continue;
        }
        const auto* sprite = std::get_if<SpriteDraw>(&item.shape);
        if (!sprite) {
            continue;
        }
        item.order.clip = ClipFor(board, camera, sprite->position);
    }
}

} // namespace km
