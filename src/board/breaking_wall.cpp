/*
 * Shows the room's title once when the component starts, then fades it away. Start asks two hooks,
 * shared by every wall in the process, for the title format and the room label, falls back to
 * built-in values where they give nothing, and lets TitleText fill in the markers. The hooks must
 * be set before Start runs, because the title isn't rebuilt afterwards.
 */
#include "board/breaking_wall.h"

#include "board/game_layer.h"
#include "engine/core/game_object.h"
#include "engine/tween/tweens.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/text.h"

namespace km {

namespace {

std::function<std::string(std::string_view)>& Localizer() {
    static std::function<std::string(std::string_view)> localizer;
    return localizer;
}

std::function<std::string(int, int)>& RoomLabel() {
    static std::function<std::string(int, int)> label;
    return label;
}

// The search resumes behind the inserted text, so a replacement that itself contains `what` can't
// loop. `what` must not be empty: it would match at every position and the loop would never end.
void ReplaceAll(std::string& text, std::string_view what, const std::string& with) {
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) {
        text.replace(at, what.size(), with);
    }
}

} // namespace

void BreakingWall::SetLocalizer(std::function<std::string(std::string_view)> localizer) {
    Localizer() = std::move(localizer);
}

void BreakingWall::SetRoomLabel(std::function<std::string(int, int)> roomLabel) {
    RoomLabel() = std::move(roomLabel);
}

// With the default format, stage 3, no label and gameLevel 4 this gives "Floor 3 - Room 5".
std::string BreakingWall::TitleText(std::string_view format, int stage, const std::string& roomLabel,
                                    int gameLevel) {
    std::string text(format);
    ReplaceAll(text, "%1", std::to_string(stage));
    ReplaceAll(text, "%2", roomLabel.empty() ? std::to_string(gameLevel + 1) : roomLabel);
    return text;
}

void BreakingWall::Start() {
    if (!levelText) {
        levelText = gameObject()->GetComponentInChildren<Text>();
    }
    const GameLayer* layer = GameLayer::Instance();
    std::string format = Localizer() ? Localizer()(kTitleKey) : std::string{};
    if (format.empty()) {
        format = kDefaultTitle;
    }
    const int stage = layer ? layer->player.currentStage : 1;
    const int gameLevel = layer ? layer->player.gameLevel : 0;
    const std::string label = RoomLabel() ? RoomLabel()(stage, gameLevel) : std::string{};
    const std::string title = TitleText(format, stage, label, gameLevel);
    if (levelText) {
        levelText->text = title;
    }
    // Read, then gone: the wall fades after a moment and leaves the board to the player.
    if (auto* group = gameObject()->GetComponent<CanvasGroup>()) {
        GameObject* wall = gameObject();
        // The lambdas hold raw pointers to the group and the wall, so the tween must not outlive
        // them. The wall goes inactive 1.6 + 0.4 = 2 seconds after Start.
        Tweens::FromTo([group](float alpha) { group->alpha = alpha; }, 1.0f, 0.0f, kFadeSeconds)
            .SetDelay(kShowSeconds)
            .SetLink(*wall)
            .OnComplete([wall] { wall->SetActive(false); });
    }
}

} // namespace km
