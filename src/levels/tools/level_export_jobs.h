// The designer's batch jobs: each writes whole level files (generated from the profiles, copied
// from the shipped stages, or combined with river rooms) into a folder, reporting progress per
// stage and a log line per notable room. Every file is written to a temporary file and renamed
// over the old one, so a job stopped part-way leaves the previous file, never half of one. A
// file holds GetTotalRooms(stage) rooms (fewer than 70 below stage 21).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace km {

struct LevelJobContext {
    std::filesystem::path outDir;
    std::optional<std::uint64_t> seed; // the jobs' draws; the profiles' own seeds when absent
    std::optional<int> stage;          // ExportJSONToTile's stage
    // The designer's switch for this run: the rooms a job generates must hold one of the newer
    // kinds. ExportLevel951_1000 and ExportLeve1001_1200 always generate without it, and
    // RegenerateLevelWithNewTiles51_500 always with it.
    bool forceNewTile = false;
    std::function<void(const std::string&)> log;
    std::function<void(int done, int total)> progress;
};

struct LevelExportJob {
    const char* name;
    const char* description;
    // False with `error` set when the job could not finish.
    bool (*run)(const LevelJobContext& context, std::string& error);
};

class LevelExportJobs {
public:
    static constexpr const char* kRiverTemplate = "Levels/LevelRiverTemplate";
    static constexpr const char* kRiverFilePrefix = "Levels/prefix_Level";
    // The rooms the regenerating jobs replace, and pool rooms never used as replacements.
    static constexpr const char* kProblemRooms = "LG_Profiles/problem_rooms";
    static constexpr const char* kNotFillRooms = "LG_Profiles/notfill_rooms";
    static constexpr int kRiverTries = 100;
    static constexpr int kFirstRiverStage = 1001;
    static constexpr int kLastRiverStage = 1050;

    // RegenerateLevelWithNewTiles51_500: rooms made anew per stage, and the offset of the stage
    // that keeps the old ones.
    static constexpr int kNewTilesFirstStage = 51;
    static constexpr int kNewTilesLastStage = 500;
    static constexpr int kNewTilesStageOffset = 450;
    static constexpr std::size_t kNewTilesRooms = 35;

    static const std::vector<LevelExportJob>& All();
    static const LevelExportJob* Find(const std::string& name);
    static bool Run(const LevelExportJob& job, const LevelJobContext& context, std::string& error);

    // RegenerateLevelWithNewTiles51_500 over stages first..last (and their later partners) only.
    static bool RegenerateLevelWithNewTiles(const LevelJobContext& context, int firstStage, int lastStage,
                                            std::string& error);
    // One log line per value of the room's layers that is longer than 4 characters, above 70
    // or negative ("Level 12-3 with abnormal value  71"); changes nothing.
    static std::vector<std::string> VerifyOutRangeValue(int stage, int room,
                                                        const std::vector<std::string>& layers);
    // Layer 0 with every non-zero value of the template's layer 0 laid over it ("n, n, ...");
    // unchanged when the two differ in length.
    static std::string OverlayLayer(const std::string& generated, const std::string& overlay);
    // Blocks (31..33) removed from layers 1..4 wherever layer 0 holds a path code (51..55).
    static void RemoveBlocksOnPaths(std::vector<std::string>& layers);
};

} // namespace km
