// The engine's preference store: string keys to string values, kept in one file in the data
// folder. Save replaces the file atomically (temp file, fsync, rename), so an interrupted
// write leaves the previous file intact. A file that cannot be read is never discarded: it is
// moved aside (same name plus ".bad-<time>"), the reason is logged and the store starts empty.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace km {

class PreferenceStore {
public:
    // Opens (and reads, when it exists) the store file.
    explicit PreferenceStore(std::filesystem::path file);

    std::optional<std::string> Get(std::string_view key) const;
    void Set(std::string_view key, std::string value);
    bool HasKey(std::string_view key) const;
    void DeleteKey(std::string_view key);
    void DeleteAll();
    std::vector<std::string> Keys() const;

    // Writes the store to its file atomically. Returns false (and logs why) when it cannot.
    bool Save();
    // The file a bad store file was moved to when it was opened, if any.
    const std::optional<std::filesystem::path>& MovedAside() const { return movedAside; }
    // Why the file was found unusable (empty when it was fine), for callers that tell the user;
    // MovedAside() is then empty when the file could not be moved and is kept in place.
    const std::string& Problem() const { return problem; }
    // Moves the current file aside (as a bad file) and empties the store; used by layers that
    // find the file unusable after it parsed, e.g. encrypted with other key material.
    void SetAsideAndReset(std::string_view reason);
    const std::filesystem::path& File() const { return file; }

private:
    void Load();
    // Reads the file into `values`; why it cannot be used, if so.
    std::optional<std::string> Read();
    // Renames the file to a free ".bad-<time>" name; false (logged) when it cannot.
    bool MoveAside(std::string_view reason);

    std::filesystem::path file;
    std::map<std::string, std::string, std::less<>> values;
    std::optional<std::filesystem::path> movedAside;
    std::string problem;
    // A bad file that could not be moved aside; Save retries the move and never overwrites it.
    bool badFileInPlace = false;
};

} // namespace km
