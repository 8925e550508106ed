// Makes whole stages: the rooms of one stage from its chapter's profile and the stage's fixed
// seed (so a stage made alone equals the same stage made in a full run), and runs of stages
// spread over worker threads. Each stage has its own generator and random sequence.
#pragma once

#include "levels/level_entry.h"
#include "levels/tools/level_generator.h"
#include "levels/tools/level_generator_profile.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace km {

struct StageResult {
    int stage = 0;
    std::vector<LevelStrArray> rooms;
    std::string fileText; // the level file
    LevelGenerationStats stats;
    // Rooms the verifier still rejects (only when the profile cannot make them); empty is good.
    std::vector<std::string> errors;
};

struct LevelBatchOptions {
    int firstStage = 1;
    int lastStage = 1;
    int jobs = 1;
    std::optional<std::uint64_t> seed; // overrides the chapters' seeds
    std::filesystem::path outDir;      // empty: nothing is written
    // Reads every written file back and checks each room with a fresh verifier.
    bool verifyWritten = false;
    // Called from worker threads, one call per finished stage.
    std::function<void(int done, int total)> progress;
};

struct LevelBatchResult {
    LevelGenerationStats stats;
    std::vector<std::string> errors;
    std::map<int, std::string> sha256; // per stage, of the file text
    int stages = 0;
    int verifiedRooms = 0;
    double seconds = 0;
};

class LevelStageBuilder {
public:
    // `forceNewTile`: every room must hold one of the newer kinds (the verifier's rule).
    static StageResult BuildStage(const LevelProfileSet& profiles, int stage,
                                  std::optional<std::uint64_t> seed = std::nullopt,
                                  bool forceNewTile = false);
    static LevelBatchResult Run(const LevelProfileSet& profiles, const LevelBatchOptions& options);
    // "Level<N>.json".
    static std::string FileName(int stage);
};

// Lower-case hex SHA-256 of a text.
std::string Sha256Hex(std::string_view text);

} // namespace km
