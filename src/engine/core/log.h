// The debug log. Off unless the game's debug switch turns it on; file lines go to
// "debug.log" in the data folder. Listeners (the on-screen console, tests) see every line
// that is written.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace km {

enum class LogLevel { INFO = 0, WARNING = 1, ERROR = 2 };

class TQDebug {
public:
    // `debug` is the game's debug switch; `stillShowUnderRelease` keeps the file log on
    // without it.
    static void SetEnabled(bool debug, bool stillShowUnderRelease = false);
    static bool IsEnabled();

    static void Log(std::string_view message);
    static void LogWarning(std::string_view message);
    static void LogError(std::string_view message);
    // A programming error, written as a red rich-text line.
    static void LogProblem(std::string_view message);
    // Appends "<local date and time>, <message>" to the log file and writes the message to the log.
    static void LogToFile(std::string_view message);

    // The file behind LogToFile; set from the data folder at start-up.
    static void SetLogFile(std::filesystem::path path);

    using Listener = std::function<void(LogLevel, std::string_view)>;
    // Returns an id for RemoveListener. Listeners run on the thread that logs.
    static int AddListener(Listener listener);
    static void RemoveListener(int id);
};

} // namespace km
