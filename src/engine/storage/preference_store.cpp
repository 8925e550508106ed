#include "engine/storage/preference_store.h"

#include "engine/core/log.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <system_error>
#include <unistd.h>

namespace km {

namespace {

// A store file holds secrets-by-proxy (encrypted values); keep it private to the user.
constexpr mode_t kFileMode = 0600;

std::string ErrnoText(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

// Closes a POSIX file descriptor on every path out.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd(fd) {}
    ~FileDescriptor() { Close(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return fd; }
    bool Valid() const { return fd >= 0; }
    // Returns false when close reports a failed write-back.
    bool Close() {
        if (fd < 0) {
            return true;
        }
        const int result = ::close(fd);
        fd = -1;
        return result == 0;
    }

private:
    int fd;
};

std::string TimeStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

// A name beside `file` that no earlier bad file has taken: moving aside must never
// overwrite a file that was kept before.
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

// Parses the store file; an error text names what is wrong with it.
std::optional<std::string> Parse(const std::string& text,
                                 std::map<std::string, std::string, std::less<>>& out) {
    nlohmann::json root = nlohmann::json::parse(text, nullptr, false);
    if (root.is_discarded()) {
        return text.empty() ? "the file is empty" : "the file is not valid JSON (truncated or corrupted)";
    }
    if (!root.is_object()) {
        return "the file is not a JSON object";
    }
    for (auto& [key, value] : root.items()) {
        if (!value.is_string()) {
            return "the value of \"" + key + "\" is not text";
        }
        out.emplace(key, value.get<std::string>());
    }
    return std::nullopt;
}

bool WriteAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

PreferenceStore::PreferenceStore(std::filesystem::path file) : file(std::move(file)) {
    Load();
}

void PreferenceStore::Load() {
    values.clear();
    std::error_code ec;
    if (!std::filesystem::exists(file, ec) && !ec) {
        return;
    }
    std::string reason;
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    if (in) {
        text << in.rdbuf();
    }
    if (std::filesystem::is_directory(file, ec)) {
        // A folder opens as a stream that reads nothing; "empty" would mislead.
        reason = "it is a folder, not a file";
    } else if (!in || in.bad()) {
        reason = "the file cannot be read";
    } else if (auto error = Parse(text.str(), values)) {
        reason = *error;
    } else {
        return;
    }
    values.clear();
    SetAsideAndReset(reason);
}

std::optional<std::string> PreferenceStore::Get(std::string_view key) const {
    const auto it = values.find(key);
    if (it == values.end()) {
        return std::nullopt;
    }
    return it->second;
}

void PreferenceStore::Set(std::string_view key, std::string value) {
    const auto it = values.find(key);
    if (it != values.end()) {
        it->second = std::move(value);
    } else {
        values.emplace(std::string(key), std::move(value));
    }
}

bool PreferenceStore::HasKey(std::string_view key) const {
    return values.find(key) != values.end();
}

void PreferenceStore::DeleteKey(std::string_view key) {
    const auto it = values.find(key);
    if (it != values.end()) {
        values.erase(it);
    }
}

void PreferenceStore::DeleteAll() {
    values.clear();
}

std::vector<std::string> PreferenceStore::Keys() const {
    std::vector<std::string> keys;
    keys.reserve(values.size());
    for (const auto& [key, value] : values) {
        keys.push_back(key);
    }
    return keys;
}

bool PreferenceStore::MoveAside(std::string_view reason) {
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) {
        return true;
    }
    const std::filesystem::path target = FreeBadName(file);
    std::filesystem::rename(file, target, ec);
    if (ec) {
        TQDebug::LogWarning("PreferenceStore: " + file.string() + ": " + std::string(reason) +
                            "; it could not be moved aside (" + ec.message() +
                            "), so it is kept and not overwritten");
        return false;
    }
    movedAside = target;
    TQDebug::LogWarning("PreferenceStore: " + file.string() + ": " + std::string(reason) +
                        "; moved aside to " + target.string() + ", starting empty");
    return true;
}

void PreferenceStore::SetAsideAndReset(std::string_view reason) {
    values.clear();
    problem = reason;
    // Until the bad file is safely beside us, Save must not replace it.
    badFileInPlace = !MoveAside(reason);
}

bool PreferenceStore::Save() {
    if (badFileInPlace) {
        badFileInPlace = !MoveAside("an unusable store file is still in place");
        if (badFileInPlace) {
            TQDebug::LogWarning("PreferenceStore: not saving " + file.string() + " over the unusable file");
            return false;
        }
    }
    nlohmann::json root = nlohmann::json::object();
    for (const auto& [key, value] : values) {
        root[key] = value;
    }
    const std::string text = root.dump(1) + "\n";

    const std::filesystem::path temp = file.string() + ".tmp";
    auto fail = [&](const std::string& what) {
        TQDebug::LogWarning("PreferenceStore: cannot save " + file.string() + ": " + what +
                            "; the previous file is kept");
        std::error_code ignored;
        std::filesystem::remove(temp, ignored);
        return false;
    };

    std::error_code ec;
    if (file.has_parent_path()) {
        std::filesystem::create_directories(file.parent_path(), ec);
    }
    {
        FileDescriptor out(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kFileMode));
        if (!out.Valid()) {
            // Leave a temp path that is not ours (e.g. a folder) alone.
            TQDebug::LogWarning("PreferenceStore: cannot save " + file.string() + ": " +
                                ErrnoText(("open " + temp.string()).c_str()) + "; the previous file is kept");
            return false;
        }
        if (!WriteAll(out.Get(), text)) {
            return fail(ErrnoText("write"));
        }
        if (::fsync(out.Get()) != 0) {
            return fail(ErrnoText("fsync"));
        }
        if (!out.Close()) {
            return fail(ErrnoText("close"));
        }
    }
    if (::rename(temp.c_str(), file.c_str()) != 0) {
        return fail(ErrnoText("rename"));
    }
    // The rename itself is durable only once the folder is flushed.
    const std::filesystem::path folder =
        file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Valid() && ::fsync(dir.Get()) != 0) {
        TQDebug::LogWarning("PreferenceStore: " + ErrnoText(("fsync " + folder.string()).c_str()));
    }
    return true;
}

} // namespace km
