// Keeps one stage's level file loaded and hands out the layer strings of its rooms. Loading the
// file already loaded does nothing. A file that is missing or unreadable is one log line and
// leaves no rooms, so the room set-up fails cleanly instead of reading past the end.
#pragma once

#include "levels/level_entry.h"

#include <optional>
#include <string>
#include <vector>

namespace km {

class LevelJSONManager {
public:
    static LevelJSONManager& Instance();

    // `filename` is a resource path such as "Levels/Level12". Returns whether rooms are loaded.
    bool Load(const std::string& filename);
    // The layer strings of room `idx` (from 0); nothing (and one log line) past the file's rooms.
    std::optional<LevelStrArray> GetLevelStr(int idx) const;
    int RoomCount() const { return static_cast<int>(levelEntries.size()); }
    // Forgets the cached file (tests, content reloads).
    void Clear();

    // "Levels/Level" + stage.
    static std::string LevelResourceName(int stage);

    std::string loadedJSONFilename;
    int levelEntryCount = 0;
    std::vector<LevelEntry> levelEntries;
};

} // namespace km
