/*
 * Holds the data folder and the content roots for the whole process, both behind one mutex. Each
 * getter works out its default on the first call, unless a setter has stored a value before, and
 * keeps it from then on. The getters return copies, so callers can use the result without the
 * lock.
 */
#include "engine/core/paths.h"

#include <cstdlib>
#include <mutex>
#include <optional>
#include <sstream>
#include <system_error>
#include <unistd.h>

namespace km {

namespace {

// An empty optional means "not decided yet". A list of no roots passed to SetContentRoots counts
// as decided, so the defaults are not worked out again.
struct PathState {
    std::mutex mutex;
    std::optional<std::filesystem::path> dataFolder;
    std::optional<std::vector<std::filesystem::path>> contentRoots;
};

PathState& State() {
    static PathState s;
    return s;
}

// A variable that is set but empty counts as unset. The last fallback depends on the working
// directory at the time of the first DataFolder call.
std::filesystem::path DefaultDataFolder() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
        return std::filesystem::path(xdg) / "keymaze";
    }
    if (const char* home = std::getenv("HOME"); home && *home) {
        return std::filesystem::path(home) / ".local" / "share" / "keymaze";
    }
    return std::filesystem::current_path() / "keymaze-data";
}

// Keeps the order of the list and drops empty entries: "a::b:" gives a and b.
std::vector<std::filesystem::path> SplitRoots(const std::string& list) {
    std::vector<std::filesystem::path> roots;
    std::stringstream in(list);
    std::string item;
    while (std::getline(in, item, ':')) {
        if (!item.empty()) {
            roots.emplace_back(item);
        }
    }
    return roots;
}

// KEYMAZE_CONTENT replaces the defaults altogether and its folders are not checked here, while
// default roots that are not existing folders are left out.
std::vector<std::filesystem::path> DefaultContentRoots() {
    if (const char* env = std::getenv("KEYMAZE_CONTENT"); env && *env) {
        return SplitRoots(env);
    }
    std::vector<std::filesystem::path> roots;
    std::error_code ec;
    for (const auto& root : SplitRoots(KEYMAZE_DEFAULT_CONTENT)) {
        if (std::filesystem::is_directory(root, ec)) {
            roots.push_back(root);
        }
    }
    // Two parent steps strip the program name and its folder: /usr/bin/keymaze leads to
    // /usr/share/keymaze/content. A successful read_symlink clears ec, so an error left by the
    // loop above does not matter.
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const auto installed = exe.parent_path().parent_path() / "share" / "keymaze" / "content";
        if (std::filesystem::is_directory(installed, ec)) {
            roots.push_back(installed);
        }
    }
    return roots;
}

} // namespace

std::filesystem::path Paths::DataFolder() {
    PathState& s = State();
    std::lock_guard lock(s.mutex);
    if (!s.dataFolder) {
        s.dataFolder = DefaultDataFolder();
    }
    // Runs on every call, so a folder that was deleted or newly set is created too. Errors are not
    // reported: the path is returned either way, and a failure shows up when a file in it is
    // opened.
    std::error_code ec;
    std::filesystem::create_directories(*s.dataFolder, ec);
    return *s.dataFolder;
}

void Paths::SetDataFolder(std::filesystem::path folder) {
    PathState& s = State();
    std::lock_guard lock(s.mutex);
    s.dataFolder = std::move(folder);
}

std::vector<std::filesystem::path> Paths::ContentRoots() {
    PathState& s = State();
    std::lock_guard lock(s.mutex);
    if (!s.contentRoots) {
        s.contentRoots = DefaultContentRoots();
    }
    return *s.contentRoots;
}

void Paths::SetContentRoots(std::vector<std::filesystem::path> roots) {
    PathState& s = State();
    std::lock_guard lock(s.mutex);
    s.contentRoots = std::move(roots);
}

} // namespace km
