// The whole game against the real local stack (table and object emulators under Node, and
// keymaze-backend), started by each test on free ports in a folder of its own and stopped at
// the end: the programs run as a player and a developer would run them.
#include "cloud/utc_clock.h"
#include "engine/storage/data_folder_lock.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace km {
namespace {

namespace fs = std::filesystem;

const std::string kBuild = KEYMAZE_BUILD_DIR;
const std::string kSource = KEYMAZE_SOURCE_DIR;

struct Result {
    int code = -1;
    std::string out;
    std::string err;
};

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Quote(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

class LocalStackTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("keymaze-stack-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        clock = dir / "clock.txt";
    }
    void TearDown() override {
        if (started) {
            Stack("stop");
        }
        fs::remove_all(dir);
    }

    // Runs a shell command with the test's environment (the cloud on, the fake clock when set).
    Result Shell(const std::string& command, const std::string& env = "") {
        static int n = 0;
        const fs::path out = dir / ("out" + std::to_string(++n));
        const fs::path err = dir / ("err" + std::to_string(n));
        std::string prefix = "env -u KEYMAZE_CLOUD_ENABLED KEYMAZE_BUILD=" + Quote(kBuild) + " ";
        if (fs::exists(clock)) {
            prefix += "KEYMAZE_CLOCK_FILE=" + Quote(clock.string()) + " ";
        }
        const std::string line = prefix + env + " timeout 120 " + command + " >" + Quote(out.string()) +
                                 " 2>" + Quote(err.string()) + " </dev/null";
        const int status = std::system(line.c_str());
        Result r;
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = ReadAll(out);
        r.err = ReadAll(err);
        return r;
    }
    Result Stack(const std::string& action) {
        return Shell("bash " + Quote(kSource + "/scripts/local-stack") + " " + action + " --data-dir " +
                     Quote(dir.string()));
    }
    void Start() {
        ASSERT_TRUE(fs::exists(kBuild + "/local-stack/node_modules/dynalite/cli.js") &&
                    fs::exists(kBuild + "/local-stack/node_modules/s3rver/bin/s3rver.js"))
            << "the local stack's npm packages are not installed in " << kBuild
            << "/local-stack: run scripts/install-deps " << kBuild;
        const Result r = Stack("start");
        started = true;
        ASSERT_EQ(r.code, 0) << r.out << r.err;
        config = (dir / "local-stack.json").string();
    }
    Result Keymaze(const std::string& folder, const std::string& args, const std::string& env = "") {
        return Shell(Quote(kBuild + "/keymaze") + " --data-dir " + Quote((dir / folder).string()) +
                         " --config " + Quote(config) + " " + args,
                     env);
    }
    Result BuildBoards() {
        return Shell(Quote(kBuild + "/keymaze-backend") + " --config " + Quote(config) + " build-boards");
    }
    nlohmann::json Json(const Result& r) {
        EXPECT_EQ(r.code, 0) << r.out << r.err;
        auto json = nlohmann::json::parse(r.out, nullptr, false);
        EXPECT_TRUE(json.is_object()) << r.out;
        return json;
    }
    nlohmann::json Profile(const std::string& folder) { return Json(Keymaze(folder, "profile show --json")); }
    nlohmann::json Board(const std::string& folder, const std::string& span) {
        return Json(Keymaze(folder, "leaderboard --span " + span + " --json"));
    }
    static bool Lists(const nlohmann::json& board, const std::string& id) {
        for (const auto& e : board["entries"]) {
            if (e["ID"] == id) {
                return true;
            }
        }
        return false;
    }
    void SetClock(const std::string& iso) { std::ofstream(clock) << iso << "\n"; }
    Result Autoplay(const std::string& folder, const std::string& rooms, const std::string& env = "") {
        return Keymaze(folder, "autoplay --stage 1 --rooms " + rooms + " --max-moves 0", env);
    }

    fs::path dir;
    fs::path clock;
    std::string config;
    bool started = false;
};

TEST_F(LocalStackTest, AFreshPlayerWinsRoomsAndAppearsOnTheBuiltBoards) {
    Start();
    const Result played = Autoplay("p1", "1-2");
    ASSERT_EQ(played.code, 0) << played.err;
    const nlohmann::json status = Json(Keymaze("p1", "online status --json"));
    for (const char* key : {"identity", "functions", "objects", "table", "identityId", "lastUpload"}) {
        EXPECT_FALSE(status[key].get<std::string>().empty()) << key;
    }
    EXPECT_EQ(status["lastError"], "");
    const std::string id = Profile("p1")["player"]["id"];
    const long long total = Profile("p1")["totalScore"];
    ASSERT_GT(total, 0);

    ASSERT_EQ(BuildBoards().code, 0);
    const nlohmann::json week = Board("p1", "thisweek");
    EXPECT_TRUE(Lists(week, id)) << week.dump();
    EXPECT_EQ(week["position"], 1);
    EXPECT_EQ(week["player"]["id"], id);
    const nlohmann::json all = Board("p1", "alltime");
    ASSERT_TRUE(Lists(all, id)) << all.dump();
    EXPECT_EQ(all["entries"][0]["V"], total);
    // The cached copy is what a second look shows, without the network.
    EXPECT_TRUE(fs::exists(dir / "p1" / "qm7leaderboard_alltime_v3.txt"));

    // While the game has the folder, the board is still shown (and nothing is written there).
    ASSERT_EQ(Autoplay("p1", "3").code, 0);
    ASSERT_EQ(BuildBoards().code, 0);
    const long long newTotal = Profile("p1")["totalScore"];
    DataFolderLock::HoldForRun(dir / "p1");
    const auto cachedBefore = ReadAll(dir / "p1" / "qm7leaderboard_alltime_v3.txt");
    const nlohmann::json looked = Board("p1", "alltime");
    DataFolderLock::ReleaseAllForTests();
    ASSERT_FALSE(looked["entries"].empty()) << looked.dump();
    EXPECT_EQ(looked["entries"][0]["V"], newTotal);
    EXPECT_EQ(ReadAll(dir / "p1" / "qm7leaderboard_alltime_v3.txt"), cachedBefore);
}

TEST_F(LocalStackTest, ASecondDataFolderRestoresThePlayerAfterSignIn) {
    Start();
    ASSERT_EQ(Autoplay("phone", "1-3").code, 0);
    const nlohmann::json phone = Profile("phone");
    const Result linked = Keymaze("phone", "online signin --provider google --id g-1234");
    ASSERT_EQ(linked.code, 0) << linked.err;

    const Result restored = Keymaze("laptop", "online signin --provider google --id g-1234");
    ASSERT_EQ(restored.code, 0) << restored.err;
    const nlohmann::json laptop = Profile("laptop");
    EXPECT_EQ(laptop["player"]["id"], phone["player"]["id"]);
    EXPECT_EQ(laptop["totalScore"], phone["totalScore"]);
    EXPECT_EQ(laptop["totalStar"], phone["totalStar"]);
}

TEST_F(LocalStackTest, TheWeeklyBoardsRollOverOnMondayOnBothSides) {
    SetClock("2026-01-04T23:50:00Z"); // a Sunday
    Start();
    ASSERT_EQ(Autoplay("p1", "1").code, 0);
    const std::string id = Profile("p1")["player"]["id"];
    const long long weekScore = Profile("p1")["thisWeekScore"];
    ASSERT_GT(weekScore, 0);
    ASSERT_EQ(BuildBoards().code, 0);
    EXPECT_TRUE(Lists(Board("p1", "thisweek"), id));

    SetClock("2026-01-05T00:20:00Z"); // Monday, past the client's 00:10
    ASSERT_EQ(BuildBoards().code, 0);
    const nlohmann::json week = Board("p1", "thisweek");
    EXPECT_FALSE(Lists(week, id)) << week.dump();
    EXPECT_EQ(week["position"], 0);
    EXPECT_EQ(Profile("p1")["thisWeekScore"], 0);
    const nlohmann::json last = Board("p1", "lastweek");
    EXPECT_TRUE(Lists(last, id)) << last.dump();
    EXPECT_EQ(Profile("p1")["lastWeekScore"], weekScore);

    ASSERT_EQ(Autoplay("p1", "2").code, 0);
    const long long mondayScore = Profile("p1")["thisWeekScore"];
    EXPECT_GT(mondayScore, 0);
    EXPECT_EQ(mondayScore, Profile("p1")["totalScore"].get<long long>() - weekScore);
}

TEST_F(LocalStackTest, ADeletedPlayerLeavesTheBoards) {
    Start();
    ASSERT_EQ(Autoplay("p1", "1").code, 0);
    const std::string id = Profile("p1")["player"]["id"];
    const Result deleted = Keymaze("p1", "online delete");
    ASSERT_EQ(deleted.code, 0) << deleted.err;
    ASSERT_EQ(BuildBoards().code, 0);
    const nlohmann::json all = Board("p1", "alltime");
    EXPECT_FALSE(Lists(all, id)) << all.dump();
    EXPECT_EQ(all["total"], 0);
}

TEST_F(LocalStackTest, WithTheBackendStoppedTheGamePlaysOnAndLosesNothing) {
    Start();
    ASSERT_EQ(Stack("stop").code, 0);
    const Result offline = Autoplay("p1", "1-2");
    ASSERT_EQ(offline.code, 0) << offline.err;
    const auto said = offline.err.find("playing on offline");
    EXPECT_NE(said, std::string::npos) << offline.err;
    EXPECT_EQ(offline.err.find("playing on offline", said + 1), std::string::npos) << offline.err;
    const nlohmann::json profile = Profile("p1");
    EXPECT_EQ(profile["gamePlayed"], 2);
    EXPECT_FALSE(Json(Keymaze("p1", "online status --json"))["lastError"].get<std::string>().empty());

    // Back online, the next upload carries everything booked meanwhile.
    ASSERT_EQ(Stack("start").code, 0);
    ASSERT_EQ(Autoplay("p1", "3").code, 0);
    ASSERT_EQ(BuildBoards().code, 0);
    const nlohmann::json all = Board("p1", "alltime");
    ASSERT_FALSE(all["entries"].empty()) << all.dump();
    EXPECT_EQ(all["entries"][0]["V"], Profile("p1")["totalScore"]);
}

// A backend that answers garbage, or too late: the game books its rooms and keeps its caches.
TEST_F(LocalStackTest, ABackendAnsweringGarbageOrTooLateChangesNothing) {
    for (const bool slow : {false, true}) {
        httplib::Server server;
        auto answer = [slow](const httplib::Request&, httplib::Response& res) {
            if (slow) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            }
            res.set_content(slow ? R"({"IdentityId":"x"})" : "<<garbage>>", "application/json");
        };
        server.Post(".*", answer);
        server.Get(".*", answer);
        const int port = server.bind_to_any_port("127.0.0.1");
        std::thread thread([&] { server.listen_after_bind(); });
        const std::string url = "http://127.0.0.1:" + std::to_string(port);
        config = (dir / "broken.json").string();
        std::ofstream(config) << nlohmann::json{{"cloudEnabled", true},
                                                {"cloudIdentityEndpoint", url},
                                                {"cloudFunctionsEndpoint", url},
                                                {"cloudObjectsEndpoint", url},
                                                {"cloudTableEndpoint", url},
                                                {"cloudTimeoutSeconds", 0.5}}
                                     .dump();
        const std::string folder = slow ? "slow" : "garbage";
        const std::string cached = R"({"TopPlayer":1,"TopScoreList":[{"N":"kept","V":5,"ID":"k"}]})";
        fs::create_directories(dir / folder);
        std::ofstream(dir / folder / "qm7leaderboard_alltime_v3.txt") << cached;

        const auto before = std::chrono::steady_clock::now();
        const Result played = Autoplay(folder, "1-2");
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
        EXPECT_EQ(played.code, 0) << played.err;
        EXPECT_LT(seconds, 20.0);
        EXPECT_EQ(Profile(folder)["gamePlayed"], 2) << folder;
        const nlohmann::json board = Board(folder, "alltime");
        ASSERT_EQ(board["entries"].size(), 1u) << board.dump();
        EXPECT_EQ(board["entries"][0]["N"], "kept");
        EXPECT_EQ(ReadAll(dir / folder / "qm7leaderboard_alltime_v3.txt"), cached);
        EXPECT_FALSE(Json(Keymaze(folder, "online status --json"))["lastError"].get<std::string>().empty());
        server.stop();
        thread.join();
    }
}

} // namespace
} // namespace km
