// Files that must never be seen half-written, and bad files that must never be lost: a file is
// replaced atomically, and an unusable one is renamed aside without overwriting one kept earlier.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace km {

// Writes `text` to a temporary file of its own beside `file` ("<file>.tmp-<pid>-<n>", created
// with `mode`; never one another program is writing), renames it over `file` and, when
// `durable`, fsyncs the data before and the folder after the rename, so a crash at any moment
// leaves the old or the new file. On failure returns false, sets `error` to the step that
// failed, removes the temp file and leaves the previous file as it was.
bool WriteFileAtomically(const std::filesystem::path& file, std::string_view text, std::string* error = nullptr,
                         mode_t mode = 0644, bool durable = true);

// Removes the temporary files that writes of `file` left behind ("<file>.tmp" and
// "<file>.tmp-*"), as a crash does. Only for a caller that holds the folder's lock, when no other
// program can be writing them.
void RemoveStaleTemporaries(const std::filesystem::path& file);

// "<file>.bad-<YYYYmmdd-HHMMSS>", with "-2", "-3", ... when that name is taken. Gives up (nothing,
// with `error`) after a bounded number of names, or when a name cannot be looked at (too long,
// say): it never loops.
std::optional<std::filesystem::path> FreeBadName(const std::filesystem::path& file,
                                                 std::string* error = nullptr);

// Renames `file` (a symbolic link itself, not what it points at) to FreeBadName(file). Returns
// the new name, or nothing (with `error`) when no free name was found or the rename failed and
// the file is still in place.
std::optional<std::filesystem::path> MoveFileAside(const std::filesystem::path& file,
                                                   std::string* error = nullptr);

} // namespace km
