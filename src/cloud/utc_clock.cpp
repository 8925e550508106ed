/*
 * Gives the current time, real or read from a file, and converts between seconds, ISO text and the
 * start of a week, without using the machine's time zone.
 */
#include "cloud/utc_clock.h"

#include "engine/core/settings.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace km {

std::time_t UtcClock::Now() {
    const std::string file = Settings::GetOr("clockFile", "");
    if (!file.empty()) {
        std::ifstream in(file);
        std::string text;
        if (in && std::getline(in, text)) {
            while (!text.empty() && (text.back() == '\r' || text.back() == ' ')) {
                text.pop_back();
            }
            if (const auto time = Parse(text)) {
                return *time;
            }
        }
    }
    // Also reached when the file cannot be opened or its first line does not parse, so a bad file
    // falls back to the real clock.
    return std::time(nullptr);
}

std::string UtcClock::Format(std::time_t time) {
    std::tm tm{};
    gmtime_r(&time, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return text;
}

std::optional<std::time_t> UtcClock::Parse(const std::string& text) {
    std::tm tm{};
    int year = 0;
    int month = 0;
    char z = 0;
    int used = 0;
    // The %n is not counted among the seven conversions; `used` shows that the text ends right
    // after the Z.
    if (text.size() != 20 ||
        std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c%n", &year, &month, &tm.tm_mday, &tm.tm_hour,
                    &tm.tm_min, &tm.tm_sec, &z, &used) != 7 ||
        z != 'Z' || used != 20) {
        return std::nullopt;
    }
    if (year < 1970 || month < 1 || month > 12 || tm.tm_mday < 1 || tm.tm_mday > 31 || tm.tm_hour > 23 ||
        tm.tm_min > 59 || tm.tm_sec > 60) {
        return std::nullopt;
    }
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    return timegm(&tm);
}

std::time_t UtcClock::WeekStart(std::time_t time) {
    std::tm tm{};
    gmtime_r(&time, &tm);
    // tm_wday counts from Sunday as 0, so this gives Monday 0 and Sunday 6: a Sunday goes back six
    // days, not forward one.
    const int sinceMonday = (tm.tm_wday + 6) % 7;
    tm.tm_hour = 0;
    tm.tm_min = 0;
    tm.tm_sec = 0;
    return timegm(&tm) - static_cast<std::time_t>(sinceMonday) * 86400;
}

} // namespace km
