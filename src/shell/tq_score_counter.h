// A number on screen that counts towards its target: every SecondsBetweenUpdate (game time) the
// shown value moves a tenth of the way, and lands exactly on the target once it is nearer than
// the last shown decimal, raising completionCallback. The label is written only when its text
// changes. Put it on the object of the Text it drives.
#pragma once

#include "engine/core/component.h"

#include <functional>
#include <string>

namespace km {

class Text;

class TQScoreCounter : public Component {
public:
    static constexpr double kStepShare = 0.1;

    double score = 0.0;
    double showingScore = 0.0;
    int decimalPoint = 0;
    float SecondsBetweenUpdate = 0.05f;
    std::string preffix;
    std::string suffix;
    std::function<void()> completionCallback;
    bool needUpdate = false;
    double nextUpdateTime = 0.0;
    std::string lastDisplayText;
    bool updateTextLabel = true;
    // How a whole number is written (the language's separators); plain digits by default.
    std::function<std::string(double)> formatNumber;

    void SetScore(double target);
    void AddScore(double aValue);
    void SetScoreInstantly(double aValue);
    // The label's text for the shown value.
    std::string DisplayText() const;

protected:
    void Awake() override;
    void Update() override;

private:
    void WriteLabel();
    Text* label = nullptr;
};

} // namespace km
