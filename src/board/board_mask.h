// Hides tiles outside the board, over whatever background the room sits on: in the render phase,
// once the renderers have submitted, every tile-layer picture under the border gets a clip from
// the top edge to the bottom edge of the board column it stands in, so a tile entering from
// above (or leaving at the bottom) shows only inside the board. The border pieces are drawn at
// kFrameOrder and up, over the tiles' edges, unclipped.
#pragma once

#include "engine/core/rect.h"
#include "engine/core/vector.h"

#include <optional>

namespace km {

class Camera;
class GameLayer;
class RenderList;

class BoardMask {
public:
    static constexpr int kFrameOrder = 1000000;

    // Installs the render-phase hook (again: harmless); it works on the board in play, if any.
    static void Install();
    // The clip (screen pixels) of a picture centred at `world` on `board`: its column's height
    // of the board, the whole width; none outside the board's columns.
    static std::optional<Rect> ClipFor(const GameLayer& board, const Camera& camera, Vector2 world);
    // Clips the tile layer's pictures of `list` to `board`.
    static void Apply(const GameLayer& board, const Camera& camera, RenderList& list);
};

} // namespace km
