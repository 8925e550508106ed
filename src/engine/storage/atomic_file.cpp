/*
 * Replaces a file as a whole by writing the new text to a temporary file beside it and renaming
 * that over the target, and moves unusable files to a dated name. The temporary file shares the
 * target's folder because a rename is atomic only within one file system. RemoveStaleTemporaries
 * finds leftovers by the same marker the writer puts in its names, and MoveFileAside gets its
 * target from FreeBadName. Failed steps are reported through the return value and an optional
 * error string.
 */
#include "engine/storage/atomic_file.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace km {

namespace {

constexpr const char* kTempMarker = ".tmp-";
// Names tried before a write or a set-aside gives up; far more than any folder holds.
constexpr int kMaxTempNames = 100;
constexpr int kMaxBadNames = 1000;

// Gives each attempt in this process another number, also across threads, while the process id
// keeps programs apart. The first write of "p.json" by process 1234 uses "p.json.tmp-1234-0".
std::atomic<unsigned> tempCounter{0};

std::string ErrnoText(const std::string& what, int code) { return what + ": " + std::strerror(code); }

// write() may accept only part of the data, so the loop goes on from `done`; a call interrupted by
// a signal is repeated. On failure errno still holds the reason for the caller. Empty data
// succeeds without a write.
bool WriteAll(int fd, std::string_view data) {
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Local time to the second, 15 characters such as 20250131-094500. Two calls within one second
// give the same text, which FreeBadName resolves with its numbering.
std::string TimeStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

} // namespace

bool WriteFileAtomically(const std::filesystem::path& file, std::string_view text, std::string* error, mode_t mode,
                         bool durable) {
    std::filesystem::path temp;
    // Holds `temp` by reference, so it removes the name in use when the failure happens.
    // `removeTemp` is true only after open() has succeeded: before that, a file of that name
    // belongs to someone else.
    auto fail = [&](std::string what, bool removeTemp) {
        if (error != nullptr) {
            *error = std::move(what);
        }
        if (removeTemp) {
            std::error_code ignored;
            std::filesystem::remove(temp, ignored);
        }
        return false;
    };
    std::error_code ec;
    // A failure here is not reported by itself; if the folder is really missing, open() below
    // fails and names the reason.
    if (file.has_parent_path()) {
        std::filesystem::create_directories(file.parent_path(), ec);
    }
    // c_str() ends at the first NUL, so the system calls would act on a shorter name than the one
    // given.
    if (file.string().find('\0') != std::string::npos) {
        return fail("the file name holds a NUL character", false);
    }
    // A name of its own per write: two programs writing the same file never share a temp file.
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < kMaxTempNames; ++attempt) {
        temp = file.string() + kTempMarker + std::to_string(::getpid()) + "-" +
               std::to_string(tempCounter.fetch_add(1));
        // O_EXCL refuses a name that already exists, even as a symbolic link, so nobody else's
        // file is opened or truncated. The process's umask still applies to `mode`.
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        // Only a taken name is worth another attempt; an error such as a missing folder would come
        // back for each name.
        if (fd < 0 && errno != EEXIST) {
            return fail(ErrnoText("open " + temp.string(), errno), false);
        }
    }
    if (fd < 0) {
        // Every name was taken by files that are not ours: they are left alone.
        return fail("open " + temp.string() + ": no free temporary name", false);
    }
    // errno is saved after each step because the next call may overwrite it. close() runs whatever
    // happened before, so the descriptor is not leaked, and the first step that failed is the one
    // reported.
    const bool written = WriteAll(fd, text);
    const int writeErrno = errno;
    const bool synced = written && (!durable || ::fsync(fd) == 0);
    const int syncErrno = errno;
    const bool closed = ::close(fd) == 0;
    const int closeErrno = errno;
    if (!written) {
        return fail(ErrnoText("write " + temp.string(), writeErrno), true);
    }
    if (!synced) {
        return fail(ErrnoText("fsync " + temp.string(), syncErrno), true);
    }
    if (!closed) {
        return fail(ErrnoText("close " + temp.string(), closeErrno), true);
    }
    // Up to here the old file is untouched. The data is flushed before the rename, since otherwise
    // a crash could leave the new name pointing at incomplete contents.
    if (::rename(temp.c_str(), file.c_str()) != 0) {
        return fail(ErrnoText("rename to " + file.string(), errno), true);
    }
    if (durable) {
        // The rename itself is durable only once the folder is flushed.
        const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
        // The new file is already in place, so a folder that cannot be opened does not turn the
        // write into a failure.
        const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
    }
    return true;
}

void RemoveStaleTemporaries(const std::filesystem::path& file) {
    const std::filesystem::path folder =
        file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    const std::string name = file.filename().string();
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        // For "p.json" this matches "p.json.tmp" and "p.json.tmp-12-0" but not a set-aside
        // "p.json.bad-..." copy. Directories are left alone.
        if ((entry == name + ".tmp" || entry.starts_with(name + kTempMarker)) && !it->is_directory(ec)) {
            std::error_code ignored;
            std::filesystem::remove(it->path(), ignored);
        }
    }
}

// Only looks for a name and creates nothing under it; the caller does the rename.
std::optional<std::filesystem::path> FreeBadName(const std::filesystem::path& file, std::string* error) {
    auto fail = [&](std::string why) -> std::optional<std::filesystem::path> {
        if (error != nullptr) {
            *error = std::move(why);
        }
        return std::nullopt;
    };
    if (file.string().find('\0') != std::string::npos) {
        return fail("the file name holds a NUL character");
    }
    const std::string base = file.string() + ".bad-" + TimeStamp();
    for (int n = 1; n <= kMaxBadNames; ++n) {
        const std::filesystem::path candidate = n == 1 ? base : base + "-" + std::to_string(n);
        std::error_code ec;
        // The name itself counts, even as a link to nothing.
        const auto status = std::filesystem::symlink_status(candidate, ec);
        // A missing name may set `ec` as well, so the status type decides: not_found is the result
        // wanted here, and any other error ends the search.
        if (ec && status.type() != std::filesystem::file_type::not_found) {
            return fail("no name to set it aside under (" + candidate.string() + ": " + ec.message() + ")");
        }
        if (status.type() == std::filesystem::file_type::not_found) {
            return candidate;
        }
    }
    return fail("no free name to set it aside under (" + std::to_string(kMaxBadNames) + " names \"" + base +
                "-N\" are taken)");
}

std::optional<std::filesystem::path> MoveFileAside(const std::filesystem::path& file, std::string* error) {
    const auto target = FreeBadName(file, error);
    if (!target) {
        return std::nullopt;
    }
    std::error_code ec;
    // The target lies in the same folder as the source, so the contents need no copying.
    std::filesystem::rename(file, *target, ec);
    if (ec) {
        if (error != nullptr) {
            *error = ec.message();
        }
        return std::nullopt;
    }
    return *target;
}

} // namespace km
