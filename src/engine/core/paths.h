// Where the game keeps its files: the persistent data folder (profile, save file, logs,
// caches) and the content folders that resources are loaded from.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace km {

class Paths {
public:
    // $XDG_DATA_HOME/keymaze, else ~/.local/share/keymaze, unless overridden (--data-dir).
    // Created on first use.
    static std::filesystem::path DataFolder();
    static void SetDataFolder(std::filesystem::path folder);

    // Content roots searched in order for resources: $KEYMAZE_CONTENT (":"-separated) when
    // set, else the source tree's content/ and the build's generated content/, else
    // <exe>/../share/keymaze/content.
    static std::vector<std::filesystem::path> ContentRoots();
    static void SetContentRoots(std::vector<std::filesystem::path> roots);
};

} // namespace km
