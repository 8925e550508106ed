/*
 * Runs the message banner on five displays that are built once and then switched on and off.
 * DisplayMessage shows a text or queues it, Update advances the clock of the display on show,
 * hides it when its time is up and takes the next one from the queue, and Animate derives the
 * whole pose from the elapsed time. No tween runs in the background, so hiding a message leaves
 * nothing to cancel. Build has to come first for anything to be seen: without it the flags and
 * timers still run, but there are no objects to move.
 */
#include "shell/msg_manager.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/tween/easing.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "shell/shell_ui.h"

#include <algorithm>

namespace km {

namespace {

constexpr Vector2 kPlateSize{600.0f, 124.0f};
constexpr Vector2 kPopupPlateSize{400.0f, 124.0f};
constexpr float kPlateCorner = 30.0f;
constexpr Color kPlateColor = Color::FromBytes(14, 20, 52, 200);
constexpr Color kPlateEdge = Color::FromBytes(255, 176, 64, 150);
constexpr float kEdgeWidth = 4.0f;
constexpr float kMessageFont = 44.0f;
constexpr float kPopupFont = 72.0f;
// Swipe-in travels from beyond the left edge to beyond the right one.
constexpr float kSwipeDistance = 720.0f;
constexpr float kDropDistance = 160.0f;
constexpr float kPopStartScale = 0.6f;
constexpr float kLeaveRise = 40.0f;

// Build picks a name by the type's number, so the order here must follow MSG_TYPE. The names end
// up in the object names, such as "MsgPOPUP".
constexpr const char* kTypeNames[MsgManager::kTypes] = {"POPUP", "DROP_DOWN", "SWIPE_IN", "ENCOURAGE",
                                                        "BONUS_MODE"};

// The type's number is used as an array index, so a value cast from outside the range has to be
// turned away before any lookup.
bool ValidType(MSG_TYPE type) {
    const int t = static_cast<int>(type);
    return t >= 0 && t < MsgManager::kTypes;
}

} // namespace

// The full time from first to last frame: 0.3 + 0.6 + 0.3 = 1.2 seconds for POPUP and 0.3 + 1.4 +
// 0.3 = 2 seconds for the other types.
float MsgManager::SecondsShown(MSG_TYPE type) {
    return kInSeconds + (type == MSG_TYPE::POPUP ? kPopupHoldSeconds : kHoldSeconds) + kOutSeconds;
}

void MsgManager::Build(GameObject* canvasRoot, float centreY) {
    centre = centreY;
    for (int t = 0; t < kTypes; ++t) {
        const auto type = static_cast<MSG_TYPE>(t);
        Display& display = messages[static_cast<std::size_t>(t)];
        // Compliments: a short word, large and warm, on a smaller plate.
        const bool popup = type == MSG_TYPE::POPUP;
        // The edge is the plate's own panel; the face lies inside it.
        Image* root = Image::Create(canvasRoot, std::string("Msg") + kTypeNames[t], kPlateEdge);
        root->cornerRadius = kPlateCorner;
        root->raycastTarget = false;
        RectTransform::Of(root->gameObject())
            ->Place({0.5f, 0.0f}, {0.0f, centreY}, popup ? kPopupPlateSize : kPlateSize);
        Image* face = Image::Create(root->gameObject(), "Face", kPlateColor);
        // The face lies 4 inside the edge, so its radius is 4 smaller, 26 against 30. That keeps
        // the rim equally wide round the corners.
        face->cornerRadius = kPlateCorner - kEdgeWidth;
        face->raycastTarget = false;
        RectTransform::Of(face->gameObject())->Stretch(kEdgeWidth);
        Text* text = Text::Create(root->gameObject(), "Text", {}, popup ? kPopupFont : kMessageFont,
                                  popup ? ShellUi::kAccent : ShellUi::kText);
        text->bold = true;
        text->raycastTarget = false;
        text->shadowColor = Color::FromBytes(0, 0, 0, 170);
        RectTransform::Of(text->gameObject())->Stretch(12.0f);
        // One alpha on the group fades edge, face and text together. With raycasts off here and on
        // the images and text, touches pass through the banner to the board.
        auto* group = root->gameObject()->AddComponent<CanvasGroup>();
        group->blocksRaycasts = false;
        group->interactable = false;
        display.object = root->gameObject();
        display.group = group;
        display.text = text;
        root->gameObject()->SetActive(false);
    }
}

void MsgManager::DisplayMessage(MSG_TYPE type, const std::string& msg_text) {
    if (!ValidType(type)) {
        TQDebug::Log("Not a valid display message type " + std::to_string(static_cast<int>(type)));
        return;
    }
    // The queue is tested too, because HideMessage can leave nothing on show while older messages
    // still wait. A new text then goes behind them instead of jumping ahead.
    if (!AnyShowing() && pendingMessages.empty()) {
        Show(type, msg_text);
        return;
    }
    pendingMessages.push_back({type, msg_text});
}

// Cuts a message short without its way out. The next one in the queue doesn't start here but in
// the following Update.
void MsgManager::HideMessage(MSG_TYPE type) {
    if (!ValidType(type)) {
        return;
    }
    Display& display = messages[static_cast<std::size_t>(type)];
    display.showing = false;
    if (display.object) {
        display.object->SetActive(false);
    }
}

bool MsgManager::AnyShowing() const {
    return std::any_of(messages.begin(), messages.end(), [](const Display& d) { return d.showing; });
}

bool MsgManager::IsShowing(MSG_TYPE type) const {
    return ValidType(type) && messages[static_cast<std::size_t>(type)].showing;
}

std::string MsgManager::ShowingText() const {
    for (const Display& d : messages) {
        if (d.showing && d.text) {
            return d.text->text;
        }
    }
    return {};
}

// Expects a valid type: DisplayMessage checks it before it shows or queues a message.
void MsgManager::Show(MSG_TYPE type, const std::string& text) {
    Display& display = messages[static_cast<std::size_t>(type)];
    display.showing = true;
    display.elapsed = 0.0f;
    if (display.text) {
        display.text->text = text;
    }
    if (display.object) {
        display.object->SetActive(true);
    }
    // Poses the display at time zero at once; otherwise it could appear for a frame as the last
    // message of its type left it.
    Animate(type, display);
}

void MsgManager::Update() {
    for (int t = 0; t < kTypes; ++t) {
        Display& display = messages[static_cast<std::size_t>(t)];
        if (!display.showing) {
            continue;
        }
        display.elapsed += Time::deltaTime();
        if (display.elapsed >= SecondsShown(static_cast<MSG_TYPE>(t))) {
            HideMessage(static_cast<MSG_TYPE>(t));
            continue;
        }
        Animate(static_cast<MSG_TYPE>(t), display);
    }
    if (!AnyShowing() && !pendingMessages.empty()) {
        // Copied before pop_front, which destroys the element in the queue.
        const MsgMessage next = pendingMessages.front();
        pendingMessages.pop_front();
        Show(next.type, next.msg_text);
    }
}

void MsgManager::Animate(MSG_TYPE type, Display& display) {
    if (!display.object) {
        return;
    }
    const float total = SecondsShown(type);
    const float t = display.elapsed;
    // 0 -> 1 while coming in, 1 while it stays, 1 -> 0 while leaving.
    float in = std::min(1.0f, t / kInSeconds);
    // Stays 0 until the last 0.3 seconds. With a total of 2 seconds it starts at 1.7 and is 0.5 at
    // 1.85.
    float out = std::clamp((t - (total - kOutSeconds)) / kOutSeconds, 0.0f, 1.0f);
    Vector2 offset;
    float scale = 1.0f;
    float alpha = 1.0f;
    switch (type) {
    case MSG_TYPE::SWIPE_IN:
        // Runs from -720 through 0 to +720. Halfway in, at 0.15 seconds, the eased value is 0.875
        // and x is -90. Alpha stays 1, as the plate leaves by moving out of sight.
        offset.x = -kSwipeDistance * (1.0f - Easing::Evaluate(Ease::OUT_CUBIC, in)) +
                   kSwipeDistance * Easing::Evaluate(Ease::IN_CUBIC, out);
        break;
    case MSG_TYPE::DROP_DOWN:
        // OUT_BACK overshoots, so the plate drops a little below its place and settles back. On
        // leaving it rises by 40 while it fades.
        offset.y = -kDropDistance * (1.0f - Easing::Evaluate(Ease::OUT_BACK, in)) - kLeaveRise * out;
        alpha = in * (1.0f - out);
        break;
    default:
        scale = kPopStartScale + (1.0f - kPopStartScale) * Easing::Evaluate(Ease::OUT_BACK, in);
        offset.y = -kLeaveRise * out;
        // The doubled value makes the plate opaque halfway through its way in, while it is still
        // growing.
        alpha = std::min(1.0f, in * 2.0f) * (1.0f - out);
        break;
    }
    RectTransform::Of(display.object.Get())->SetAnchoredPosition(Vector2{offset.x, centre + offset.y});
    display.object->transform()->SetLocalScale(Vector3{scale, scale, 1.0f});
    if (display.group) {
        display.group->alpha = alpha;
    }
}

} // namespace km
