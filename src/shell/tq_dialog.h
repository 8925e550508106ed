// Base of every modal dialog: a component on a root object of the dialog's own scene, opened
// and closed only by TQDialogManager. It opens with a zoom from 0.7 and a fade (0.25 s, real
// time, so it runs while the game is paused) and closes with a shorter shrink and fade; only an
// open dialog takes input. ClosingDialog runs when the manager starts closing it, with or
// without the animation. BuildCard makes the usual look: a card with a title, a body and up to
// three buttons, the first one the highlighted default that Enter presses.
#pragma once

#include "engine/core/component.h"
#include "engine/core/object_ref.h"

#include <functional>
#include <string>
#include <vector>

namespace km {

class Button;
class CanvasGroup;
class Image;
class Scene;
class Text;

class TQDialog : public Component {
public:
    static constexpr float zoomOutScale = 0.7f;
    static constexpr float kOpenSeconds = 0.25f;
    static constexpr float kCloseSeconds = 0.1f;

    ObjectRef<Image> DialogBaseImage;
    bool ClickBackgroundClose = true;
    ObjectRef<CanvasGroup> canvasGroup;
    bool isDestroyedByManager = false;
    // Gets the keyboard focus when the dialog has opened.
    ObjectRef<Button> defaultButton;

    void OpenDialogEffect();
    // For buttons: forwarded to the manager.
    void PopDialog();
    void PopAllDialogs();
    // Closing: at once, or after the closing animation; the dialog's scene is then unloaded.
    void UnloadDialog();
    void UnloadDialogWithAnimation();
    // Open and taking input (the opening animation has ended).
    bool IsOpen() const;

    virtual void ClosingDialog() {}

    struct CardButton {
        std::string key;
        std::function<void()> onClick;
    };
    // Builds the card on the dialog's root (which must carry a Canvas): the title and body
    // texts (already localized), buttons top to bottom by their keys. Sets DialogBaseImage and
    // defaultButton.
    void BuildCard(const std::string& titleText, const std::string& body,
                   const std::vector<CardButton>& buttons);
    // The title and body labels made by BuildCard.
    Text* titleLabel() const { return title.Get(); }
    Text* bodyLabel() const { return bodyText.Get(); }

protected:
    void OnDestroy() override;

private:
    friend class TQDialogManager;
    Routine FadeInDialog();
    Routine FadeOutAndUnloadDialog();
    void StartClosing();
    void UnloadOwnScene();

    int sceneHandle = 0;
    ObjectRef<Text> title;
    ObjectRef<Text> bodyText;
};

} // namespace km
