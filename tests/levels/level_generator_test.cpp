/*
 * Exercises level generation from a single weighted draw up to whole batches of stages. A profile
 * and a seeded random source feed LevelGenerator, which makes one room. LevelStageBuilder repeats
 * this for the rooms of a stage and returns the file text, which is compared directly or by its
 * SHA-256. Most checks rest on repeatability: the same profiles and seed must give the same text,
 * whatever was built before and however many jobs share the work. Small profiles made by hand
 * drive the generator into cases such as crowded areas, dropped layers and impossible requests.
 */
#include "levels/tools/level_generate_run.h"
#include "levels/tools/level_generator.h"
#include "levels/tools/level_stage_builder.h"

#include "foundation/log_capture.h"
#include "levels/game_layout.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

namespace km {
namespace {

const std::filesystem::path kSource = KEYMAZE_SOURCE_DIR;

// Loaded on first use and then shared by the tests as a constant, so the profile files are read
// once per process.
const LevelProfileSet& ShippedProfiles() {
    static const LevelProfileSet profiles = LevelProfileSet::Load(kSource / "content" / "LevelProfiles");
    return profiles;
}

// Codes per layer of a serialised room, in data order.
std::vector<std::vector<int>> Codes(const LevelStrArray& room) {
    // Indexed as layers[layer][cell]. Splitting at commas leaves the space in front of each later
    // number for ParseCode to deal with.
    std::vector<std::vector<int>> layers;
    for (const std::string& text : room) {
        std::vector<int> codes;
        std::stringstream in(text);
        std::string item;
        while (std::getline(in, item, ',')) {
            codes.push_back(GameLayout::ParseCode(item));
        }
        layers.push_back(codes);
    }
    return layers;
}

TEST(LevelGeneratorTest, WeightedChoiceFollowsTheWeights) {
    LevelGeneratorProfile profile;
    RandomGenerator random(42);
    LevelGenerator generator(profile, random);
    // These weights add up to 100, so a draw always picks an entry. The second list adds up to 60,
    // and the other 40 in 100 draws give -1.
    const std::vector<LGP_Area> full = {{20, 9, 9}, {30, 9, 9}, {50, 9, 9}};
    const std::vector<LGP_Area> short60 = {{10, 9, 9}, {50, 9, 9}};
    std::map<int, int> counts;
    std::map<int, int> shortCounts;
    constexpr int kDraws = 20000;
    for (int i = 0; i < kDraws; ++i) {
        ++counts[generator.WeightedChoice(full)];
        ++shortCounts[generator.WeightedChoice(short60)];
    }
    EXPECT_EQ(counts.count(-1), 0u);
    // The allowance is 20000 * 0.015 = 300 draws. The widest spread, at one half, has a standard
    // deviation of about 71, so the margin is over four of these. The fixed seed makes the outcome
    // the same on every run.
    EXPECT_NEAR(counts[0], kDraws * 0.2, kDraws * 0.015);
    EXPECT_NEAR(counts[1], kDraws * 0.3, kDraws * 0.015);
    EXPECT_NEAR(counts[2], kDraws * 0.5, kDraws * 0.015);
    // Weights below 100 leave a chance of nothing.
    EXPECT_NEAR(shortCounts[-1], kDraws * 0.4, kDraws * 0.015);
    EXPECT_NEAR(shortCounts[0], kDraws * 0.1, kDraws * 0.015);
    // An empty list has no weight at all, so the answer is the same -1 as for a missed draw.
    EXPECT_EQ(generator.WeightedChoice(std::vector<LGP_Area>{}), -1);

    // The same seed gives the same choices.
    RandomGenerator a(7);
    RandomGenerator b(7);
    LevelGenerator ga(profile, a);
    LevelGenerator gb(profile, b);
    for (int i = 0; i < 50; ++i) {
        // Each generator draws from its own random source, so the two sequences advance in step
        // without touching each other.
        ASSERT_EQ(ga.WeightedChoice(full), gb.WeightedChoice(full));
    }
}

TEST(LevelGeneratorTest, StagesAreTheSameAloneAndInParallel) {
    const StageResult alone = LevelStageBuilder::BuildStage(ShippedProfiles(), 5);
    // Building the stage a second time must not depend on anything the first build left behind.
    EXPECT_EQ(LevelStageBuilder::BuildStage(ShippedProfiles(), 5).fileText, alone.fileText);
    EXPECT_EQ(static_cast<int>(alone.rooms.size()), GameConstants::GetTotalRooms(5));
    EXPECT_TRUE(alone.errors.empty());

    LevelBatchOptions options;
    options.firstStage = 3;
    options.lastStage = 8;
    options.jobs = 1;
    const LevelBatchResult serial = LevelStageBuilder::Run(ShippedProfiles(), options);
    // Only the number of jobs changes between the two runs, so a difference in the hashes would
    // mean that rooms depend on how the work is divided.
    options.jobs = 3;
    const LevelBatchResult parallel = LevelStageBuilder::Run(ShippedProfiles(), options);
    EXPECT_EQ(serial.sha256, parallel.sha256);
    // Ties the batch to the single build: stage 5 gives the same text inside a range as it does
    // alone.
    EXPECT_EQ(serial.sha256.at(5), Sha256Hex(alone.fileText));
    EXPECT_EQ(serial.stats.rooms, parallel.stats.rooms);

    // Another base seed gives other rooms.
    EXPECT_NE(LevelStageBuilder::BuildStage(ShippedProfiles(), 5, 99).fileText, alone.fileText);
}

TEST(LevelGeneratorTest, NewKindsAreForcedOnTheStageAskedForOnly) {
    const auto newKindRejects = [](const StageResult& r) {
        return r.stats.rejects[LevelVerifier::RULE_NEW_TILES];
    };
    const StageResult plain = LevelStageBuilder::BuildStage(ShippedProfiles(), 2);
    // The empty seed argument keeps the stage's usual seed, so the forcing flag is the only
    // difference from the plain build.
    const StageResult forced = LevelStageBuilder::BuildStage(ShippedProfiles(), 2, std::nullopt, true);
    EXPECT_EQ(newKindRejects(plain), 0);
    // Rejections under this rule show that it was really in force. A changed file alone would not
    // tell why it changed.
    EXPECT_GT(newKindRejects(forced), 0);
    EXPECT_NE(forced.fileText, plain.fileText);
    EXPECT_EQ(LevelStageBuilder::BuildStage(ShippedProfiles(), 2).fileText, plain.fileText)
        << "a forced build leaves nothing behind";
}

TEST(LevelGeneratorTest, ShippedLevelFilesMatchTheManifest) {
    std::map<std::string, std::string> manifest;
    std::ifstream in(kSource / "content" / "levels.sha256");
    ASSERT_TRUE(in) << "content/levels.sha256 is missing";
    std::string hash;
    std::string name;
    // Each entry is a hash followed by a file name, separated by white space.
    while (in >> hash >> name) {
        manifest[name] = hash;
    }
    // The map merges repeated names, so this size also fails when one stage is listed twice in
    // place of another.
    EXPECT_EQ(manifest.size(), static_cast<std::size_t>(GameConstants::kMaxStage));
    // Five stages from the first to the last are rebuilt. The other entries are covered only by
    // the count above.
    for (int stage : {1, 2, 21, 500, 1000}) {
        const StageResult result = LevelStageBuilder::BuildStage(ShippedProfiles(), stage);
        EXPECT_TRUE(result.errors.empty()) << stage;
        EXPECT_EQ(Sha256Hex(result.fileText), manifest[LevelStageBuilder::FileName(stage)])
            << "stage " << stage << " changed: regenerate content/levels.sha256 if that is meant";
    }
}

TEST(LevelGeneratorTest, GeneratedRoomsKeepTheirShape) {
    const StageResult stage = LevelStageBuilder::BuildStage(ShippedProfiles(), 640);
    LevelVerifier verifier;
    for (std::size_t r = 0; r < stage.rooms.size(); ++r) {
        const auto layers = Codes(stage.rooms[r]);
        ASSERT_EQ(layers.size(), 5u);
        for (int layer = 0; layer < 5; ++layer) {
            ASSERT_EQ(layers[layer].size(), static_cast<std::size_t>(GameLayout::kLayerCells));
            // The first 9 numbers of a layer are its header, and only layer 0 may carry values
            // there.
            for (int c = 0; c < 9; ++c) {
                if (layer > 0) {
                    EXPECT_EQ(layers[layer][c], 0) << "header of layer " << layer << ", room " << r;
                }
            }
        }
        // Code 0 in layer 0 marks a hole in the board. Nothing may lie above it on layers 1 to 4.
        for (int i = 9; i < GameLayout::kLayerCells; ++i) {
            if (layers[0][i] == 0) {
                for (int layer = 1; layer < 5; ++layer) {
                    EXPECT_EQ(layers[layer][i], 0) << "content over a hole, room " << r << ", cell " << i;
                }
            }
        }
        // The message belongs to the latest Verify call, so it is read in the same statement,
        // before the next room replaces it.
        EXPECT_TRUE(verifier.Verify(stage.rooms[r])) << "room " << r << ": " << verifier.FailedMessage();
    }
}

TEST(LevelGeneratorTest, FixedTilesNeverFormAReadyMadeMatch) {
    // Raw passes, before the verifier: the generator itself must not lay coins or fixed colours
    // in a line of three or a square, whatever the profile or stage.
    auto check = [](const LevelGeneratorProfile& profile, std::uint64_t seed, int passes,
                    const std::string& what) {
        RandomGenerator random(seed);
        LevelGenerator generator(profile, random);
        generator.GenerateSingleLevel(); // sets the kind list up
        int fixed = 0;
        for (int pass = 0; pass < passes; ++pass) {
            generator.lastAppliedLayout.clear();
            // A pass that fails has no finished room to look at and is skipped. The count after
            // the loop makes sure that not all of them were.
            if (!generator.Generate()) {
                continue;
            }
            const GameLayout layout(generator.GetLevelStrArray());
            // A failed ASSERT leaves only this lambda, so the remaining profiles are still
            // checked.
            ASSERT_FALSE(LevelVerifier::FixedTilesMatch(layout)) << what << ", pass " << pass;
            fixed += layout.CountLayoutType(TILE_TYPE::COIN);
            // Colours 1 to 6 are the fixed ones. Tiles without a set colour are not counted.
            for (int colour = 1; colour <= 6; ++colour) {
                fixed += layout.CountLayoutType(TILE_TYPE::NORMAL, colour);
            }
        }
        EXPECT_GT(fixed, 0) << what << ": no fixed tile was placed at all";
    };
    LevelGeneratorProfile crowded;
    crowded.minTileTypes = 2;
    crowded.maxTileTypes = 2;
    // The area has 5 * 6 = 30 cells, while at least 25 coins and 20 coloured tiles are asked for.
    // The generator is thus pressed to fill places where a match would arise.
    crowded.area = {{100, 5, 6}};
    crowded.backTilesLight = {{100, 40, 40, 3, 0}};
    crowded.coins = {{100, 25, 30, 4, 50}};
    crowded.colorTiles = {{100, 20, 25, 4, 50}};
    check(crowded, 9, 200, "coins and colours packed into a small area");
    for (int stage : {1, 4, 57, 210, 480, 777, 1000}) {
        // Uses each stage's own chapter and seed, so the shipped settings are tried as well as the
        // crowded one.
        check(ShippedProfiles().ChapterFor(stage).profile, ShippedProfiles().StageSeed(stage), 150,
              "stage " + std::to_string(stage));
    }
}

TEST(LevelGeneratorTest, PackingMovesLayersDownAndSaysSo) {
    // Has to exist before the generator runs, because the test looks for a line logged during
    // generation.
    test::LogCapture log;
    LevelGeneratorProfile profile;
    // Equal limits fix the number of kinds at two, so the fixed seed does not have to settle how
    // many are used.
    profile.minTileTypes = 2;
    profile.maxTileTypes = 2;
    profile.area = {{100, 9, 12}};
    profile.backTilesLight = {{100, 40, 40, 3, 0}};
    profile.backTilesGoldenLight = {{100, 15, 15, 2, 0}};
    profile.blocks = {{100, 8, 8, 2, 0}};
    profile.colorTiles = {{100, 4, 4, 0, 0}};
    RandomGenerator random(3);
    LevelGenerator generator(profile, random);
    ASSERT_TRUE(generator.GenerateSingleLevel());
    EXPECT_TRUE(log.Contains("Copying 3 to 2"));
    const auto layers = Codes(generator.levelStrArray);
    int blocks = 0;
    for (int i = 9; i < GameLayout::kLayerCells; ++i) {
        // Each comparison adds 0 or 1. Codes 31 to 33 are blocks, which must now be on layer 2,
        // while layer 3 must be empty after the move.
        blocks += layers[2][i] >= 31 && layers[2][i] <= 33;
        EXPECT_EQ(layers[3][i], 0);
    }
    EXPECT_GT(blocks, 0);
}

TEST(LevelGeneratorTest, LayersPastTheFourthAreReportedWhenDropped) {
    test::LogCapture log;
    LevelGeneratorProfile profile;
    // Six kinds are demanded from a profile that offers many overlays, so that more layers are
    // needed than a room can hold.
    profile.minTileTypes = 6;
    profile.maxTileTypes = 6;
    profile.area = {{100, 9, 12}};
    profile.backTilesLight = {{100, 40, 40, 3, 0}};
    profile.backTilesGoldenLight = {{100, 15, 15, 2, 0}};
    profile.colorTiles = {{100, 3, 3, 0, 0}};
    profile.locks = {{100, 3, 3, 0, 0}};
    profile.blocks = {{100, 3, 3, 0, 0}};
    profile.blockWeb = {{100, 3, 3, 0, 0}};
    profile.frozen = {{100, 3, 3, 0, 0}};
    profile.rivers = {{100, 1, 1, 4, 0}};
    RandomGenerator random(11);
    LevelGenerator generator(profile, random);
    // The result is ignored on purpose: this test is about reporting the dropped layer, whether or
    // not the room passes in the end.
    generator.GenerateSingleLevel();
    EXPECT_GT(generator.stats.droppedLayers, 0);
    EXPECT_TRUE(log.Contains("still holds codes after packing"));
}

TEST(LevelGeneratorTest, ImpossibleProfilesEndInsteadOfLooping) {
    // Too small an area: every pass fails, the plain board cannot pass either.
    LevelGeneratorProfile tiny;
    tiny.area = {{100, 2, 2}};
    RandomGenerator random(1);
    LevelGenerator generator(tiny, random);
    EXPECT_FALSE(generator.GenerateSingleLevel());
    // The failures equal the limit exactly, which shows that the loop ended by its bound.
    EXPECT_EQ(generator.stats.failedPasses, LevelGenerator::kMaxPasses);
    // Counted once for the level, not once for each failed pass.
    EXPECT_EQ(generator.stats.unverified, 1);

    // Three kinds wanted, only rarely succeeding header kinds on offer: bounded walks.
    LevelGeneratorProfile rare;
    rare.minTileTypes = 3;
    rare.maxTileTypes = 3;
    rare.area = {{100, 9, 12}};
    rare.backTilesLight = {{100, 40, 40, 3, 0}};
    rare.backTilesGoldenLight = {{100, 15, 15, 2, 0}};
    // With an occurance of 1 these kinds are seldom chosen, so the third kind is usually not found
    // before the search gives up.
    rare.headerUseSnakeOccurance = 1;
    rare.headerLadybugOccurance = 1;
    RandomGenerator random2(5);
    LevelGenerator limited(rare, random2);
    // Finding too few kinds is no failure. The level is still made, and the shortfall is only
    // counted.
    EXPECT_TRUE(limited.GenerateSingleLevel());
    EXPECT_GT(limited.stats.kindShortfalls, 0);
}

TEST(LevelGeneratorTest, ProfileFaultsNameTheFileAndMember) {
    // Each case pairs a list of named files with the start of the expected message. The case with
    // two files checks that the blame falls on the second one.
    const std::vector<std::pair<std::vector<std::pair<std::string, std::string>>, std::string>> cases = {
        {{{"a.json",
           R"({"stages": [1, 5], "area": [{"occurance": 100, "width": 9, "height": 9}], "holse": []})"}},
         "a.json: holse: unknown member"},
        {{{"a.json", R"({"stages": [2, 5], "area": [{"occurance": 100, "width": 9, "height": 9}]})"}},
         "a.json: stages: must start at stage 1"},
        {{{"a.json", R"({"stages": [1, 5], "area": [{"occurance": 100, "width": 10, "height": 9}]})"}},
         "a.json: area[0]: area must be 1..9 wide"},
        {{{"a.json", R"({"stages": [1, 5], "area": [{"occurance": 100, "width": 9, "height": 9}]})"},
          {"b.json", R"({"stages": [6, 9], "mine": [{"occurance": 100, "minCount": 3, "maxCount": 1}]})"}},
         "b.json: mine[0]: counts must satisfy"},
        {{{"a.json", "{ nope"}}, "a.json: not JSON"},
        {{{"a.json", R"({"stages": [1, 5], "area": [{"occurance": 0, "width": 9, "height": 9}]})"}},
         "a.json: area: a chapter needs at least one area with an occurance above 0"},
    };
    for (const auto& [files, message] : cases) {
        try {
            LevelProfileSet::Parse(files);
            // Reached only when Parse returns normally, which means that the faulty profile was
            // accepted.
            ADD_FAILURE() << "accepted: " << message;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()).substr(0, message.size()), message);
        }
    }
    // Later chapters inherit what they do not name.
    const LevelProfileSet set = LevelProfileSet::Parse(
        {{"a.json",
          R"({"stages": [1, 5], "seed": 9, "maxTileTypes": 2, "area": [{"occurance": 100, "width": 9, "height": 9}]})"},
         {"b.json", R"({"stages": [6, 9], "minTileTypes": 1})"}});
    // The second file names only minTileTypes, so the limit of 2 and the seed 9 must come from the
    // first.
    EXPECT_EQ(set.ChapterFor(7).profile.maxTileTypes, 2);
    EXPECT_EQ(set.ChapterFor(7).profile.minTileTypes, 1);
    EXPECT_EQ(set.ChapterFor(7).seed, 9u);
    // Both stages lie in one chapter with one seed, so the stage number itself must enter into the
    // result.
    EXPECT_NE(set.StageSeed(6), set.StageSeed(7));
}

TEST(LevelGeneratorTest, StageRanges) {
    // A single number stands for a range of one stage. Refused are 0 and 1001, which lie just
    // outside 1 to 1000, a reversed range, text without digits and a missing end.
    const std::vector<std::tuple<std::string, bool, int, int>> cases = {
        {"1-1000", true, 1, 1000}, {"7", true, 7, 7},    {"0-5", false, 0, 0}, {"5-3", false, 0, 0},
        {"1-1001", false, 0, 0},   {"a-b", false, 0, 0}, {"3-", false, 0, 0},
    };
    for (const auto& [text, ok, first, last] : cases) {
        int a = 0;
        int b = 0;
        std::string error;
        EXPECT_EQ(ParseStageRange(text, a, b, error), ok) << text;
        if (ok) {
            EXPECT_EQ(a, first);
            EXPECT_EQ(b, last);
        } else {
            // The message must quote the refused text. The two numbers are not checked in this
            // case, so nothing is promised about them after a failure.
            EXPECT_NE(error.find(text), std::string::npos) << error;
        }
    }
}

} // namespace
} // namespace km
