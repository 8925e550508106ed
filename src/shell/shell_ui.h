// The look of the shell's screens and dialogs in one place: the palette, the type scale and
// the builders every scene uses (a full-screen backdrop, localized labels, the column of large
// buttons, the back button, the tile-art title). Sizes are reference pixels of the 720 x 1280
// design picture, twice the 360 x 640 layout grid.
#pragma once

#include "engine/core/color.h"
#include "engine/core/component.h"
#include "engine/core/object_ref.h"
#include "engine/core/game_object.h"
#include "engine/core/scene_manager.h"
#include "engine/ui/canvas.h"
#include "engine/core/vector.h"

#include <functional>
#include <string>
#include <vector>

namespace km {

class Button;
class Canvas;
class GameObject;
class Image;
class Text;

namespace ShellUi {

// The board's deep navy, a lighter navy for surfaces, a warm accent for primary buttons.
inline constexpr Color kBackdrop = Color::FromBytes(10, 14, 34);
inline constexpr Color kBackdropGlow = Color::FromBytes(30, 40, 92);
inline constexpr Color kSurface = Color::FromBytes(36, 48, 96);
inline constexpr Color kSurfaceRaised = Color::FromBytes(52, 68, 128);
inline constexpr Color kAccent = Color::FromBytes(255, 176, 64);
inline constexpr Color kAccentText = Color::FromBytes(48, 24, 4);
inline constexpr Color kText = Color::FromBytes(242, 244, 252);
inline constexpr Color kTextDim = Color::FromBytes(190, 198, 228);
inline constexpr Color kDim = Color::FromBytes(0, 0, 8, 170);

// Type scale (12, 14, 18, 24, 36 px on the layout grid).
inline constexpr float kFontSmall = 24.0f;
inline constexpr float kFontBody = 28.0f;
inline constexpr float kFontButton = 36.0f;
inline constexpr float kFontHeading = 48.0f;
inline constexpr float kFontTitle = 72.0f;

inline constexpr Vector2 kButtonSize{520.0f, 100.0f};
inline constexpr float kButtonGap = 24.0f;
inline constexpr float kCornerRadius = 22.0f;
// Canvas orders: scenes, the game's own UI, the dim background, dialogs, the cut-scene cover.
inline constexpr int kSceneCanvasOrder = 0;
inline constexpr int kDialogBackgroundOrder = 1000;
inline constexpr int kDialogOrder = 1010;
inline constexpr int kCutSceneOrder = 2000;

enum class ButtonStyle { PRIMARY = 0, SECONDARY = 1 };

// A canvas on a new root object.
Canvas* CreateCanvas(const std::string& name, int sortingOrder = kSceneCanvasOrder);
// Registers the dialog scene `name`: a dialog canvas holding a D.
template <class D> void RegisterDialog(const char* name) {
    SceneManager::RegisterScene(
        name, [name](Scene&) { CreateCanvas(name, kDialogOrder)->gameObject()->AddComponent<D>(); });
}
// A full-screen navy backdrop with a soft glow behind the upper half.
Image* Backdrop(GameObject* canvasRoot);
// A label of `key`'s text (TQLocalizedText), centred in its box.
Text* Label(GameObject* parent, const std::string& name, const std::string& key, float fontSize,
            Color color = kText, bool bold = false);
// A label whose text the code sets.
Text* PlainLabel(GameObject* parent, const std::string& name, std::string text, float fontSize,
                 Color color = kText, bool bold = false);
// A large button labelled with `key`'s text; presses play a short squash.
Button* MenuButton(GameObject* parent, const std::string& name, const std::string& key, ButtonStyle style,
                   std::function<void()> onClick);
// Places buttons in one column, centred, the first one's top `top` pixels below the parent's
// top edge.
void Column(const std::vector<Button*>& buttons, float top);
// Shrinks the label's font (down to the smallest size of the scale) until its text fits
// `box` (wrapping at the box's width).
void FitText(Text* label, Vector2 box);
// The game's name drawn as a row of tiles from the board's art, each with its letter.
GameObject* TitleArt(GameObject* parent, float top, float tileSize);

} // namespace ShellUi

// Gives a screen's default button the keyboard focus when the screen starts, so Enter presses
// it at once; the focus ring shows once the keys move the focus.
class FocusOnStart : public Component {
public:
    ObjectRef<Button> target;

protected:
    void Start() override;
};

} // namespace km
