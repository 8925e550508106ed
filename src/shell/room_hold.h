// Stops the shown room while a card is over it: its machine, touches and game time. Hold once
// when the card opens, Release when it closes (again is harmless); the clock goes back to the
// speed it had.
#pragma once

namespace km {

class RoomHold {
public:
    // Holds the shown room; false when there is none (the card opened from a menu).
    bool Hold();
    void Release();
    bool holding() const { return held; }

private:
    bool held = false;
    float timeScaleBefore = 1.0f;
};

} // namespace km
