// Score pop-ups: the points of a match rise from where it was and fade, gone within a second,
// with a second line for a chain or a combo. They are world-space texts (they sit on the board),
// drawn above the tiles; a pool keeps them for reuse. Timing is game time.
#pragma once

#include "engine/core/color.h"
#include "engine/core/component.h"
#include "engine/core/vector.h"

#include <string>
#include <vector>

namespace km {

class TextRenderer;

class PopupText : public Component {
public:
    static constexpr float kLiveSeconds = 0.9f;
    static constexpr float kRiseCells = 0.8f;
    static constexpr float kFadeFrom = 0.45f; // share of the life after which it fades
    static constexpr float kPopSeconds = 0.12f;
    static constexpr float kMaxScale = 1.5f;
    static constexpr float kScoreForFullSize = 400.0f;

    TextRenderer* tmScore = nullptr;
    TextRenderer* txtChainCombo = nullptr;
    float livetime = kLiveSeconds;
    float elapsed = 0.0f;
    float scale = 1.0f;
    Vector3 start;

    // min(referenceScore / 400 + 1, 1.5).
    static float ScaleFor(int referenceScore);
    // `secondLine` empty hides it; `color` tints both lines.
    void ShowText(const std::string& aStr, Color color, int referenceScore, const std::string& secondLine,
                  Vector3 worldPosition);

protected:
    void Update() override;
};

class PopupTextPool : public Component {
public:
    std::vector<PopupText*> popupTextObjects;

    // The first idle pop-up, or a new one.
    PopupText* GetPopupText();
    int ActiveCount() const;
};

} // namespace km
