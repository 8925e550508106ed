// Makes room layouts from a profile: chooses an area, lays back tiles, scatters a random set of
// special kinds with lines or swarms (optionally mirrored), cuts holes, packs the layers and
// retries until the verifier accepts the room. Every draw comes from the generator handed in,
// so one seed always gives the same rooms, whatever else runs beside it.
#pragma once

#include "engine/core/random.h"
#include "levels/level_entry.h"
#include "levels/tools/level_generator_profile.h"
#include "levels/tools/level_verifier.h"
#include "rules/game_constants.h"

#include <array>
#include <string>
#include <vector>

namespace km {

// Layers of the working grid. 6 holds our conveyor paths and count-downs.
enum class LG_LAYER : int {
    BACKTILE = 0,
    TILE = 1,
    LOCK = 2,
    BLOCK = 3,
    BLOCKWEB = 4,
    FROZEN = 5,
    EXTRA = 6,
};

// What generating rooms cost: passes, rejections per verifier rule and the fall-backs.
struct LevelGenerationStats {
    int rooms = 0;
    int passes = 0;
    int failedPasses = 0;   // passes that could not lay out a room (no or too small an area)
    int fallbacks = 0;      // rooms that became plain boards after every pass failed
    int unverified = 0;     // rooms that not even the plain board made acceptable
    int droppedLayers = 0;  // non-empty layers past the fourth that the packing could not keep
    int kindShortfalls = 0; // rooms that got fewer special kinds than drawn
    std::array<int, LevelVerifier::RULE_COUNT> rejects{};

    void Add(const LevelGenerationStats& o);
    int Retries() const { return passes - rooms; }
};

class LevelGenerator {
public:
    static constexpr int MAX_WIDTH = GameConstants::kMaxCols;
    static constexpr int MAX_HEIGHT = GameConstants::kMaxRows;
    static constexpr int kLayoutLayers = 7;
    static constexpr int kMaxPasses = 100;
    static constexpr int kFillAttempts = 500;
    // Walks over the kind list before the room settles for fewer kinds than drawn.
    static constexpr int kMaxKindWalks = 12;
    static constexpr int kMaxFallbacks = 20;

    LevelGenerator(const LevelGeneratorProfile& profile, RandomGenerator& random);

    // Generates until the verifier accepts (or the plain board fall-back); true when accepted.
    bool GenerateSingleLevel();
    LevelStrArray GetSerializedLevel();
    LevelStrArray GetLevelStrArray() const;
    std::string DecodeLayoutStr(int layer) const;
    bool Verify();
    void PrintLayout() const;

    // The first entry whose weight covers a draw of 1..100; -1 when none does.
    template <typename Record> int WeightedChoice(const std::vector<Record>& list) {
        int r = random.Range(1, 101);
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (list[i].occurance >= r) {
                return static_cast<int>(i);
            }
            r -= list[i].occurance;
        }
        return -1;
    }

    // One pass: lay out a room (no verification). False when no usable area was chosen.
    bool Generate();
    bool ApplyTileLayoutProfile(TILED_LAYOUT kind);

    int layout[kLayoutLayers][MAX_WIDTH][MAX_HEIGHT]{};
    int header[MAX_WIDTH]{};
    int width = 0;
    int height = 0;
    std::vector<TILED_LAYOUT> fillTileList;
    std::vector<TILED_LAYOUT> currentAppliedLayout;
    // Kinds of the last accepted room; none of them goes into the next. Per generator, so that
    // each stage is made alone.
    std::vector<TILED_LAYOUT> lastAppliedLayout;
    int targetCount = 0;
    int currentCount = 0;
    int mirrorDirection = 0;
    int spaceCount = 1;
    int currentLayer = 1;
    bool processingHole = false;
    LevelStrArray levelStrArray;
    int targetGenerateLevel = GameConstants::kMaxStage;

    LevelGenerationStats stats;
    LevelVerifier verifier;

private:
    struct River {
        std::vector<std::pair<int, int>> cells;
    };

    void Init();
    void ClearAll();
    bool ChooseArea();
    void LayBackTiles();
    bool Available(TILED_LAYOUT kind) const;
    bool PercentageFill(TILED_LAYOUT kind, const std::vector<LGP_FillPercentage>& list);
    bool CountFill(TILED_LAYOUT kind, const std::vector<LGP_FillCount>& list);
    bool CakeFill(const std::vector<LGP_FillCount>& list);
    bool RiverFill(const std::vector<LGP_FillCount>& list);
    void GiveIceBombsCountDowns();
    void FillTiles(TILED_LAYOUT kind, int spreadMax, float mirrorPercentage);
    void HoleStartPoint(int& x, int& y);
    void WriteTile(TILED_LAYOUT kind, int x, int y);
    void PutValue(TILED_LAYOUT kind, int x, int y, int value);
    // Writing `code` at (x, y) completes no line of three or 2 x 2 square of that code.
    bool MatchSafe(int x, int y, int code) const;
    void ClearBrokenExtras();
    void PackLayers();
    void MarkThinParts();
    void MakeConsistent();
    void Shuffle(std::vector<TILED_LAYOUT>& list);

    const LevelGeneratorProfile& profile;
    RandomGenerator& random;
    bool logEnabled = false;
    std::vector<River> rivers;
    static constexpr int kDirOffset[8][2] = {{-1, 0}, {1, 0},   {0, -1}, {0, 1},
                                             {1, 1},  {-1, -1}, {1, -1}, {-1, 1}};
};

} // namespace km
