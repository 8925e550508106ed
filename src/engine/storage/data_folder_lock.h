// One program at a time writes a data folder. A game (or a run that books rooms) holds the
// folder's lock file "keymaze.lock" for as long as it runs, so a second one on the same folder
// is refused instead of overwriting the first one's progress with its own older copy; every
// write of the preference and save files holds the lock while it writes. The lock is an
// advisory lock on the open file: it ends with the process, however it ends, so a crash leaves
// no stale lock. Main thread only.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace km {

class DataFolderLock {
public:
    static constexpr const char* kFileName = "keymaze.lock";

    // Holds `folder` for the rest of the process (again for the same folder: nothing). Throws
    // std::runtime_error naming the folder, and the other program's process id when known,
    // when another program holds it; a folder or file system that cannot take the lock is one
    // log line, and the run goes on without it.
    static void HoldForRun(const std::filesystem::path& folder);
    // True when this process holds `folder` for its run.
    static bool HeldForRun(const std::filesystem::path& folder);

    // While alive, this process may write the files of `folder`: the run's lock when it holds
    // one, else a lock of its own, waited for while another program writes (up to 30 s; a
    // running game that holds the folder, up to 1 s). Held() is false (and Error() says why)
    // only when another program holds the folder.
    class WriteGuard {
    public:
        explicit WriteGuard(const std::filesystem::path& folder);
        ~WriteGuard();
        WriteGuard(const WriteGuard&) = delete;
        WriteGuard& operator=(const WriteGuard&) = delete;

        bool Held() const { return held; }
        const std::string& Error() const { return error; }

    private:
        int fd = -1;
        bool held = false;
        std::string error;
    };

    // Drops every lock this process holds (tests that play two programs in one).
    static void ReleaseAllForTests();
};

} // namespace km
