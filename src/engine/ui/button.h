// A clickable control: fires onClick when pressed and released on it (not when the press
// became a drag of a scroll list), or when it has the focus and Enter or Space is pressed.
// A disabled button, or one in a non-interactable CanvasGroup, swallows the tap silently.
#pragma once

#include "engine/ui/selectable.h"
#include "engine/ui/ui_event.h"

#include <string>

namespace km {

class Text;

class Button : public Selectable {
public:
    // A child of `parent` with a colour panel (the target graphic) and, when `label` is not
    // empty, a centred Text child named "Label".
    static Button* Create(GameObject* parent, std::string name, std::string label = {},
                          Color background = Color::FromBytes(70, 110, 200), float fontSize = 32.0f);

    UiEvent<> onClick;

    // The Text child made by Create, or the first Text below the button.
    Text* label() const;

    void OnPointerClick(const PointerEventData&) override;
    bool OnKey(Key key, bool shift) override;

protected:
    void Awake() override;
};

} // namespace km
