#include "engine/storage/atomic_file.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace km {

namespace {

std::string ErrnoText(const std::string& what, int code) { return what + ": " + std::strerror(code); }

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
    const std::filesystem::path temp = file.string() + ".tmp";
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
    if (file.has_parent_path()) {
        std::filesystem::create_directories(file.parent_path(), ec);
    }
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) {
        // A temp path that is not ours (a folder, say) is left alone.
        return fail(ErrnoText("open " + temp.string(), errno), false);
    }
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
    if (::rename(temp.c_str(), file.c_str()) != 0) {
        return fail(ErrnoText("rename to " + file.string(), errno), true);
    }
    if (durable) {
        // The rename itself is durable only once the folder is flushed.
        const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
        const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
    }
    return true;
}

std::filesystem::path FreeBadName(const std::filesystem::path& file) {
    const std::string base = file.string() + ".bad-" + TimeStamp();
    std::filesystem::path candidate = base;
    std::error_code ec;
    for (int n = 2; std::filesystem::exists(candidate, ec) || ec; ++n) {
        candidate = base + "-" + std::to_string(n);
        ec.clear();
    }
    return candidate;
}

std::optional<std::filesystem::path> MoveFileAside(const std::filesystem::path& file, std::string* error) {
    const std::filesystem::path target = FreeBadName(file);
    std::error_code ec;
    std::filesystem::rename(file, target, ec);
    if (ec) {
        if (error != nullptr) {
            *error = ec.message();
        }
        return std::nullopt;
    }
    return target;
}

} // namespace km
