// The room's background picture, filling the game's picture behind the board, and the frame's
// cover: the same picture drawn again over the board's outside above and below each column,
// so a tile entering from above (or leaving at the bottom) shows only inside the board. The
// game scene chooses the picture (Select); without a choice it shows the default one.
#pragma once

#include "engine/render/renderer.h"

#include <vector>

namespace km {

class GameLayer;

class RoomBackdrop : public Renderer {
public:
    // Drawing orders: the picture under everything of the board (background layer); the cover
    // over every tile of the tiles layer (those lifted to slide off the board included), and
    // the border pieces over the cover.
    static constexpr int kPictureOrder = -1000;
    static constexpr int kCoverOrder = 1000000;
    static constexpr int kFrameOrder = kCoverOrder + 100;

    // Picture 0..BoardArt::kBackdropCount-1 (others: the default), tinted by `tint`.
    void Select(int index, Color tint = Color::kWhite);
    // The game scene's choice: shown now by the current backdrop, if there is one, and by every
    // backdrop made later (until chosen again).
    static void Choose(int index, Color tint = Color::kWhite);
    int pictureIndex() const { return index_; }
    Color tint() const { return tint_; }
    // The backdrop of the loaded game scene, or nullptr.
    static RoomBackdrop* Current();

    // Screen rectangles (pixels, top left origin) of the cover for `board`: above and below
    // every run of columns whose top (or bottom) cell is at the same height.
    static std::vector<Rect> CoverRects(const GameLayer& board, const Camera& camera);

    void Submit(RenderList& list, const Camera& camera) override;

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    int index_ = -1;
    Color tint_ = Color::kWhite;
    SpriteId sprite = kNoSprite;
};

} // namespace km
