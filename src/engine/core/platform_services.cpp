/*
 * Answers questions about the desktop from environment variables, starts the browser as a child
 * process and keeps the quit flag. Quit only raises that flag; it stays up until ClearQuitRequest,
 * and whoever polls QuitRequested has to act on it. The close request handler is kept apart from
 * the flag: HandleCloseRequest reports the handler's answer and does not call Quit itself.
 */
#include "engine/core/platform_services.h"

#include "engine/core/log.h"

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace km {

namespace {

// Atomic, so that Quit may be called from a thread other than the one that polls.
std::atomic<bool> quitRequested{false};

// Unlike the quit flag, the handler has no lock or atomic around it, so setting it must not
// overlap with a close request on another thread.
std::function<bool()>& CloseRequestHandler() {
    static std::function<bool()> handler;
    return handler;
}

} // namespace

std::string PlatformServices::Version() {
    return KEYMAZE_VERSION;
}

// The first variable that starts with two letters wins: "de_DE.UTF-8" gives "de". "C" and
// "C.UTF-8" fail the letter test on their second character; "POSIX" passes it and would give "po",
// so it is excluded by name.
std::string PlatformServices::DeviceLanguage() {
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"}) {
        const char* value = std::getenv(var);
        if (value && std::isalpha(static_cast<unsigned char>(value[0])) &&
            std::isalpha(static_cast<unsigned char>(value[1]))) {
            std::string code{static_cast<char>(std::tolower(value[0])),
                             static_cast<char>(std::tolower(value[1]))};
            if (code != "c" && std::string_view(value) != "POSIX") {
                return code;
            }
        }
    }
    return "en";
}

bool PlatformServices::OpenURL(std::string_view url) {
    // Only web addresses: the text goes to another program, never through a shell.
    if (!(url.starts_with("https://") || url.starts_with("http://"))) {
        TQDebug::Log("OpenURL: refused \"" + std::string(url) + "\"");
        return false;
    }
    // The view need not end in a null character and argv needs writable text, hence the copy.
    std::string arg(url);
    char program[] = "xdg-open";
    char* argv[] = {program, arg.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) {
        TQDebug::Log("OpenURL: xdg-open is not available");
        return false;
    }
    int status = 0;
    // Blocks the caller until xdg-open exits, and also collects the child so that it does not
    // remain as a zombie process.
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Keeps region and encoding, which DeviceLanguage cuts off. A LANGUAGE of "de_AT:de" gives
// "de_AT"; a list that starts with ":" has an empty first entry and is skipped.
std::string PlatformServices::DeviceLocale() {
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"}) {
        const char* value = std::getenv(var);
        if (value == nullptr || value[0] == '\0') {
            continue;
        }
        std::string locale(value);
        // LANGUAGE is a list of preferences; the first one counts.
        locale = locale.substr(0, locale.find(':'));
        if (locale.empty() || locale == "C" || locale == "POSIX" || locale.starts_with("C.")) {
            continue;
        }
        return locale;
    }
    return "en";
}

void PlatformServices::SetCloseRequestHandler(std::function<bool()> handler) {
    CloseRequestHandler() = std::move(handler);
}

bool PlatformServices::HandleCloseRequest() {
    const auto& handler = CloseRequestHandler();
    return handler && handler();
}

void PlatformServices::Quit() {
    quitRequested = true;
}
bool PlatformServices::QuitRequested() {
    return quitRequested;
}
void PlatformServices::ClearQuitRequest() {
    quitRequested = false;
}

} // namespace km
