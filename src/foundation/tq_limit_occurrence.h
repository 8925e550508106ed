// Guards an action against running too often: at most maxOccurInMinute runs in a window of
// 60 seconds; an attempt beyond that suspends the action until suspendSeconds after the
// window's start. Counts on the real-time clock (Time::realtimeSinceStartup); the window
// lives in memory only.
#pragma once

namespace km {

class TQLimitOccurrence {
public:
    static constexpr float kWindowSeconds = 60.0f;

    // Whether the action may run now; every call counts as an attempt.
    bool AllowToRun();

    float suspendSeconds = 7200.0f;
    int maxOccurInMinute = 10;
    // Attempts in the current window, refused ones included.
    int countOccurInMinute = 0;
    // Start of the current window in real seconds since start-up; far in the past at first.
    float lastOccurTime = -99999.0f;
};

} // namespace km
