// A one-line text field: shows a placeholder while empty, takes typed text while it has the
// focus (clicked, or reached by Tab), with a blinking caret that Left/Right/Home/End move and
// Backspace/Delete edit around. characterLimit caps the length in characters (not bytes);
// typed text beyond it is dropped. Enter fires onSubmit and gives up the focus. Typed text
// is shown as written: markup in it is not interpreted.
#pragma once

#include "engine/core/object_ref.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_event.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace km {

class Image;
class Text;

enum class InputContent { STANDARD = 0, INTEGER = 1 };

class TextInput : public Selectable {
public:
    static TextInput* Create(GameObject* parent, std::string name, std::string placeholder = {},
                             float fontSize = 32.0f);

    // 0: no limit.
    int characterLimit = 0;
    InputContent contentType = InputContent::STANDARD;
    UiEvent<const std::string&> onValueChanged;
    UiEvent<const std::string&> onSubmit;
    // Reference pixels between the frame and the text.
    float padding = 12.0f;
    // Shows a "*" per character instead of the text (passwords).
    bool masked = false;

    const std::string& text() const { return value; }
    // Cut to the limit; fires onValueChanged when the text changes. The caret goes to the end.
    void SetText(std::string_view text);
    const std::string& placeholder() const;
    void SetPlaceholder(std::string_view text);

    // Caret position in characters from the start.
    std::size_t caret() const { return caretIndex; }
    void SetCaret(std::size_t index);

    // Editing, as the keys do it (also for tests and on-screen keyboards).
    void Insert(std::string_view utf8);
    void Backspace();
    void Delete();
    void Submit();

    // The parts, made by Create (or when the component wakes up).
    Text* textComponent() const { return textView.Get(); }
    Text* placeholderComponent() const { return placeholderView.Get(); }

    // Length in characters of UTF-8 text (broken sequences count a byte each).
    static std::size_t CharacterCount(std::string_view utf8);
    // Byte offset of the `index`-th character (the size for an index past the end).
    static std::size_t ByteOffset(std::string_view utf8, std::size_t index);

    void OnPointerDown(const PointerEventData& e) override;
    bool OnKey(Key key, bool shift) override;
    void OnText(std::string_view utf8) override;
    void OnFocusChanged(bool focused) override;

protected:
    void Awake() override;
    void LateUpdate() override;
    void OnDisable() override;

private:
    void EnsureParts();
    void Changed();
    float PrefixWidth(std::size_t characters) const;
    std::string Shown() const;

    std::string value;
    std::size_t caretIndex = 0;
    double lastEditTime = 0.0;
    ObjectRef<Text> textView;
    ObjectRef<Text> placeholderView;
    ObjectRef<Image> caretView;
    float fontSize = 32.0f;
};

} // namespace km
