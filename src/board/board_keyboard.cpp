/*
 * Turns key presses into cursor moves, picks and swap requests on the board, from three pieces of
 * state: the cursor cell, a shown flag and the picked tile. Update first lets a pointer press
 * clear the pick and hide the cursor, then passes the frame's key presses to HandleKey, and last
 * has UpdateRing bring the ring in line with the result. The work depends on the GameLayer that
 * Awake looks up on the same object; without it Update does nothing.
 */
#include "board/board_keyboard.h"

#include "board/game_layer.h"
#include "board/game_params.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/render/sorting_layers.h"
#include "engine/render/sprite_atlas.h"
#include "engine/render/sprite_renderer.h"
#include "tiles/tile.h"

#include <cairo.h>

#include <cmath>
#include <limits>

namespace km {

namespace {

constexpr int kRingPixels = 128;
// Above the tiles and their effects, so the ring is never hidden by a burst.
constexpr int kRingOrder = 900;
constexpr Color kRingColor = Color::FromBytes(255, 255, 255, 235);
constexpr Color kPickColor = Color::FromBytes(255, 196, 72, 255);
constexpr float kTwoPi = 6.2831853f;

// Directions of GameLayer::RequestSwap: 0 right, 1 left, 2 up, 3 down.
constexpr int kRight = 0, kLeft = 1, kUp = 2, kDown = 3;

} // namespace

void BoardKeyboard::Awake() {
    EnsureRingSprite(); // with the board's art, so the atlas is not built again for it later
    // The keyboard sits on the board's object.
    layer = GetComponent<GameLayer>();
    // The null layer is kept, and Update returns on it before it reads any input.
    if (!layer) {
        TQDebug::LogProblem("BoardKeyboard: not on a board's object; the keys do nothing");
    }
}

void BoardKeyboard::EnsureRingSprite() {
    SpriteAtlas& atlas = SpriteAtlas::Instance();
    if (atlas.Contains(kRingSprite)) {
        return;
    }
    atlas.Add(kRingSprite, kRingPixels, kRingPixels, [](cairo_t* cr, double w, double h) {
        // A rounded square outline: a dark edge under a white line, readable on any gem.
        auto path = [cr, w, h](double inset) {
            // The corner radius is 18% of the width; cairo joins the four arcs with straight sides
            // by itself.
            const double r = w * 0.18;
            const double x0 = inset, y0 = inset, x1 = w - inset, y1 = h - inset;
            cairo_new_sub_path(cr);
            cairo_arc(cr, x1 - r, y0 + r, r, -M_PI / 2, 0);
            cairo_arc(cr, x1 - r, y1 - r, r, 0, M_PI / 2);
            cairo_arc(cr, x0 + r, y1 - r, r, M_PI / 2, M_PI);
            cairo_arc(cr, x0 + r, y0 + r, r, M_PI, 3 * M_PI / 2);
            cairo_close_path(cr);
        };
        // Both strokes follow the same line, so the dark one shows only where it is wider: at 128
        // pixels it is 19.2 wide against 10.9 for the white, leaving about 4 pixels of dark on the
        // inner side. The path is built again for the second stroke because cairo_stroke clears
        // it.
        path(w * 0.06);
        cairo_set_line_width(cr, w * 0.15);
        cairo_set_source_rgba(cr, 0.02, 0.04, 0.12, 0.75);
        cairo_stroke(cr);
        path(w * 0.06);
        cairo_set_line_width(cr, w * 0.085);
        cairo_set_source_rgba(cr, 1, 1, 1, 1);
        cairo_stroke(cr);
    });
}

// A pick can exist only once a layer was found, so UpdateRing may use the layer here. The ring is
// refreshed at once, so it drops its pick colour and pulse without waiting for the next Update.
bool BoardKeyboard::CancelPick() {
    if (!picked) {
        return false;
    }
    picked = nullptr;
    UpdateRing();
    return true;
}

// The mark needs no reset, as it stops matching once the frame count moves on. It is set while
// Update handles the keys, so code that asks earlier in the same frame still gets false.
bool BoardKeyboard::EscapeSpentThisFrame() const {
    return escapeSpentFrame == Time::frameCount();
}

// Scans the whole layout and keeps the cell with the smallest distance to the middle. The strict
// comparison keeps the first of equals, so on a full 8 x 8 board, with its middle at (3.5, 3.5),
// cell (3, 3) wins over (3, 4), (4, 3) and (4, 4). With no layer or no layout cell the result is
// (-1, -1).
Vector2 BoardKeyboard::StartCell() const {
    const GameParams& params = GameParams::Instance();
    const float midX = static_cast<float>(params.cols - 1) / 2.0f;
    const float midY = static_cast<float>(params.rows - 1) / 2.0f;
    Vector2 best{-1.0f, -1.0f};
    float bestDistance = std::numeric_limits<float>::max();
    for (int x = 0; x < params.cols; ++x) {
        for (int y = 0; y < params.rows; ++y) {
            if (!layer || !layer->CheckLayoutHasSth(x, y)) {
                continue;
            }
            const float d = std::hypot(static_cast<float>(x) - midX, static_cast<float>(y) - midY);
            if (d < bestDistance) {
                bestDistance = d;
                best = Vector2{static_cast<float>(x), static_cast<float>(y)};
            }
        }
    }
    return best;
}

void BoardKeyboard::Update() {
    if (!layer) {
        return;
    }
    // This comes before the keys, so a key pressed in the same frame as the mouse can show the
    // cursor again.
    if (Input::GetPointerDown()) {
        // The mouse takes over: no ring, no pick.
        picked = nullptr;
        shown = false;
    }
    const bool listening =
        Input::focus() == nullptr && layer->userInteractionEnabled && layer->IsTouchAllowed();
    if (listening) {
        for (const InputEvent& e : Input::FrameEvents()) {
            if (e.type == InputEventType::KEY_DOWN) {
                HandleKey(e.key);
            }
        }
    } else if (!layer->IsTouchAllowed()) {
        // The pick is dropped only when touches are not allowed. A focused control or switched-off
        // interaction alone just stops the keys and leaves the pick in place.
        picked = nullptr;
    }
    UpdateRing();
}

void BoardKeyboard::HandleKey(Key key) {
    const bool arrow = key == Key::UP || key == Key::DOWN || key == Key::LEFT || key == Key::RIGHT;
    const bool pick = key == Key::SPACE || key == Key::ENTER;
    if (key == Key::ESCAPE) {
        // Escape counts as spent only if there was a pick to let go; otherwise it stays free for
        // other readers.
        if (CancelPick()) {
            escapeSpentFrame = Time::frameCount();
        }
        return;
    }
    if (!arrow && !pick) {
        return;
    }
    // Also true when the cursor's cell is no longer part of the layout; the key is then used up on
    // placing the cursor again.
    if (!shown || cursorX < 0 || !layer->CheckLayoutHasSth(cursorX, cursorY)) {
        // The first key only shows where the cursor is.
        ShowCursor();
        return;
    }
    if (pick) {
        if (!CancelPick()) {
            Pick();
        }
        return;
    }
    const int direction = key == Key::RIGHT  ? kRight
                          : key == Key::LEFT ? kLeft
                          : key == Key::UP   ? kUp
                                             : kDown;
    if (picked) {
        SwapPicked(direction);
        return;
    }
    // The same number indexes eightDirections here and goes to RequestSwap for a swap, so the
    // first four entries of that table must keep the order right, left, up, down.
    const Vector2 d = GameParams::Instance().eightDirections[static_cast<std::size_t>(direction)];
    MoveCursor(static_cast<int>(d.x), static_cast<int>(d.y));
}

void BoardKeyboard::ShowCursor() {
    shown = true;
    // A cell that is still in the layout is kept, so the cursor returns to where it was after the
    // mouse hid it. If StartCell finds nothing, cursorX stays -1, the ring stays hidden and the
    // next key tries again.
    if (cursorX < 0 || !layer->CheckLayoutHasSth(cursorX, cursorY)) {
        const Vector2 start = StartCell();
        cursorX = static_cast<int>(start.x);
        cursorY = static_cast<int>(start.y);
    }
}

void BoardKeyboard::MoveCursor(int dx, int dy) {
    const GameParams& params = GameParams::Instance();
    // Over gaps to the next cell of the board in that direction; at the edge it stays.
    for (int x = cursorX + dx, y = cursorY + dy; params.IsValidRange(x, y); x += dx, y += dy) {
        if (layer->CheckLayoutHasSth(x, y)) {
            cursorX = x;
            cursorY = y;
            return;
        }
    }
}

void BoardKeyboard::Pick() {
    // A null result simply means nothing is picked, and the next arrow moves the cursor.
    picked = layer->PickTile(cursorX, cursorY);
}

void BoardKeyboard::SwapPicked(int direction) {
    // The pick ends here whether or not the swap is asked for. The old pointer is only compared
    // with the tile now in the cell, never dereferenced, so it does not matter if that tile is
    // gone.
    Tile* tile = picked;
    picked = nullptr;
    // The board may have moved under the pick (a cascade, a ladybug): then it is let go, as a
    // drag would be.
    if (!layer->gameWorld || layer->gameWorld->TileAt(cursorX, cursorY) != tile) {
        return;
    }
    layer->RequestSwap(cursorX, cursorY, direction);
}

void BoardKeyboard::UpdateRing() {
    if (!showRing) {
        return;
    }
    // Built on first use, and again if the reference has gone null.
    if (!ring) {
        EnsureRingSprite();
        GameObject* object = GameObject::Create("KeyboardCursor", gameObject());
        auto* renderer = object->AddComponent<SpriteRenderer>();
        renderer->SetSprite(kRingSprite);
        renderer->size = {kRingCells, kRingCells};
        renderer->SetSortingLayerName(SortingLayers::kEffects);
        renderer->sortingOrder = kRingOrder;
        ring = object;
        ringRenderer = renderer;
    }
    const bool visible = shown && cursorX >= 0 && layer->IsGameInProgress();
    if (ring->activeSelf() != visible) {
        ring->SetActive(visible);
    }
    if (!visible) {
        return;
    }
    ring->transform()->SetLocalPosition(GameLayer::GetPositionOfIndex(cursorX, cursorY));
    float scale = 1.0f;
    if (picked) {
        // One beat lasts two kPickPulseSeconds, 0.7 s. At 0.35 s the phase is 0.5 and the cosine
        // -1, which gives the full scale of 1.12; at 0 and 0.7 s the scale is back to 1.
        const float phase = static_cast<float>(std::fmod(Time::unscaledTime(), kPickPulseSeconds * 2.0f)) /
                            (kPickPulseSeconds * 2.0f);
        scale += (kPickPulseScale - 1.0f) * 0.5f * (1.0f - std::cos(phase * kTwoPi));
    }
    ring->transform()->SetLocalScale(Vector3{scale, scale, 1.0f});
    ringRenderer->color = picked ? kPickColor : kRingColor;
}

} // namespace km
