/*
 * Draws the chosen picture over the whole screen, then again inside rectangles above and below the
 * board's columns, where it hides tiles outside the board. The last choice and the current
 * backdrop are kept in function statics: Choose stores the choice and passes it to a living
 * backdrop, and Awake registers the new backdrop and reads the choice.
 */
#include "board/room_backdrop.h"

#include "board/board_art.h"
#include "board/game_constants.h"
#include "board/game_layer.h"
#include "engine/core/game_object.h"

namespace km {

namespace {

RoomBackdrop*& CurrentBackdrop() {
    static RoomBackdrop* current = nullptr;
    return current;
}

struct Choice {
    int index = BoardArt::kDefaultBackdrop;
    Color tint = Color::kWhite;
};

// Outlives the single backdrop, so one created later starts with the same picture and tint.
Choice& Chosen() {
    static Choice choice;
    return choice;
}

} // namespace

void RoomBackdrop::Awake() {
    CurrentBackdrop() = this;
    sortingLayer = SortingLayers::Id(SortingLayers::kBackground);
    sortingOrder = kPictureOrder;
    // A picture selected before Awake is kept; the stored choice only fills an empty sprite.
    if (sprite == kNoSprite) {
        Select(Chosen().index, Chosen().tint);
    }
}

void RoomBackdrop::Choose(int index, Color tint) {
    Chosen() = Choice{index, tint};
    if (RoomBackdrop* current = Current()) {
        current->Select(index, tint);
    }
}

void RoomBackdrop::OnDestroy() {
    // If a newer backdrop has already registered itself, destroying the older one must not clear
    // it.
    if (CurrentBackdrop() == this) {
        CurrentBackdrop() = nullptr;
    }
}

RoomBackdrop* RoomBackdrop::Current() {
    return CurrentBackdrop();
}

void RoomBackdrop::Select(int index, Color tint) {
    index_ = index >= 0 && index < BoardArt::kBackdropCount ? index : BoardArt::kDefaultBackdrop;
    tint_ = tint;
    // Has to come before the lookup, which searches for the picture by its atlas entry.
    BoardArt::EnsureSprites();
    sprite = SpriteAtlas::Find(BoardArt::Backdrop(index_));
}

// Cells are centred on whole positions, so edges lie half a cell out. If columns 2 to 4 all have
// their top cell at y = 8, one rectangle spans x 1.5 to 4.5 and reaches from the screen's top down
// to y = 8.5. Gaps between a column's top and bottom cells get no cover.
std::vector<Rect> RoomBackdrop::CoverRects(const GameLayer& board, const Camera& camera) {
    const Vector2 origin = board.transform()->position().xy();
    const float screenHeight = static_cast<float>(camera.screenHeight());
    std::vector<Rect> rects;
    // Per column the top edge and the bottom edge of its cells (none: no cover).
    struct Run {
        int first = -1;
        int last = -1;
        float edge = 0.0f;
    };
    Run above;
    Run below;
    auto flush = [&](Run& run, bool top) {
        if (run.first < 0) {
            return;
        }
        const Vector2 left = camera.WorldToScreenPoint(
            Vector2{origin.x + static_cast<float>(run.first) - 0.5f, origin.y + run.edge});
        const Vector2 right = camera.WorldToScreenPoint(
            Vector2{origin.x + static_cast<float>(run.last) + 0.5f, origin.y + run.edge});
        if (top) {
            rects.push_back(Rect{left.x, 0.0f, right.x - left.x, left.y});
        } else {
            rects.push_back(Rect{left.x, left.y, right.x - left.x, screenHeight - left.y});
        }
        run = Run{};
    };
    for (int x = 0; x < GameConstants::kMaxCols; ++x) {
        int top = -1;
        int bottom = -1;
        for (int y = 0; y < GameConstants::kMaxRows; ++y) {
            if (board.CheckLayoutHasSth(x, y)) {
                top = y;
                bottom = bottom < 0 ? y : bottom;
            }
        }
        // A column without cells ends both runs and gets no cover itself.
        if (top < 0) {
            flush(above, true);
            flush(below, false);
            continue;
        }
        const float topEdge = static_cast<float>(top) + 0.5f;
        const float bottomEdge = static_cast<float>(bottom) - 0.5f;
        // Exact float comparison works here, since both edges are a small whole number plus or
        // minus one half.
        if (above.first >= 0 && above.edge != topEdge) {
            flush(above, true);
        }
        if (below.first >= 0 && below.edge != bottomEdge) {
            flush(below, false);
        }
        for (auto [run, edge] :
             {std::pair<Run*, float>{&above, topEdge}, std::pair<Run*, float>{&below, bottomEdge}}) {
            if (run->first < 0) {
                run->first = x;
                run->edge = edge;
            }
            run->last = x;
        }
    }
    // A run reaching the last column has no later column to close it.
    flush(above, true);
    flush(below, false);
    return rects;
}

void RoomBackdrop::Submit(RenderList& list, const Camera& camera) {
    if (sprite == kNoSprite) {
        return;
    }
    SpriteDraw picture;
    picture.sprite = sprite;
    picture.size =
        Vector2{static_cast<float>(camera.screenWidth()), static_cast<float>(camera.screenHeight())};
    picture.position = picture.size * 0.5f;
    picture.color = tint_;
    list.AddSprite(picture, DrawOrder{CoordinateSpace::SCREEN, sortingLayer, sortingOrder, {}});
    const GameLayer* board = GameLayer::Instance();
    if (!board) {
        return;
    }
    const int coverLayer = SortingLayers::Id(SortingLayers::kTiles);
    for (const Rect& rect : CoverRects(*board, camera)) {
        // An edge beyond the screen gives a zero or negative height, as when the board's top lies
        // above the picture; nothing needs covering there.
        if (rect.width > 0.0f && rect.height > 0.0f) {
            list.AddSprite(picture, DrawOrder{CoordinateSpace::SCREEN, coverLayer, kCoverOrder, rect});
        }
    }
}

} // namespace km
