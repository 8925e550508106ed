// What the room shows around the board. The board names the moment (points won at a cell, a
// coin gained or missed, a message, a darkened screen) and the in-game display, which sits in a
// layer above, draws it. Each room has its own display (GameLayer::display); a room without one
// (headless runs, most tests) shows nothing and plays exactly the same, since no rule ever reads
// the display back. Called on the main thread, from the room's own frame.
#pragma once

#include "engine/core/vector.h"

#include <optional>
#include <string>

namespace km {

// The display objects of the message banner; the values are fixed.
enum class MSG_TYPE {
    POPUP = 0,
    DROP_DOWN = 1,
    SWIPE_IN = 2,
    ENCOURAGE = 3,
    BONUS_MODE = 4,
};

// What a compliment praises: a bomb going off, or a colour bomb.
enum class COMPLIMENT {
    BOMB = 0,
    SUPERBOMB = 1,
};

class RoomDisplay {
public:
    // The message keys the board shows (looked up in the language tables by the display).
    static constexpr const char* kTxtShuffle = "TxtShuffle";
    static constexpr const char* kTxtKeyFound = "TxtKeyFound";
    static constexpr const char* kTxtResettingRoom = "TxtResettingRoom";

    virtual ~RoomDisplay() = default;

    // `points` were added to the room score for a match (or a single tile) at board cell `cell`
    // of colour `subType`; the chain and combo counts as the score rule used them.
    virtual void PopupScore(int points, Vector2 cell, int subType, int chainCount, int comboCount) = 0;
    // The coin counter and its bar follow the room's coin values; `withEffect`: a coin arrived.
    virtual void RefreshCoinCounter(bool withEffect) = 0;
    // A coin slid off the bottom.
    virtual void CoinMissed() = 0;
    // A message by its text key.
    virtual void DisplayMessage(MSG_TYPE type, const std::string& textKey) = 0;
    virtual void SetCompliment(COMPLIMENT compliment) = 0;
    // Darkens the screen behind the board's effects for at least `seconds`.
    virtual void ScreenShadow(float seconds) = 0;
    // Where collected coins fly to, in world space; none when no counter is on screen.
    virtual std::optional<Vector3> CoinCounterPosition() const = 0;
    // The room stopped (a dialog over it) or goes on: the display's buttons follow.
    virtual void Paused(bool paused) = 0;
};

} // namespace km
