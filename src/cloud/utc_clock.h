// The UTC clock the online code reads for weeks and download times. The setting "clockFile"
// (empty by default) names a file holding an ISO time ("2026-01-05T00:05:00Z") that is read at
// every call instead: tests move the game and the backend across a Monday with it.
// Signatures always use the real clock.
#pragma once

#include <ctime>
#include <optional>
#include <string>

namespace km {

class UtcClock {
public:
    static std::time_t Now();
    // "2026-01-05T00:05:00Z": the invariant form every stored time takes.
    static std::string Format(std::time_t time);
    // Reads Format's form; nothing for anything else.
    static std::optional<std::time_t> Parse(const std::string& text);
    // 00:00 UTC of the Monday of the week that holds `time`.
    static std::time_t WeekStart(std::time_t time);
};

} // namespace km
