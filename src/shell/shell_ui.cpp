/*
 * Builds the widgets the shell's screens and dialogs share. Label adds a localization key to
 * PlainLabel, and MenuButton is made from Label and FitText, so a change in one of these also
 * reaches the menu buttons. The builders return raw pointers, which callers use to place or
 * restyle what was made. Vertical positions count downwards from the parent's top edge.
 * FocusOnStart is separate from the builders and acts when its screen starts.
 */
#include "shell/shell_ui.h"

#include "engine/audio/audio_clips.h"
#include "engine/core/game_object.h"
#include "engine/input/input.h"
#include "engine/render/sprite_atlas.h"
#include "engine/tween/tweens.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "shell/tq_localized_text.h"
#include "shell/tq_music.h"
#include "shell/tq_play_sfx.h"

#include <algorithm>

namespace km::ShellUi {

namespace {

constexpr float kPressScale = 0.94f;
constexpr float kPressSeconds = 0.08f;
constexpr float kReleaseSeconds = 0.16f;
constexpr float kLabelMargin = 12.0f;
constexpr const char* kTitleLetters = "KEYMAZE";
constexpr float kTitleTileGap = 6.0f;
constexpr float kTitleDropHeight = 120.0f;
constexpr float kTitleDropSeconds = 0.45f;
constexpr float kTitleDropStagger = 0.06f;
constexpr float kGlowHeightShare = 0.7f;

} // namespace

Canvas* CreateCanvas(const std::string& name, int sortingOrder) {
    return Canvas::Create(name, sortingOrder);
}

Image* Backdrop(GameObject* canvasRoot) {
    Image* backdrop = Image::Create(canvasRoot, "Backdrop", kBackdrop);
    RectTransform::Of(backdrop->gameObject())->Stretch();
    Image* glow = Image::Create(backdrop->gameObject(), "Glow", kBackdropGlow, SpriteAtlas::Find("glow"));
    glow->raycastTarget = false;
    RectTransform* rt = RectTransform::Of(glow->gameObject());
    // With sizeDelta at zero the anchors alone set the glow's size, and it spills over both sides
    // and the top. On a 720 x 1280 canvas it is 1152 wide and 1088 high, ending 896 below the top.
    rt->SetAnchors({-0.3f, -0.15f}, {1.3f, kGlowHeightShare});
    rt->sizeDelta = {0.0f, 0.0f};
    return backdrop;
}

Text* PlainLabel(GameObject* parent, const std::string& name, std::string text, float fontSize, Color color,
                 bool bold) {
    Text* label = Text::Create(parent, name, std::move(text), fontSize, color);
    label->bold = bold;
    label->raycastTarget = false;
    return label;
}

Text* Label(GameObject* parent, const std::string& name, const std::string& key, float fontSize, Color color,
            bool bold) {
    Text* label = PlainLabel(parent, name, {}, fontSize, color, bold);
    TQLocalizedText::Attach(label, key);
    return label;
}

Button* MenuButton(GameObject* parent, const std::string& name, const std::string& key, ButtonStyle style,
                   std::function<void()> onClick) {
    const bool primary = style == ButtonStyle::PRIMARY;
    Button* button = Button::Create(parent, name, {}, primary ? kAccent : kSurfaceRaised, kFontButton);
    RectTransform::Of(button->gameObject())->sizeDelta = kButtonSize;
    if (Image* face = button->GetComponent<Image>()) {
        face->cornerRadius = kCornerRadius;
    }
    Text* label = Label(button->gameObject(), "Label", key, kFontButton, primary ? kAccentText : kText, true);
    RectTransform::Of(label->gameObject())->Stretch(kLabelMargin);
    // The box is 496 x 76, taken from the standard size, so a caller that resizes the button has
    // to fit its text again.
    FitText(label, kButtonSize - Vector2{2 * kLabelMargin, 2 * kLabelMargin});
    // The click is heard only where sound is wanted.
    if (TQMusic::ExistingInstance()) {
        // Takes the first entry of sfxBtnClick, so that list must not be empty. A TQMusic created
        // after the button does not give it a sound.
        button->gameObject()->AddComponent<TQPlaySfx>()->clip =
            AudioClips::Load(std::string(TQMusic::kSoundsFolder) + TQMusic::sfxBtnClick.front());
    }
    Transform* face = button->transform();
    button->onClick.AddListener([face, onClick = std::move(onClick)] {
        // A press can arrive while the last squash still runs; without the kill and the reset, the
        // new one would start from a half-pressed size.
        Tweens::Kill(face);
        face->SetLocalScale(Vector3::One());
        Tweens::NewSequence()
            .Append(Tweens::Scale(*face, kPressScale, kPressSeconds).SetEase(Ease::OUT_QUAD))
            .Append(Tweens::Scale(*face, 1.0f, kReleaseSeconds).SetEase(Ease::OUT_BACK))
            .SetUpdate(UpdateType::REAL_TIME);
        // Runs last, so nothing here touches the button after a handler that may leave the screen.
        if (onClick) {
            onClick();
        }
    });
    return button;
}

void Column(const std::vector<Button*>& buttons, float top) {
    float y = top;
    for (Button* button : buttons) {
        RectTransform* rt = RectTransform::Of(button->gameObject());
        rt->SetAnchor({0.5f, 0.0f});
        rt->pivot = {0.5f, 0.5f};
        // The pivot is the button's middle, hence the half height. With top 400 and two buttons
        // 100 high, the centres land at 450 and 574. Sizes must be final before this call.
        rt->SetAnchoredPosition({0.0f, y + rt->sizeDelta.y / 2.0f});
        y += rt->sizeDelta.y + kButtonGap;
    }
}

void FitText(Text* label, Vector2 box) {
    while (label->fontSize > kFontSmall) {
        const Vector2 size = label->PreferredSize(box.x);
        if (size.x <= box.x && size.y <= box.y) {
            break;
        }
        // From 36 it tries 34, 32 and so on; 24 is accepted without measuring, so very long text
        // can still overflow.
        label->fontSize = std::max(kFontSmall, label->fontSize - 2.0f);
    }
}

GameObject* TitleArt(GameObject* parent, float top, float tileSize) {
    GameObject* row = GameObject::Create("Title", parent);
    const std::string letters = kTitleLetters;
    // There is one gap fewer than letters: 7 tiles of 84 give 7 * 90 - 6 = 624, with tile centres
    // running from x -270 to 270.
    const float width = static_cast<float>(letters.size()) * (tileSize + kTitleTileGap) - kTitleTileGap;
    RectTransform::Of(row)->Place({0.5f, 0.0f}, {0.0f, top}, {width, tileSize});
    for (std::size_t i = 0; i < letters.size(); ++i) {
        const int colour = static_cast<int>(i % 6) + 1;
        Image* tile = Image::Create(row, std::string("Tile") + letters[i], Color::kWhite,
                                    SpriteAtlas::FindTile(colour));
        tile->raycastTarget = false;
        RectTransform* rt = RectTransform::Of(tile->gameObject());
        const float x = static_cast<float>(i) * (tileSize + kTitleTileGap) + tileSize / 2.0f - width / 2.0f;
        rt->Place({0.5f, 0.5f}, {x, -kTitleDropHeight}, {tileSize, tileSize});
        // The letters drop in like tiles onto the board.
        Tweens::MoveLocal(*tile->transform(), Vector3{x, 0.0f, 0.0f}, kTitleDropSeconds)
            .SetEase(Ease::OUT_BACK)
            .SetDelay(static_cast<float>(i) * kTitleDropStagger)
            .SetUpdate(UpdateType::REAL_TIME);
        // Dark letters on the light tiles (white, yellow), light ones on the others.
        const bool lightTile = colour == 1 || colour == 3;
        Text* letter = PlainLabel(tile->gameObject(), "Letter", std::string(1, letters[i]), tileSize * 0.5f,
                                  lightTile ? kBackdrop : Color::kWhite, true);
        letter->shadowColor =
            lightTile ? Color::FromBytes(255, 255, 255, 160) : Color::FromBytes(0, 0, 0, 200);
        RectTransform::Of(letter->gameObject())->Stretch();
    }
    return row;
}

} // namespace km::ShellUi

namespace km {

// Waiting for Start leaves the builder time to set target after adding the component. An empty
// target leaves the focus as it was.
void FocusOnStart::Start() {
    if (Button* button = target.Get()) {
        Input::SetFocus(button);
    }
}

} // namespace km
