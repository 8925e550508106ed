/*
 * Sends messages to stderr and registered listeners, and optionally to a log file, from one shared
 * state behind a single mutex. The debug flag gates console and listeners for every level, errors
 * included, while the file can stay on without it. Levels are handed to the listeners and filter
 * nothing here.
 */
#include "engine/core/log.h"

#include <chrono>
#include <ctime>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>

namespace km {

namespace {

struct LogState {
    std::mutex mutex;
    bool debug = false;
    bool fileUnderRelease = false;
    std::filesystem::path file;
    std::map<int, TQDebug::Listener> listeners;
    int nextId = 1;
};

LogState& State() {
    // Built on first use, so logging also works from other static initialisers.
    static LogState s;
    return s;
}

void Write(LogLevel level, std::string_view message) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    if (!s.debug) {
        return;
    }
    std::cerr << message << '\n';
    // Listeners run in ascending id order with the mutex held.
    for (auto& [id, listener] : s.listeners) {
        listener(level, message);
    }
}

std::string LocalDateTime() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

} // namespace

void TQDebug::SetEnabled(bool debug, bool stillShowUnderRelease) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    s.debug = debug;
    s.fileUnderRelease = stillShowUnderRelease;
}

bool TQDebug::IsEnabled() {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    return s.debug;
}

void TQDebug::Log(std::string_view message) { Write(LogLevel::INFO, message); }
void TQDebug::LogWarning(std::string_view message) { Write(LogLevel::WARNING, message); }
void TQDebug::LogError(std::string_view message) { Write(LogLevel::ERROR, message); }

void TQDebug::LogProblem(std::string_view message) {
    Write(LogLevel::ERROR, "<color=red>" + std::string(message) + "</color>");
}

void TQDebug::LogToFile(std::string_view message) {
    {
        // The lock lives in this block only: Log below takes the same non-recursive mutex and
        // would deadlock if it were still held.
        LogState& s = State();
        std::lock_guard lock(s.mutex);
        if ((s.debug || s.fileUnderRelease) && !s.file.empty()) {
            std::ofstream out(s.file, std::ios::app);
            out << LocalDateTime() << ", " << message << '\n';
        }
    }
    Log(message);
}

void TQDebug::SetLogFile(std::filesystem::path path) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    s.file = std::move(path);
}

int TQDebug::AddListener(Listener listener) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    // Ids count up from 1 and aren't reused after a removal, so a stale id can't remove a newer
    // listener.
    const int id = s.nextId++;
    s.listeners[id] = std::move(listener);
    return id;
}

void TQDebug::RemoveListener(int id) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    s.listeners.erase(id);
}

} // namespace km
