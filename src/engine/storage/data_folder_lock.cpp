#include "engine/storage/data_folder_lock.h"

#include "engine/core/log.h"

#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <stdexcept>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace km {

namespace {

// A running game holds its folder for good: a write waits this long for it, in case it is just
// closing, and is then refused.
constexpr auto kGameWait = std::chrono::seconds(1);
// Another program's write of a few kilobytes takes milliseconds, but one that writes again and
// again (or a loaded machine) can keep the lock busy for a while; its writes are waited out.
constexpr auto kWriteWait = std::chrono::seconds(30);
// Short steps: the gap between two writes of a busy writer is short, and a long step would
// rarely land in it.
constexpr auto kWriteWaitStep = std::chrono::milliseconds(1);

// Folder (as an absolute, normalised path) -> the lock file held for the run.
std::map<std::string, int>& RunLocks() {
    static std::map<std::string, int> locks;
    return locks;
}

std::string KeyOf(const std::filesystem::path& folder) {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(folder, ec);
    std::filesystem::path normal = (ec ? folder : absolute).lexically_normal();
    if (normal.filename().empty()) {
        normal = normal.parent_path(); // "D/." and "D/" are D
    }
    return normal.string();
}

// The lock file, made when missing; -1 with `error` when it cannot be opened.
int OpenLockFile(const std::filesystem::path& folder, std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const std::filesystem::path file = folder / DataFolderLock::kFileName;
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = file.string() + ": cannot open the lock file: " + std::strerror(errno);
    }
    return fd;
}

// The process id the folder's last run holder wrote, "" when none.
std::string RecordedHolder(int fd) {
    char text[32] = {};
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    std::string pid(text, n > 0 ? static_cast<std::size_t>(n) : 0);
    while (!pid.empty() && (pid.back() == '\n' || pid.back() == ' ')) {
        pid.pop_back();
    }
    return pid;
}

// True when the recorded run holder is a process that still runs: then a game holds the folder,
// not another program's brief write. (A recorded id of a process that ended is stale.)
bool RecordedHolderRuns(int fd) {
    const std::string pid = RecordedHolder(fd);
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos || pid.size() > 9) {
        return false;
    }
    const pid_t holder = static_cast<pid_t>(std::stol(pid));
    return holder > 0 && holder != ::getpid() && (::kill(holder, 0) == 0 || errno == EPERM);
}

// "the data folder D is in use by another keymaze (process N)".
std::string InUse(const std::filesystem::path& folder, int fd) {
    const std::string pid = RecordedHolder(fd);
    return "the data folder " + folder.string() + " is in use by another keymaze" +
           (pid.empty() ? std::string() : " (process " + pid + ")") + "; close it first";
}

} // namespace

void DataFolderLock::HoldForRun(const std::filesystem::path& folder) {
    const std::string key = KeyOf(folder);
    if (RunLocks().contains(key)) {
        return;
    }
    std::string error;
    const int fd = OpenLockFile(folder, error);
    if (fd < 0) {
        // A folder that cannot take the lock file cannot take the profile either; the writes
        // say so themselves.
        TQDebug::LogWarning("DataFolderLock: " + error);
        return;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int code = errno;
        const std::string why = code == EWOULDBLOCK ? InUse(folder, fd) : std::strerror(code);
        ::close(fd);
        if (code == EWOULDBLOCK) {
            throw std::runtime_error(why);
        }
        // A file system without locks: play on unprotected rather than not at all.
        TQDebug::LogWarning("DataFolderLock: " + (folder / kFileName).string() + ": cannot lock (" + why +
                            ")");
        return;
    }
    // Who holds it, for the message the next one gets.
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) == 0) {
        [[maybe_unused]] const ssize_t written = ::pwrite(fd, pid.data(), pid.size(), 0);
    }
    RunLocks()[key] = fd;
}

bool DataFolderLock::HeldForRun(const std::filesystem::path& folder) {
    return RunLocks().contains(KeyOf(folder));
}

DataFolderLock::WriteGuard::WriteGuard(const std::filesystem::path& folder) {
    if (HeldForRun(folder)) {
        held = true;
        return;
    }
    // Only another program holding the folder stops a write; a folder or file system that
    // cannot take the lock lets the write go on (and fail, if it must, with its own reason).
    held = true;
    fd = OpenLockFile(folder, error);
    if (fd < 0) {
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int code = errno;
        const auto wait = RecordedHolderRuns(fd) ? kGameWait : kWriteWait;
        if (code == EINTR || (code == EWOULDBLOCK && std::chrono::steady_clock::now() < start + wait)) {
            std::this_thread::sleep_for(kWriteWaitStep);
            continue;
        }
        if (code == EWOULDBLOCK) {
            held = false;
            error = InUse(folder, fd);
        }
        ::close(fd);
        fd = -1;
        return;
    }
}

DataFolderLock::WriteGuard::~WriteGuard() {
    if (fd >= 0) {
        ::flock(fd, LOCK_UN);
        ::close(fd);
    }
}

void DataFolderLock::ReleaseAllForTests() {
    // Only closed: a forked child shares the parent's lock, which unlocking would end for both.
    for (const auto& [folder, fd] : RunLocks()) {
        ::close(fd);
    }
    RunLocks().clear();
}

} // namespace km
