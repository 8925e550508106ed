/*
 * Checks that rooms written as map editor JSON read back unchanged, that damaged text yields a
 * problem naming the exact place, and that the level cache serves rooms by index. Rooms start in
 * LayoutBuilder, become text in LevelFile::Write and return through LevelFile::Read or, from a
 * file in a temporary content root, through LevelJSONManager. The manager and the content roots
 * are shared by the process, so the manager's fixture resets both before and after each test.
 */
#include "levels/level_file.h"
#include "levels/level_json_manager.h"

#include "engine/core/paths.h"
#include "levels/layout_builder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

namespace km {
namespace {

// Wraps a list of numbers as one layer object, so that a case can join several into a file by
// hand.
std::string Layer(const std::string& data) {
    return R"({"data": [)" + data + R"(], "properties": {"GameMode": "PUZZLE"}})";
}

// The digit of cell n lies at offset 3 * n, because every number after the first adds three
// characters. The fault cases use this to damage one chosen cell.
std::string Zeros(int count) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        out += i ? ", 0" : "0";
    }
    return out;
}

TEST(LevelFileTest, WrittenFilesReadBackRoomByRoom) {
    test::LayoutBuilder a;
    a.Fill(0, 0, 0, 8, 11, TILED_LAYOUT::BACKTILE2).Header(0, 0, 1);
    test::LayoutBuilder b;
    b.Set(1, 3, 3, TILED_LAYOUT::COIN);
    const std::string text = LevelFile::Write({a.Strings(), b.Strings()});

    const LevelFileContent content = LevelFile::Read(text, "Level7.json");
    EXPECT_TRUE(content.Ok()) << (content.problems.empty() ? "" : content.problems.front());
    // Two rooms of five layers each.
    EXPECT_EQ(content.layerCount, 10);
    ASSERT_EQ(content.levelEntries.size(), 2u);
    EXPECT_EQ(content.levelEntries[0].levelStrArray, a.Strings());
    EXPECT_EQ(content.levelEntries[1].levelStrArray, b.Strings());

    // The members the map editor expects.
    const nlohmann::json doc = nlohmann::json::parse(text);
    EXPECT_EQ(doc["height"], 13);
    EXPECT_EQ(doc["width"], 9);
    // Layer 6 counts from 0 and is the second layer of the second room (5 + 1). The names count
    // from 1.
    EXPECT_EQ(doc["layers"][6]["name"], "Level 2 Layer 2");
    EXPECT_EQ(doc["layers"][6]["properties"]["ReqMove"], "100");
    EXPECT_EQ(doc["layers"][6]["type"], "tilelayer");
    EXPECT_EQ(doc["tilesets"][0]["name"], "LayoutSmithy");
    EXPECT_EQ(doc["orientation"], "orthogonal");
    // Parsing hides the spacing, so the layout of the lines is checked on the text itself.
    EXPECT_NE(text.find("\n \"layers\": [\n        {\n         \"data\": [1, 0,"), std::string::npos);

    EXPECT_TRUE(LevelFile::Read(LevelFile::Write({}), "empty.json").Ok());
}

TEST(LevelFileTest, FaultsNameTheFileLayerAndCell) {
    // A layer holds 13 rows of 9 numbers, which makes 117.
    const std::string good = Layer(Zeros(117));
    std::string badCode = Zeros(117);
    badCode.replace(badCode.size() - 1, 1, "71"); // last cell: column 8, row 0
    std::string badText = Zeros(117);
    badText.replace(9 * 3, 1, "\"x\""); // header done; first board cell is index 9 -> after 9 ", 0"
    // The first 9 numbers are the header and board rows follow from the top down. Cell 9 is
    // therefore column 0, row 11, and cell 116 is column 8, row 0.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"not json {", "F.json: not JSON"},
        {R"({"layer": []})", "F.json: no \"layers\" array"},
        {R"({"layers": [)" + good + "," + Layer(Zeros(116)) + "]}",
         "F.json: layer 1 (room 1, layer 1): \"data\" holds 116 numbers, not 117"},
        {R"({"layers": [)" + Layer(badCode) + "]}", "F.json: layer 0 (room 1, layer 0), cell 116 (column 8, "
                                                    "row 0): code 71 is outside the code table 0..70"},
        {R"({"layers": [)" + good + "," + good + "," + Layer(badText) + "]}",
         "F.json: layer 2 (room 1, layer 2), cell 9 (column 0, row 11): \"x\" is not a whole number"},
        {R"({"layers": [)" + good + R"(, {"name": "x"}]})",
         "F.json: layer 1 (room 1, layer 1): has no \"data\" array"},
        {R"({"layers": [)" + good + "]}", "F.json: layer 0 ends room 1 with only 1 of its 5 layers"},
    };
    for (const auto& [text, message] : cases) {
        const LevelFileContent content = LevelFile::Read(text, "F.json");
        ASSERT_FALSE(content.problems.empty()) << message;
        // Only the beginning is compared, so the message may go on with further detail. It must
        // also be the first problem listed.
        EXPECT_EQ(content.problems.front().substr(0, message.size()), message);
    }
}

class LevelJSONManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = std::filesystem::temp_directory_path() / ("km_levels_" + std::to_string(::getpid()));
        std::filesystem::create_directories(root / "Levels");
        // The temporary directory is the only root, so a level that a test did not write cannot be
        // found in the shipped content.
        Paths::SetContentRoots({root});
        // The manager outlives each test, and rooms cached under the same name would be served in
        // place of the new file.
        LevelJSONManager::Instance().Clear();
    }
    void TearDown() override {
        LevelJSONManager::Instance().Clear();
        Paths::SetContentRoots({});
        std::filesystem::remove_all(root);
    }
    // The stream closes at the end of the statement, so a following Load sees the complete text.
    void WriteLevel(const std::string& name, const std::string& text) {
        std::ofstream(root / "Levels" / (name + ".json")) << text;
    }
    std::filesystem::path root;
};

TEST_F(LevelJSONManagerTest, CachesOneFileAndRefusesRoomsPastItsEnd) {
    test::LayoutBuilder room;
    room.Fill(0, 0, 0, 5, 5, TILED_LAYOUT::NORMAL);
    WriteLevel("Level3", LevelFile::Write({room.Strings(), room.Strings()}));
    LevelJSONManager& manager = LevelJSONManager::Instance();
    ASSERT_TRUE(manager.Load(LevelJSONManager::LevelResourceName(3)));
    // This count is in layers, while RoomCount is in rooms: 2 rooms of 5 layers.
    EXPECT_EQ(manager.levelEntryCount, 10);
    EXPECT_EQ(manager.RoomCount(), 2);

    // A second load of the same name keeps the cached rooms.
    WriteLevel("Level3", LevelFile::Write({room.Strings()}));
    // The file on disk now holds one room, so a count of 2 can only come from the cache.
    ASSERT_TRUE(manager.Load("Levels/Level3"));
    EXPECT_EQ(manager.RoomCount(), 2);

    // With two rooms the valid indexes are 0 and 1. Values on either side give an empty result.
    EXPECT_FALSE(manager.GetLevelStr(-1).has_value());
    EXPECT_FALSE(manager.GetLevelStr(2).has_value());
    ASSERT_TRUE(manager.GetLevelStr(1).has_value());
    EXPECT_EQ(*manager.GetLevelStr(1), room.Strings());

    // A failed load also drops the rooms cached before, so that rooms of level 3 cannot be taken
    // for level 4.
    EXPECT_FALSE(manager.Load("Levels/Level4"));
    EXPECT_EQ(manager.RoomCount(), 0);
    WriteLevel("Level5", "{ not json");
    EXPECT_FALSE(manager.Load("Levels/Level5"));
    EXPECT_FALSE(manager.GetLevelStr(0).has_value());
}

} // namespace
} // namespace km
