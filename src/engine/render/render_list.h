// One frame's drawing: sprites, rectangles, lines and texts collected during the render phase
// and drawn by a backend. Items are drawn by sorting layer, then order in layer, then the
// order they were added (stable). WORLD items go through the camera (y up, one unit per cell);
// SCREEN items are pixels of the game's picture (origin top left, y down), for the UI.
#pragma once

#include "engine/core/color.h"
#include "engine/core/rect.h"
#include "engine/core/vector.h"
#include "engine/render/sorting_layers.h"
#include "engine/render/sprite_atlas.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace km {

enum class CoordinateSpace : int { WORLD = 0, SCREEN = 1 };

enum class TextAlign : int { LEFT = 0, CENTER = 1, RIGHT = 2 };
enum class TextVerticalAlign : int { TOP = 0, MIDDLE = 1, BOTTOM = 2 };

// How much of a sprite is shown: the part from the left (HORIZONTAL) or from the bottom
// (VERTICAL) up to `fillAmount`.
enum class FillMethod : int { NONE = 0, HORIZONTAL = 1, VERTICAL = 2 };

// ADDITIVE brightens what is below (glows, sparks); NORMAL is alpha blending.
enum class BlendMode : int { NORMAL = 0, ADDITIVE = 1 };

// Where an item goes in the frame: its space, its place in the draw order and an optional
// clip rectangle (screen pixels, (x, y) its top left) outside of which nothing of it is drawn.
struct DrawOrder {
    CoordinateSpace space = CoordinateSpace::WORLD;
    int sortingLayer = SortingLayers::DefaultId();
    int orderInLayer = 0;
    std::optional<Rect> clip;
};

// Positions are centres; sizes are world units (WORLD) or pixels (SCREEN). Rotation is in
// degrees, counter-clockwise as seen on screen.
struct SpriteDraw {
    SpriteId sprite = kNoSprite;
    Vector2 position;
    Vector2 size{1.0f, 1.0f};
    float rotationDegrees = 0.0f;
    Color color = Color::kWhite;
    bool flipX = false;
    bool flipY = false;
    FillMethod fillMethod = FillMethod::NONE;
    float fillAmount = 1.0f;
    BlendMode blend = BlendMode::NORMAL;
};

struct RectDraw {
    Vector2 position;
    Vector2 size{1.0f, 1.0f};
    Color color = Color::kWhite;
    // Set: a vertical gradient from `color` at the top to this at the bottom (filled only).
    std::optional<Color> bottomColor;
    bool filled = true;
    // Outline width, in the item's units.
    float lineWidth = 1.0f;
    float cornerRadius = 0.0f;
};

struct LineDraw {
    Vector2 from;
    Vector2 to;
    float width = 1.0f;
    Color color = Color::kWhite;
};

// Text inside a box centred on `position`. A box width of 0 means no wrapping, and the box is
// only as wide as the text; likewise a height of 0. Font sizes are pixels (SCREEN) or world units (WORLD).
struct TextDraw {
    std::string text;
    Vector2 position;
    Vector2 size{0.0f, 0.0f};
    float fontSize = 24.0f;
    Color color = Color::kWhite;
    TextAlign align = TextAlign::CENTER;
    TextVerticalAlign verticalAlign = TextVerticalAlign::MIDDLE;
    bool richText = true;
    bool bold = false;
    // Set: a drop shadow of this colour under the text.
    std::optional<Color> shadowColor;
};

struct DrawItem {
    DrawOrder order;
    std::uint32_t sequence = 0;
    std::variant<SpriteDraw, RectDraw, LineDraw, TextDraw> shape;
};

class RenderList {
public:
    // The frame's list: filled in the render phase, drawn and cleared by the platform.
    static RenderList& Main();

    void AddSprite(const SpriteDraw& sprite, const DrawOrder& order = {});
    void AddRect(const RectDraw& rect, const DrawOrder& order = {});
    void AddLine(const LineDraw& line, const DrawOrder& order = {});
    void AddText(TextDraw text, const DrawOrder& order = {});

    void Clear();
    std::size_t Size() const { return items.size(); }
    bool Empty() const { return items.empty(); }
    // Items in submission order.
    const std::vector<DrawItem>& Items() const { return items; }
    // The same, to change before the frame is drawn (a clip set by a later hook of the phase).
    std::vector<DrawItem>& MutableItems() { return items; }
    // Items in draw order (back to front).
    std::vector<const DrawItem*> Sorted() const;

private:
    void Push(DrawItem item);
    std::vector<DrawItem> items;
};

} // namespace km
