// The message banner over the board: short texts ("Key found!", "No moves - shuffling") that
// come in over the upper third of the board on a translucent plate, stay a moment and leave by
// themselves. One message shows at a time, so two never overlap: a message asked for while
// another shows waits in pendingMessages and comes next, at most one new one per frame. Each
// type has its own way in: swipe-in slides across, drop-down falls from above, the others pop.
// Timing is game time.
#pragma once

#include "board/room_display.h"
#include "engine/core/component.h"
#include "engine/core/object_ref.h"

#include <array>
#include <deque>
#include <string>

namespace km {

class CanvasGroup;
class Image;
class Text;

struct MsgMessage {
    MSG_TYPE type = MSG_TYPE::SWIPE_IN;
    std::string msg_text;
};

class MsgManager : public Component {
public:
    static constexpr int kTypes = 5;
    static constexpr float kInSeconds = 0.3f;
    static constexpr float kHoldSeconds = 1.4f;
    static constexpr float kOutSeconds = 0.3f;
    // Compliments are brief.
    static constexpr float kPopupHoldSeconds = 0.6f;

    // One display object per type: its plate (with a CanvasGroup) and its text.
    struct Display {
        ObjectRef<GameObject> object;
        ObjectRef<CanvasGroup> group;
        ObjectRef<Text> text;
        bool showing = false;
        float elapsed = 0.0f;
    };
    std::array<Display, kTypes> messages;
    std::deque<MsgMessage> pendingMessages;

    // Builds the display objects under `canvasRoot`, centred `centreY` reference pixels from
    // its top.
    void Build(GameObject* canvasRoot, float centreY);
    // Shows the text now if no message is showing, else queues it. The text is shown as given
    // (already localized).
    void DisplayMessage(MSG_TYPE type, const std::string& msg_text);
    void HideMessage(MSG_TYPE type);
    bool AnyShowing() const;
    bool IsShowing(MSG_TYPE type) const;
    // The text on show, empty when none.
    std::string ShowingText() const;
    static float SecondsShown(MSG_TYPE type);

protected:
    void Update() override;

private:
    void Show(MSG_TYPE type, const std::string& text);
    void Animate(MSG_TYPE type, Display& display);
    float centre = 0.0f;
};

} // namespace km
