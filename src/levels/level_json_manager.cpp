/*
 * Caches the rooms of one level file: Load replaces the cache from a resource, and GetLevelStr
 * then copies a room's layer strings out of it. The cache is emptied before a new file is tried,
 * so after a failed load no room of the previous file can be handed out.
 */
#include "levels/level_json_manager.h"

#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "levels/level_file.h"

namespace km {

LevelJSONManager& LevelJSONManager::Instance() {
    // Each thread has its own cache, so a file loaded on one thread is not loaded on another.
    thread_local LevelJSONManager instance;
    return instance;
}

std::string LevelJSONManager::LevelResourceName(int stage) {
    return "Levels/Level" + std::to_string(stage);
}

void LevelJSONManager::Clear() {
    loadedJSONFilename.clear();
    levelEntryCount = 0;
    levelEntries.clear();
}

bool LevelJSONManager::Load(const std::string& filename) {
    if (!filename.empty() && filename == loadedJSONFilename) {
        return !levelEntries.empty();
    }
    Clear();
    const std::optional<std::string> text = Resources::LoadText(filename);
    if (!text) {
        TQDebug::LogProblem("LevelJSONManager: no level file \"" + filename + "\"");
        return false;
    }
    LevelFileContent content = LevelFile::Read(*text, filename);
    if (!content.problems.empty()) {
        // The first fault says where the file breaks; readable rooms are still played.
        TQDebug::LogProblem(content.problems.front());
    }
    if (!content.readable) {
        return false;
    }
    // Recorded only for readable text, so a failed load is tried again on the next call, while a
    // readable file without rooms is remembered and returns false at once.
    loadedJSONFilename = filename;
    levelEntryCount = content.layerCount;
    levelEntries = std::move(content.levelEntries);
    return !levelEntries.empty();
}

std::optional<LevelStrArray> LevelJSONManager::GetLevelStr(int idx) const {
    if (idx < 0 || idx >= static_cast<int>(levelEntries.size())) {
        TQDebug::LogProblem("LevelJSONManager: room " + std::to_string(idx) + " is not in \"" +
                            loadedJSONFilename + "\" (" + std::to_string(levelEntries.size()) + " rooms)");
        return std::nullopt;
    }
    return levelEntries[idx].levelStrArray;
}

} // namespace km
