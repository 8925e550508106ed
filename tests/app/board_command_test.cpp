// keymaze board and autoplay as a designer uses them: the printed board is the one the player
// meets (in the window too, for the same seed), a won room is a success, and a room that can
// never be played is reported at once, by board and in autoplay's summary.
#include "app/command_line.h"
#include "board/back_tile.h"
#include "board/game_layer.h"
#include "board/game_scene.h"
#include "engine/core/application.h"
#include "engine/core/paths.h"
#include "engine/core/random.h"
#include "engine/core/resources.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/headless/headless_platform.h"
#include "engine/render/particle_system.h"
#include "levels/level_json_manager.h"
#include "tiles/tile.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace km {
namespace {

struct Ran {
    int code = 0;
    std::string out;
    std::string err;
};

Ran RunTool(const std::vector<std::string>& args) {
    Ran ran;
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    ran.code = RunCommandLine(args);
    ran.out = ::testing::internal::GetCapturedStdout();
    ran.err = ::testing::internal::GetCapturedStderr();
    return ran;
}

// x, y, kind, colour, back tile level of every board cell.
using Cells = std::vector<std::tuple<int, int, int, int, int>>;

Cells CellsOf(const nlohmann::json& doc) {
    Cells cells;
    for (const auto& c : doc["cells"]) {
        cells.emplace_back(c["x"], c["y"], c["type"], c["subType"], c["backTileLevel"]);
    }
    return cells;
}

Cells CellsOf(const GameLayer& layer) {
    Cells cells;
    for (int y = 0; y < GameConstants::kMaxRows; ++y) {
        for (int x = 0; x < GameConstants::kMaxCols; ++x) {
            if (!layer.CheckLayoutHasSth(x, y)) {
                continue;
            }
            const Tile* t = layer.gameWorld->TileAt(x, y);
            const BackTile* back =
                layer.gameWorld->GetBackTile(x, y, static_cast<int>(WORLD_OBJECT::BACKTILE));
            cells.emplace_back(x, y, t ? static_cast<int>(t->baseType) : 0, t ? t->baseSubType : 0,
                               back ? back->level() : 0);
        }
    }
    return cells;
}

nlohmann::json BoardJson(int room, int seed, const std::vector<std::string>& more = {}) {
    std::vector<std::string> args = {
        "board", "--stage", "1", "--room", std::to_string(room), "--seed", std::to_string(seed), "--json"};
    args.insert(args.end(), more.begin(), more.end());
    const Ran ran = RunTool(args);
    EXPECT_EQ(ran.code, 0) << ran.err;
    return nlohmann::json::parse(ran.out);
}

// A scene played headless as the window plays it, until its room first waits for a swap
// (`still`: and has looked at its board).
Cells SceneBoard(const std::string& scene, int room, int seed, bool still) {
    Application::ResetForTests();
    Random::InitState(static_cast<std::uint64_t>(seed));
    ParticleSystem::ResetSeeds();
    GameScene::SetRoom(1, room - 1);
    HeadlessPlatform platform;
    Application::SetPlatform(&platform);
    SceneManager::LoadScene(scene);
    Cells cells;
    for (int i = 0; i < 2000 && cells.empty(); ++i) {
        platform.RunFrames(1);
        const GameLayer* layer = GameLayer::Instance();
        if (layer && layer->fsm.GetCurrentStateName() == GameLayer::fsmWaitForTouch &&
            (!still || (layer->swapInput.checkedNoMove && layer->IsBoardStable()))) {
            cells = CellsOf(*layer);
        }
    }
    Application::SetPlatform(nullptr);
    Time::SetTimeScale(1.0f);
    Application::ResetForTests();
    return cells;
}

TEST(BoardCommand, TheSameSeedGivesTheSameBoardInTheWindowAndInTheTools) {
    for (const int room : {1, 2}) {
        const Cells printed = CellsOf(BoardJson(room, 5));
        ASSERT_FALSE(printed.empty());
        // The window's board draws its pictures (back tile and floor variants) without
        // touching the room's own random numbers.
        EXPECT_EQ(SceneBoard(GameScene::kSceneName, room, 5, true), printed) << "room " << room;
        EXPECT_EQ(SceneBoard("GameAutoPlay", room, 5, false), printed) << "room " << room;
    }
}

TEST(BoardCommand, PrintsTheBoardThePlayerMeetsAtTheFirstSwap) {
    // Stage 1 room 9 lays coins on the lowest cell of two columns: they leave before the player
    // can swap, and the refill takes their place.
    const nlohmann::json doc = BoardJson(9, 5);
    EXPECT_EQ(doc["state"], GameLayer::fsmWaitForTouch);
    std::map<int, nlohmann::json> lowest;
    for (const auto& c : doc["cells"]) {
        const int x = c["x"];
        if (!lowest.count(x) || c["y"] < lowest[x]["y"]) {
            lowest[x] = c;
        }
    }
    ASSERT_EQ(lowest.size(), 7u);
    for (const auto& [x, c] : lowest) {
        EXPECT_NE(c["type"], static_cast<int>(TILE_TYPE::COIN)) << "column " << x;
        EXPECT_NE(c["type"], 0) << "column " << x << " refilled";
    }
    EXPECT_EQ(doc["moves"], 0);
}

TEST(BoardCommand, AWonRoomIsASuccess) {
    // A saved board without back tiles and with the key on the bottom row: the room is won
    // without a swap.
    std::string saved = BoardJson(2, 4)["saved"];
    std::vector<std::string> records;
    for (std::size_t at = 0; at < saved.size();) {
        const std::size_t end = saved.find('~', at);
        records.push_back(saved.substr(at, end - at));
        at = end + 1;
    }
    ASSERT_EQ(records.size(), 216u);
    records[0] = "25,-1,0,0,0,0,0,0,0,";
    std::string won;
    for (std::size_t i = 0; i < records.size(); ++i) {
        won += (i >= 108 ? "" : records[i]) + "~";
    }
    const Ran ran =
        RunTool({"board", "--stage", "1", "--room", "2", "--seed", "4", "--json", "--saved", won});
    EXPECT_EQ(ran.code, 0) << ran.err;
    EXPECT_EQ(nlohmann::json::parse(ran.out)["state"], GameLayer::fsmGameWin);
}

// Stage 1's level file with room 1 made of isolated cells and room 2 with three layout coins
// in a line, as a damaged file could hold them; room 3 is left as shipped.
class DamagedLevelFile : public ::testing::Test {
protected:
    void SetUp() override {
        shipped = Paths::ContentRoots();
        const auto file = Resources::Find(LevelJSONManager::LevelResourceName(1));
        ASSERT_TRUE(file.has_value());
        nlohmann::json level = nlohmann::json::parse(std::ifstream(*file));
        for (auto& layer : level["layers"]) {
            const std::string name = layer["name"];
            std::vector<int> data(117, 0);
            if (name == "Level 1 Layer 1") {
                for (int i = 9; i < 117; ++i) {
                    data[static_cast<std::size_t>(i)] = (i / 9 + i % 9) % 2 == 0 ? 13 : 0;
                }
            } else if (name == "Level 2 Layer 1") {
                for (int i = 9; i < 117; ++i) {
                    data[static_cast<std::size_t>(i)] = 11;
                }
            } else if (name == "Level 2 Layer 2") {
                data[112] = data[113] = data[114] = 27; // three coins on the bottom row
            } else if (name.rfind("Level 1 ", 0) != 0 && name.rfind("Level 2 ", 0) != 0) {
                continue;
            }
            layer["data"] = data;
        }
        root = std::filesystem::temp_directory_path() / ("km_damaged_" + std::to_string(::getpid()));
        std::filesystem::create_directories(root / "Levels");
        std::ofstream(root / "Levels" / "Level1.json") << level.dump();
        std::vector<std::filesystem::path> roots = {root};
        roots.insert(roots.end(), shipped.begin(), shipped.end());
        Paths::SetContentRoots(roots);
        LevelJSONManager::Instance().Clear();
    }
    void TearDown() override {
        LevelJSONManager::Instance().Clear();
        Paths::SetContentRoots(shipped);
        std::filesystem::remove_all(root);
    }
    std::filesystem::path root;
    std::vector<std::filesystem::path> shipped;
};

TEST_F(DamagedLevelFile, ARoomThatCanNeverBePlayedIsReportedAtOnce) {
    const struct {
        const char* room;
        const char* why;
    } cases[] = {{"1", "no swap of two tiles can ever make a match"},
                 {"2", "fixed tiles form a match that no new colours can break"}};
    for (const auto& c : cases) {
        const Ran ran = RunTool({"board", "--stage", "1", "--room", c.room, "--seed", "3"});
        EXPECT_EQ(ran.code, 1) << c.room;
        EXPECT_NE(ran.err.find("room " + std::string(c.room) + " seed 3: the room cannot be played"),
                  std::string::npos)
            << ran.err;
        EXPECT_NE(ran.err.find(c.why), std::string::npos) << ran.err;
    }
    // Room 3 is played and given up at the move limit; room 1 ends at once.
    const Ran ran = RunTool({"autoplay", "--stage", "1", "--rooms", "1", "--max-moves", "2"});
    EXPECT_EQ(ran.code, 1);
    EXPECT_NE(ran.out.find("autoplay: rooms=1 finished=0 moves=0 game_s=0."), std::string::npos) << ran.out;
    EXPECT_NE(ran.out.find(" abandoned=0 unplayable=1 frames="), std::string::npos) << ran.out;
    EXPECT_NE(ran.err.find("stage 1 room 1: the room cannot be played"), std::string::npos) << ran.err;
    const Ran both =
        RunTool({"autoplay", "--stage", "1", "--rooms", "1-3", "--max-moves", "2", "--jobs", "3"});
    EXPECT_EQ(both.code, 1);
    EXPECT_NE(both.out.find("autoplay: rooms=3 finished=0 "), std::string::npos) << both.out;
    EXPECT_NE(both.out.find(" abandoned=1 unplayable=2 frames="), std::string::npos) << both.out;
    // The frames of every room come back from the workers with their CPU cost.
    long frames = 0;
    double mean = 0.0, busiest = 0.0;
    const std::size_t at = both.out.find(" frames=");
    ASSERT_NE(at, std::string::npos) << both.out;
    ASSERT_EQ(std::sscanf(both.out.c_str() + at, " frames=%ld frame_us=%lf busiest_us=%lf", &frames, &mean,
                          &busiest),
              3)
        << both.out;
    // At least one frame per room, and room 3 played two moves.
    EXPECT_GE(frames, 3);
    EXPECT_GT(mean, 0.0);
    EXPECT_GT(busiest, 0.0);
}

} // namespace
} // namespace km
