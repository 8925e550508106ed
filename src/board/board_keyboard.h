// Keyboard play on the board, beside the mouse: the arrow keys move a cursor ring over the
// room's cells (passing over gaps), Space or Enter picks up the tile under it and the next arrow
// swaps it with that neighbour through the same pick and swap request a drag uses, so the rules
// cannot tell the two apart. Space or Enter again, or Escape, lets the pick go. Keys are read
// only while no UI control holds the keyboard focus (a dialog keeps its own) and while the room
// takes touches. The ring appears with the first key and hides when the mouse presses.
#pragma once

#include "engine/core/component.h"
#include "engine/core/object_ref.h"
#include "engine/core/vector.h"
#include "engine/input/input.h"

#include <cstdint>

namespace km {

class GameLayer;
class GameObject;
class SpriteRenderer;
class Tile;

class BoardKeyboard : public Component {
public:
    static constexpr const char* kRingSprite = "board_cursor_ring";
    // The ring is a little larger than a cell so the tile stays visible inside it.
    static constexpr float kRingCells = 1.08f;
    // A picked tile's ring beats between these scales.
    static constexpr float kPickPulseScale = 1.12f;
    static constexpr float kPickPulseSeconds = 0.35f;

    // Builds the ring's picture (drawn only when the room is shown); without it the cursor
    // works the same, unseen.
    bool showRing = false;

    // The cursor's cell; (-1, -1) until the first key.
    int cursorX = -1;
    int cursorY = -1;

    bool HasPick() const { return picked != nullptr; }
    bool cursorShown() const { return shown; }
    // Lets a pick go; true when there was one.
    bool CancelPick();
    // Escape has already been used this frame to let a pick go (so it does not also open the
    // pause).
    bool EscapeSpentThisFrame() const;
    // The cell the cursor starts on: the layout cell nearest the middle of the board.
    Vector2 StartCell() const;

protected:
    void Awake() override;
    void Update() override;

private:
    void HandleKey(Key key);
    void MoveCursor(int dx, int dy);
    void Pick();
    void SwapPicked(int direction);
    void ShowCursor();
    void UpdateRing();
    static void EnsureRingSprite();

    GameLayer* layer = nullptr;
    Tile* picked = nullptr;
    bool shown = false;
    std::int64_t escapeSpentFrame = -1;
    ObjectRef<GameObject> ring;
    ObjectRef<SpriteRenderer> ringRenderer;
};

} // namespace km
