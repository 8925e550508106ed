// Base of the UI controls (Button, Slider, TextInput): an interactable flag, keyboard focus,
// and the looks of its states, shown on a target graphic as a colour tint and optionally a
// sprite per state. A control is usable when it is interactable, active, and no CanvasGroup
// above it is non-interactable.
#pragma once

#include "engine/core/color.h"
#include "engine/core/component.h"
#include "engine/core/object_ref.h"
#include "engine/input/input.h"
#include "engine/render/sprite_atlas.h"
#include "engine/ui/pointer_handler.h"

namespace km {

class Graphic;
class Image;

enum class SelectionState { NORMAL = 0, HOVER = 1, PRESSED = 2, FOCUSED = 3, DISABLED = 4 };

struct SelectableLooks {
    Color normal = Color::kWhite;
    Color hover{0.92f, 0.92f, 0.92f, 1.0f};
    Color pressed{0.75f, 0.75f, 0.75f, 1.0f};
    Color focused{0.92f, 0.92f, 0.92f, 1.0f};
    Color disabled{0.7f, 0.7f, 0.7f, 0.5f};
    // Sprites per state for the target Image; kNoSprite keeps the Image's own sprite.
    SpriteId hoverSprite = kNoSprite;
    SpriteId pressedSprite = kNoSprite;
    SpriteId disabledSprite = kNoSprite;
};

class Selectable : public Component, public PointerHandler, public FocusTarget {
public:
    bool interactable = true;
    // Reached by Tab and the arrow keys.
    bool navigable = true;
    SelectableLooks looks;

    // Shows the state looks; by default the Graphic on the same object.
    void SetTargetGraphic(Graphic* graphic);
    Graphic* targetGraphic() const { return target.Get(); }

    // Interactable, active and not locked by a CanvasGroup.
    bool IsInteractable() const;
    SelectionState state() const;
    bool isPressed() const { return pressed; }
    bool isHovered() const { return hovered; }

    // Applies the current state's looks to the target graphic (the UI does this every frame).
    void ApplyLooks();

    bool HandlesPress() const override { return true; }
    void OnPointerDown(const PointerEventData&) override { pressed = true; }
    void OnPointerUp(const PointerEventData&) override { pressed = false; }
    void OnPointerEnter() override { hovered = true; }
    void OnPointerExit() override { hovered = false; }

protected:
    void Awake() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    ObjectRef<Graphic> target;
    SpriteId normalSprite = kNoSprite;
    bool spriteSwapped = false;
    bool pressed = false;
    bool hovered = false;
};

} // namespace km
