// The level designer's weighted settings that steer the generator, and the profile files in
// content/ that set them per chapter of stages. An entry's "occurance" is a percentage weight:
// a draw of 1..100 walks the list and takes the first entry whose weight covers what is left.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace km {

struct LGP_Area {
    int occurance = 0;
    int width = 0;
    int height = 0;
};

struct LGP_FillPercentage {
    int occurance = 0;
    float minPercentage = 0; // share of the area's cells
    float maxPercentage = 0;
    int spreadMax = 0;
    float mirrorPercentage = 0;
};

struct LGP_FillCount {
    int occurance = 0;
    int minCount = 0; // placements
    int maxCount = 0;
    int spreadMax = 0;
    float mirrorPercentage = 0;
};

struct LevelGeneratorProfile {
    int minTileTypes = 0;
    int maxTileTypes = 0;
    std::vector<LGP_Area> area;
    std::vector<LGP_FillPercentage> backTiles;
    std::vector<LGP_FillPercentage> backTilesGolden;
    std::vector<LGP_FillPercentage> blocks;
    std::vector<LGP_FillPercentage> locks;
    std::vector<LGP_FillPercentage> blockWeb;
    std::vector<LGP_FillPercentage> frozen;
    std::vector<LGP_FillPercentage> blockMovable;
    std::vector<LGP_FillPercentage> bombInactive;
    std::vector<LGP_FillPercentage> holes;
    std::vector<LGP_FillCount> trafficLight;
    std::vector<LGP_FillCount> colorDestroyer;
    std::vector<LGP_FillCount> icebomb;
    std::vector<LGP_FillCount> genCoinJar;
    std::vector<LGP_FillCount> cakes;
    std::vector<LGP_FillCount> colorCube;
    std::vector<LGP_FillCount> shield;
    std::vector<LGP_FillCount> mine;
    std::vector<LGP_FillCount> bombColorLocked;
    std::vector<LGP_FillCount> superRune;
    int headerUseSnakeOccurance = 0;
    int headerBlockMovableOccurance = 0;
    int headerIceBombOccurance = 0;
    int headerLadybugOccurance = 0;

    // Our additions, so that every kind of the code table appears in the shipped rooms.
    std::vector<LGP_FillPercentage> backTilesLight;       // strength-1 back tiles
    std::vector<LGP_FillPercentage> backTilesGoldenLight; // golden strength-1 back tiles
    std::vector<LGP_FillCount> coins;
    std::vector<LGP_FillCount> colorTiles; // tiles of a fixed colour
    std::vector<LGP_FillCount> bombs;      // ready-made bombs
    std::vector<LGP_FillCount> ladybug;
    std::vector<LGP_FillCount> rivers; // count = conveyor paths, spreadMax = longest side
    float icebombNumberPercentage = 0; // share of ice bombs that start with a count-down
};

// One chapter: a run of stages that share a profile. Chapters inherit from the one before and
// name only what changes.
struct LevelChapter {
    std::string name;
    std::string file;
    int firstStage = 1;
    int lastStage = 1;
    std::uint64_t seed = 0;
    LevelGeneratorProfile profile;
};

class LevelProfileSet {
public:
    // Reads every *.json file of `folder` in name order. Throws std::runtime_error naming the
    // file and member at fault; stages must be covered without gaps or overlaps.
    static LevelProfileSet Load(const std::filesystem::path& folder);
    // Parses chapters from texts (file name, JSON text), in order.
    static LevelProfileSet Parse(const std::vector<std::pair<std::string, std::string>>& files);
    // The folder of the shipped profiles: the first content root holding "LevelProfiles".
    static std::filesystem::path DefaultFolder();

    const LevelChapter& ChapterFor(int stage) const;
    int LastStage() const { return chapters.empty() ? 0 : chapters.back().lastStage; }
    // The fixed seed of a stage: derived from its chapter's seed, or from `baseSeed` when given.
    std::uint64_t StageSeed(int stage, const std::uint64_t* baseSeed = nullptr) const;

    std::vector<LevelChapter> chapters;
};

} // namespace km
