/*
 * Derives a control's look from its current condition instead of storing a state. Pointer events
 * only set the pressed and hovered flags; state() combines them with focus and usability, and
 * ApplyLooks puts the matching tint and sprite on the target graphic.
 */
#include "engine/ui/selectable.h"

#include "engine/core/game_object.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"

namespace km {

void Selectable::Awake() {
    if (!target) {
        target = GetComponent<Graphic>();
    }
}

void Selectable::SetTargetGraphic(Graphic* graphic) {
    target = graphic;
}

// Clears the flags so that a control disabled in the middle of a press does not come back looking
// pressed or hovered.
void Selectable::OnDisable() {
    pressed = false;
    hovered = false;
    Input::ReleaseFocus(this);
}

void Selectable::OnDestroy() {
    Input::ReleaseFocus(this);
}

bool Selectable::IsInteractable() const {
    if (!interactable || !isActiveAndEnabled()) {
        return false;
    }
    // The walk starts at the control's own object and goes up to the root. One enabled,
    // non-interactable group is enough to lock the control; disabled groups are ignored.
    for (const Transform* t = transform(); t != nullptr; t = t->parent()) {
        for (CanvasGroup* g : t->gameObject()->GetComponents<CanvasGroup>()) {
            if (g->enabled() && !g->interactable) {
                return false;
            }
        }
    }
    return true;
}

// The order of the checks is the priority: a focused control under the pointer shows HOVER, and a
// locked one shows DISABLED even while pressed.
SelectionState Selectable::state() const {
    if (!IsInteractable()) {
        return SelectionState::DISABLED;
    }
    if (pressed) {
        return SelectionState::PRESSED;
    }
    if (hovered) {
        return SelectionState::HOVER;
    }
    if (HasFocus()) {
        return SelectionState::FOCUSED;
    }
    return SelectionState::NORMAL;
}

void Selectable::ApplyLooks() {
    Graphic* g = target.Get();
    if (g == nullptr) {
        return;
    }
    const SelectionState s = state();
    SpriteId stateSprite = kNoSprite;
    switch (s) {
    case SelectionState::NORMAL:
        g->tint = looks.normal;
        break;
    case SelectionState::HOVER:
        g->tint = looks.hover;
        stateSprite = looks.hoverSprite;
        break;
    case SelectionState::PRESSED:
        g->tint = looks.pressed;
        stateSprite = looks.pressedSprite;
        break;
    case SelectionState::FOCUSED:
        g->tint = looks.focused;
        stateSprite = looks.hoverSprite;
        break;
    case SelectionState::DISABLED:
        g->tint = looks.disabled;
        stateSprite = looks.disabledSprite;
        break;
    }
    if (auto* image = dynamic_cast<Image*>(g)) {
        if (stateSprite != kNoSprite) {
            // The Image's own sprite is saved only on the first swap. Going from hover to pressed
            // would otherwise save the hover sprite as the normal one.
            if (!spriteSwapped) {
                normalSprite = image->sprite;
                spriteSwapped = true;
            }
            image->sprite = stateSprite;
        } else if (spriteSwapped) {
            image->sprite = normalSprite;
            spriteSwapped = false;
        }
    }
}

} // namespace km
