// Turns the debug log on for a test and keeps every line written meanwhile.
#pragma once

#include "engine/core/log.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace km::test {

// Because the listener holds this object's address, a capture can't be copied. On leaving, the log
// is set to disabled, not put back to an earlier setting.
class LogCapture {
public:
    LogCapture() {
        TQDebug::SetEnabled(true);
        // The line arrives as a view, so its text is copied into a string that lasts until the
        // test reads it.
        id = TQDebug::AddListener([this](LogLevel, std::string_view line) { lines.emplace_back(line); });
    }
    ~LogCapture() {
        // Unsubscribing happens while the collected lines still exist, since members are destroyed
        // after this body.
        TQDebug::RemoveListener(id);
        TQDebug::SetEnabled(false);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Lines that begin with `prefix`.
    std::vector<std::string> StartingWith(std::string_view prefix) const {
        std::vector<std::string> found;
        std::copy_if(lines.begin(), lines.end(), std::back_inserter(found),
                     [prefix](const std::string& line) { return line.starts_with(prefix); });
        return found;
    }
    bool Contains(std::string_view text) const {
        return std::any_of(lines.begin(), lines.end(),
                           [text](const std::string& line) { return line.find(text) != std::string::npos; });
    }

    std::vector<std::string> lines;

private:
    int id = 0;
};

} // namespace km::test
