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
    // Opens a web address (http or https only) in the system browser; false when it cannot.
    static bool OpenURL(std::string_view url);
    // Asks the frame loop to stop after the current frame.
    static void Quit();
    static bool QuitRequested();
    static void ClearQuitRequest();
};

} // namespace km
