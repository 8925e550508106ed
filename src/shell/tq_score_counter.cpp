/*
 * Setting or adding a score only moves the target and raises needUpdate; Update then takes the
 * timed steps, and WriteLabel passes on a changed text. SetScoreInstantly skips the steps and
 * raises no callback.
 */
#include "shell/tq_score_counter.h"

#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/ui/text.h"

#include <cmath>
#include <cstdio>

namespace km {

void TQScoreCounter::Awake() {
    label = GetComponent<Text>();
}

void TQScoreCounter::SetScore(double target) {
    score = target;
    needUpdate = true;
}

void TQScoreCounter::AddScore(double aValue) {
    SetScore(score + aValue);
}

void TQScoreCounter::SetScoreInstantly(double aValue) {
    score = aValue;
    showingScore = aValue;
    needUpdate = false;
    WriteLabel();
}

std::string TQScoreCounter::DisplayText() const {
    std::string number;
    if (decimalPoint <= 0 && formatNumber) {
        number = formatNumber(std::round(showingScore));
    } else {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.*f", decimalPoint < 0 ? 0 : decimalPoint, showingScore);
        number = buffer;
    }
    return preffix + number + suffix;
}

void TQScoreCounter::Update() {
    if (!needUpdate || Time::time() < nextUpdateTime) {
        return;
    }
    nextUpdateTime = Time::time() + SecondsBetweenUpdate;
    const double diff = score - showingScore;
    // With decimalPoint 0 the precision is 1, with 2 it is 0.01. Counting from 0 to 100 shows 10,
    // 19, 27.1 and so on; such shrinking steps alone would hardly arrive, so a gap below the
    // precision is closed in one go.
    const double precision = std::pow(10.0, -static_cast<double>(decimalPoint));
    if (std::fabs(diff) < precision) {
        showingScore = score;
        // Cleared before the callback, so a callback that sets a new score starts a new count.
        needUpdate = false;
        WriteLabel();
        if (completionCallback) {
            completionCallback();
        }
        return;
    }
    showingScore += diff * kStepShare;
    WriteLabel();
}

void TQScoreCounter::WriteLabel() {
    const std::string text = DisplayText();
    if (text == lastDisplayText) {
        return;
    }
    lastDisplayText = text;
    if (updateTextLabel && label) {
        label->text = text;
    }
}

} // namespace km
