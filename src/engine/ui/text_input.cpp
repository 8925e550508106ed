/*
 * Edits one line of UTF-8 text, with the caret counted in characters and the text stored in bytes.
 * ByteOffset converts between the two wherever the string is cut or extended. Edits change the
 * value and caret first and then call Changed, which restarts the caret blink and notifies
 * listeners. LateUpdate copies the result to the text, placeholder and caret elements every frame,
 * so the editing methods never touch them.
 */
#include "engine/ui/text_input.h"

#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/render/text_layout.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_mask.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

#include <algorithm>
#include <cmath>

namespace km {

namespace {

constexpr double kCaretBlinkSeconds = 0.5;
constexpr float kCaretWidth = 3.0f;

// UTF-8 continuation bytes have 10 as their top two bits.
bool IsContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Length of the character starting at byte `i` (1 for a broken sequence).
std::size_t CharLength(std::string_view s, std::size_t i) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t n = 1;
    if (c >= 0xF0 && c < 0xF8) {
        n = 4;
    } else if (c >= 0xE0) {
        n = c < 0xF0 ? 3 : 1;
    } else if (c >= 0xC0) {
        n = 2;
    }
    // A sequence cut off by the end of the string counts as a single byte. The result is at least
    // 1, so loops that step by it always finish.
    if (i + n > s.size()) {
        return 1;
    }
    for (std::size_t k = 1; k < n; ++k) {
        if (!IsContinuation(static_cast<unsigned char>(s[i + k]))) {
            return 1;
        }
    }
    return n;
}

} // namespace

std::size_t TextInput::CharacterCount(std::string_view s) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < s.size(); i += CharLength(s, i)) {
        ++count;
    }
    return count;
}

// An index past the end gives the string's size. In "aéb", index 2 gives byte 3, because é takes
// two bytes.
std::size_t TextInput::ByteOffset(std::string_view s, std::size_t index) {
    std::size_t i = 0;
    for (std::size_t n = 0; n < index && i < s.size(); ++n) {
        i += CharLength(s, i);
    }
    return i;
}

TextInput* TextInput::Create(GameObject* parent, std::string name, std::string placeholderText, float size) {
    Image* frame = Image::Create(parent, std::move(name), Color::FromBytes(245, 245, 250));
    frame->cornerRadius = 8.0f;
    RectTransform::Of(frame->gameObject())->sizeDelta = {480.0f, 72.0f};
    TextInput* input = frame->gameObject()->AddComponent<TextInput>();
    input->EnsureParts();
    input->SetTargetGraphic(frame);
    // EnsureParts built both labels with the earlier font size, so the requested one is copied to
    // each of them.
    input->fontSize = size;
    input->textComponent()->fontSize = size;
    input->placeholderComponent()->fontSize = size;
    input->SetPlaceholder(placeholderText);
    return input;
}

void TextInput::Awake() {
    Selectable::Awake();
    EnsureParts();
}

void TextInput::EnsureParts() {
    RectTransform::Of(gameObject());
    if (GetComponent<RectMask>() == nullptr) {
        gameObject()->AddComponent<RectMask>();
    }
    auto makeText = [this](const char* name, Color c) {
        Text* t = Text::Create(gameObject(), name, "", fontSize, c);
        t->align = TextAlign::LEFT;
        t->wrap = false;
        // Typed text is shown literally, so something like "<b>" stays visible instead of becoming
        // markup.
        t->richText = false;
        RectTransform::Of(t->gameObject())->SetOffsets({padding, 0.0f}, {-padding, 0.0f});
        RectTransform::Of(t->gameObject())->SetAnchors({0.0f, 0.0f}, {1.0f, 1.0f});
        return t;
    };
    if (!placeholderView) {
        placeholderView = makeText("Placeholder", Color::FromBytes(120, 120, 135));
    }
    if (!textView) {
        textView = makeText("Text", Color::FromBytes(20, 20, 30));
    }
    if (!caretView) {
        Image* c = Image::Create(gameObject(), "Caret", Color::FromBytes(20, 20, 30));
        c->raycastTarget = false;
        RectTransform* rt = RectTransform::Of(c->gameObject());
        rt->SetAnchors({0.0f, 0.5f}, {0.0f, 0.5f});
        rt->pivot = {0.0f, 0.5f};
        rt->sizeDelta = {kCaretWidth, fontSize * 1.1f};
        c->gameObject()->SetActive(false);
        caretView = c;
    }
}

const std::string& TextInput::placeholder() const {
    // The function returns a reference, so the empty result needs a string that outlives the call.
    static const std::string kNone;
    return placeholderView ? placeholderView->text : kNone;
}

void TextInput::SetPlaceholder(std::string_view t) {
    if (Text* p = placeholderView.Get()) {
        p->text = std::string(t);
    }
}

// Cuts to the limit at a character boundary, so no multi-byte character is split. The caret goes
// to the end even if the text is unchanged, but the event fires only for a different text.
void TextInput::SetText(std::string_view t) {
    std::string next(t);
    if (characterLimit > 0 && CharacterCount(next) > static_cast<std::size_t>(characterLimit)) {
        next.resize(ByteOffset(next, static_cast<std::size_t>(characterLimit)));
    }
    caretIndex = CharacterCount(next);
    if (next != value) {
        value = std::move(next);
        Changed();
    }
}

// An index past the end is pulled back to the end. Restarting the blink keeps the caret visible
// while it is being moved.
void TextInput::SetCaret(std::size_t index) {
    caretIndex = std::min(index, CharacterCount(value));
    lastEditTime = Time::unscaledTime();
}

void TextInput::Insert(std::string_view utf8) {
    // Keep printable characters only (a one-line field), digits only for numbers.
    std::string accepted;
    // Counts how many characters may still be added: limit 5 with 3 present leaves 2. The inner
    // min stops the unsigned subtraction from wrapping when the value is already over the limit.
    // Without a limit the byte count serves, as there are never more characters than bytes.
    std::size_t room =
        characterLimit > 0
            ? static_cast<std::size_t>(characterLimit) -
                  std::min<std::size_t>(CharacterCount(value), static_cast<std::size_t>(characterLimit))
            : utf8.size();
    for (std::size_t i = 0; i < utf8.size() && room > 0;) {
        const std::size_t n = CharLength(utf8, i);
        const auto c = static_cast<unsigned char>(utf8[i]);
        const bool control = n == 1 && (c < 0x20 || c == 0x7F);
        // CharLength gives 1 for a high byte only when it does not start a complete sequence, so
        // such a byte is dropped.
        const bool broken = n == 1 && c >= 0x80;
        const bool allowed =
            contentType == InputContent::INTEGER ? (n == 1 && c >= '0' && c <= '9') : !control && !broken;
        if (allowed) {
            accepted.append(utf8.substr(i, n));
            --room;
        }
        i += n;
    }
    if (accepted.empty()) {
        return;
    }
    const std::size_t at = ByteOffset(value, caretIndex);
    value.insert(at, accepted);
    caretIndex += CharacterCount(accepted);
    Changed();
}

void TextInput::Backspace() {
    if (caretIndex == 0) {
        return;
    }
    // Erases all bytes of the character before the caret: in "aé" with the caret at 2, bytes 1 to
    // 3 go.
    const std::size_t from = ByteOffset(value, caretIndex - 1);
    const std::size_t to = ByteOffset(value, caretIndex);
    value.erase(from, to - from);
    --caretIndex;
    Changed();
}

// The caret index stays put, since the following character moves into the gap.
void TextInput::Delete() {
    if (caretIndex >= CharacterCount(value)) {
        return;
    }
    const std::size_t from = ByteOffset(value, caretIndex);
    const std::size_t to = ByteOffset(value, caretIndex + 1);
    value.erase(from, to - from);
    Changed();
}

void TextInput::Submit() {
    onSubmit.Invoke(value);
}

void TextInput::Changed() {
    lastEditTime = Time::unscaledTime();
    onValueChanged.Invoke(value);
}

// One star per character, not per byte, keeps caret positions the same in masked and plain text.
std::string TextInput::Shown() const {
    return masked ? std::string(CharacterCount(value), '*') : value;
}

float TextInput::PrefixWidth(std::size_t characters) const {
    const std::string shown = Shown();
    // The offset is taken in the shown string, because a masked é is one byte and a plain one is
    // two.
    const std::string_view prefix = std::string_view(shown).substr(0, ByteOffset(shown, characters));
    const Text* t = textView.Get();
    return TextMeasurer::Current().TextWidth(prefix, t ? t->fontSize : fontSize, t ? t->bold : false);
}

void TextInput::OnPointerDown(const PointerEventData& e) {
    Selectable::OnPointerDown(e);
    // The caret goes to the character boundary nearest the tap.
    const RectTransform* rt = textView ? textView->GetComponent<RectTransform>() : nullptr;
    if (rt == nullptr || rt->pixelScale().x <= 0.0f) {
        SetCaret(CharacterCount(value));
        return;
    }
    // The label's rectangle already includes the sideways shift set by LateUpdate, so the tap
    // needs no correction for scrolled text.
    const float x = (e.position.x - rt->screenRect().x) / rt->pixelScale().x;
    const std::size_t count = CharacterCount(value);
    std::size_t best = 0;
    float bestDistance = std::abs(x);
    // With boundaries at 0, 10, 20 and 30, a tap at 17 picks index 2. On a tie the earlier
    // boundary stays.
    for (std::size_t i = 1; i <= count; ++i) {
        const float d = std::abs(PrefixWidth(i) - x);
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    SetCaret(best);
}

bool TextInput::OnKey(Key key, bool /*shift*/) {
    switch (key) {
    case Key::BACKSPACE:
        Backspace();
        return true;
    case Key::DELETE:
        Delete();
        return true;
    case Key::LEFT:
        // The check for 0 is needed because the index is unsigned: 0 - 1 would wrap, and SetCaret
        // would then jump to the end. RIGHT can rely on that clamp.
        SetCaret(caretIndex > 0 ? caretIndex - 1 : 0);
        return true;
    case Key::RIGHT:
        SetCaret(caretIndex + 1);
        return true;
    case Key::HOME:
        SetCaret(0);
        return true;
    case Key::END:
        SetCaret(CharacterCount(value));
        return true;
    case Key::ENTER:
        // Listeners get the value before the field gives up the focus.
        Submit();
        Input::ReleaseFocus(this);
        return true;
    default:
        return false;
    }
}

void TextInput::OnText(std::string_view utf8) {
    Insert(utf8);
}

void TextInput::OnFocusChanged(bool focused) {
    Input::SetTextEntryWanted(focused);
    if (focused) {
        lastEditTime = Time::unscaledTime();
    }
}

// Hides the caret at once instead of leaving it to LateUpdate.
void TextInput::OnDisable() {
    Selectable::OnDisable();
    if (Image* c = caretView.Get()) {
        c->gameObject()->SetActive(false);
    }
}

void TextInput::LateUpdate() {
    Text* t = textView.Get();
    if (t == nullptr) {
        return;
    }
    t->text = Shown();
    if (Text* p = placeholderView.Get()) {
        p->gameObject()->SetActive(value.empty());
    }
    // Slide the text left when the caret would leave the field.
    const RectTransform* own = GetComponent<RectTransform>();
    const float scaleX = own->pixelScale().x > 0.0f ? own->pixelScale().x : 1.0f;
    // The room for text in reference pixels is the field's width less the padding on both sides.
    const float visible = std::max(0.0f, own->screenRect().width / scaleX - 2.0f * padding);
    const float caretX = PrefixWidth(caretIndex);
    // Unfocused, the field shows the start of its text.
    const float shift = HasFocus() ? std::max(0.0f, caretX - visible) : 0.0f;
    // If 300 is visible and the caret is at 340, the text moves left by 40. The caret below takes
    // the same shift and lands at the right inner edge.
    RectTransform::Of(t->gameObject())->SetOffsets({padding - shift, 0.0f}, {-padding, 0.0f});

    if (Image* c = caretView.Get()) {
        // The cycle lasts one second, with the caret on for the first half: 0.3 seconds after an
        // edit it shows, at 0.7 it is hidden.
        const bool blinkOn =
            std::fmod(Time::unscaledTime() - lastEditTime, 2.0 * kCaretBlinkSeconds) < kCaretBlinkSeconds;
        c->gameObject()->SetActive(HasFocus() && IsInteractable() && blinkOn);
        RectTransform* rt = RectTransform::Of(c->gameObject());
        rt->sizeDelta.y = t->fontSize * 1.1f;
        rt->SetAnchoredPosition({padding + caretX - shift, 0.0f});
    }
}

} // namespace km
