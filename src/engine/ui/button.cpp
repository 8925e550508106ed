/*
 * Builds a button from an Image panel with an optional Text child, and raises onClick from a
 * pointer click or from Enter or Space. Both routes test IsInteractable first, so a locked button
 * stays silent.
 */
#include "engine/ui/button.h"

#include "engine/core/game_object.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

namespace km {

Button* Button::Create(GameObject* parent, std::string name, std::string labelText, Color background,
                       float fontSize) {
    Image* image = Image::Create(parent, std::move(name), background);
    image->cornerRadius = 12.0f;
    RectTransform::Of(image->gameObject())->sizeDelta = {280.0f, 80.0f};
    Button* button = image->gameObject()->AddComponent<Button>();
    button->SetTargetGraphic(image);
    if (!labelText.empty()) {
        Text* t = Text::Create(image->gameObject(), "Label", std::move(labelText), fontSize);
        // The margin comes off both sides: inside the 280 by 80 panel the label gets 272 by 72
        // reference pixels.
        RectTransform::Of(t->gameObject())->Stretch(4.0f);
    }
    return button;
}

void Button::Awake() {
    Selectable::Awake();
    RectTransform::Of(gameObject());
}

Text* Button::label() const {
    return gameObject()->GetComponentInChildren<Text>(true);
}

void Button::OnPointerClick(const PointerEventData&) {
    if (IsInteractable()) {
        onClick.Invoke();
    }
}

bool Button::OnKey(Key key, bool /*shift*/) {
    if ((key == Key::ENTER || key == Key::SPACE) && IsInteractable()) {
        onClick.Invoke();
        // True marks the key as used; a locked button falls through to false.
        return true;
    }
    return false;
}

} // namespace km
