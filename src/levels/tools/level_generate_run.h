// The "generate" run shared by `keymaze levels generate` and the build's level tool: makes a
// range of stages, shows progress on stderr (a bar on a terminal, a few plain lines otherwise)
// and ends with a summary of rooms, retries, rejections per rule and time.
#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>

namespace km {

struct LevelGenerateArgs {
    std::filesystem::path profiles; // empty: the shipped profiles
    std::filesystem::path outDir;
    int firstStage = 1;
    int lastStage = 1;
    int jobs = 1;
    std::optional<std::uint64_t> seed;
    bool verify = false;             // read every file back and verify each room
    std::filesystem::path manifest;  // when set: write "sha256  Level<N>.json" lines
    std::filesystem::path stampFile; // when set: touched after a run without errors
};

// "A-B" or "A" into a stage range inside 1..last; false with `error` set otherwise.
bool ParseStageRange(const std::string& text, int& first, int& last, std::string& error);

// Returns the exit code: 0 when every stage was made and accepted, 1 otherwise.
int RunLevelGenerate(const LevelGenerateArgs& args, std::ostream& out, std::ostream& err);

} // namespace km
