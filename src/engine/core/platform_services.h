// What the game asks of the desktop it runs on: the system browser, the version string,
// the user's language and quitting.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace km {

class PlatformServices {
public:
    static std::string Version();
    // Two-letter language code of the user's locale ("en" when it cannot be told).
    static std::string DeviceLanguage();
    // The user's whole locale as set (LC_ALL, else LC_MESSAGES, else LANG, else LANGUAGE's first
    // entry), such as "zh_TW.UTF-8"; "en" when none is set or it is "C"/"POSIX".
    static std::string DeviceLocale();
    // Opens a web address (http or https only) in the system browser; false when it cannot.
    static bool OpenURL(std::string_view url);
    // Asks the frame loop to stop after the current frame.
    static void Quit();
    static bool QuitRequested();
    static void ClearQuitRequest();
    // The window's close button: the handler decides whether to ask first. It returns true
    // when it took the request (for example by opening a dialog); false, or no handler, quits.
    static void SetCloseRequestHandler(std::function<bool()> handler);
    // What the window backend calls on a close request; true when the game goes on.
    static bool HandleCloseRequest();
};

} // namespace km
