// The room title wall shown over the board at room start (it fades after a moment): its label shows the stage
// and the room ("TxtFloorRoom" with "%1" the stage and "%2" the room's label, or the room number from 1 when
// the room has no label). The texts and the room label come from the layers above through the two hooks.
#pragma once

#include "engine/core/component.h"

#include <functional>
#include <string>
#include <string_view>

namespace km {

class Text;

class BreakingWall : public Component {
public:
    static constexpr const char* kTitleKey = "TxtFloorRoom";
    static constexpr const char* kDefaultTitle = "Floor %1 - Room %2";

    // How long the title is shown before it fades, and the fade.
    static constexpr float kShowSeconds = 1.6f;
    static constexpr float kFadeSeconds = 0.4f;

    Text* levelText = nullptr;

    // The localized text of a key (absent or empty answer: the built-in English title).
    static void SetLocalizer(std::function<std::string(std::string_view)> localizer);
    // The maze label of room `gameLevel` (from 0) of `stage`, such as "12b" (absent or empty:
    // the room number).
    static void SetRoomLabel(std::function<std::string(int stage, int gameLevel)> roomLabel);
    static std::string TitleText(std::string_view format, int stage, const std::string& roomLabel,
                                 int gameLevel);

protected:
    void Start() override;
};

} // namespace km
