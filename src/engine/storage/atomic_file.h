// Files that must never be seen half-written, and bad files that must never be lost: a file is
// replaced atomically, and an unusable one is renamed aside without overwriting one kept earlier.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace km {

// Writes `text` to "<file>.tmp" (created with `mode`), renames it over `file` and, when
// `durable`, fsyncs the data before and the folder after the rename, so a crash at any moment
// leaves the old or the new file. On failure returns false, sets `error` to the step that
// failed, removes the temp file and leaves the previous file as it was.
bool WriteFileAtomically(const std::filesystem::path& file, std::string_view text, std::string* error = nullptr,
                         mode_t mode = 0644, bool durable = true);

// "<file>.bad-<YYYYmmdd-HHMMSS>", with "-2", "-3", ... when that name is taken.
std::filesystem::path FreeBadName(const std::filesystem::path& file);

// Renames `file` to FreeBadName(file). Returns the new name, or nothing (with `error`) when the
// rename failed and the file is still in place.
std::optional<std::filesystem::path> MoveFileAside(const std::filesystem::path& file,
                                                   std::string* error = nullptr);

} // namespace km
