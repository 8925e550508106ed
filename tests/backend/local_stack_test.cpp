// The whole game against the real local stack (table and object emulators under Node, and
// keymaze-backend), started by each test on free ports in a folder of its own and stopped at
// the end: the programs run as a player and a developer would run them.
#include "cloud/service_clients.h"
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

// Both paths are compiled in through macros, so the tests can be run from any working directory.
// The programs and the npm packages are looked up under kBuild; kSource serves to find the
// local-stack script.
const std::string kBuild = KEYMAZE_BUILD_DIR;
const std::string kSource = KEYMAZE_SOURCE_DIR;

// What one shell command left behind. The code stays -1 unless the command line ended with a
// normal exit, so it cannot be mistaken for a real exit status, which is 0 to 255.
struct Result {
    int code = -1;
    std::string out;
    std::string err;
};

// A file that cannot be opened gives an empty string, the same as an empty file, so a test that
// cares about the difference checks fs::exists as well.
std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Makes one shell word of any text. Nothing is special to the shell inside single quotes except
// the quote itself, so each one closes the string, adds an escaped quote and opens it again: it's
// becomes 'it'\''s'.
std::string Quote(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

class LocalStackTest : public ::testing::Test {
protected:
    // The process id and the test name together keep tests that run side by side out of each
    // other's folders. Removing the folder first clears what an earlier process with the same id
    // may have left. Only the path of the clock file is set here; the file appears with the first
    // SetClock.
    void SetUp() override {
        dir = fs::temp_directory_path() / ("keymaze-stack-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        clock = dir / "clock.txt";
    }
    void TearDown() override {
        // The stack keeps its data under dir, so it has to be stopped before the folder is
        // removed. A test that never called Start skips the script altogether.
        if (started) {
            Stack("stop");
        }
        fs::remove_all(dir);
    }

    // Runs a shell command with the test's environment (the cloud on, the fake clock when set).
    Result Shell(const std::string& command, const std::string& env = "", const std::string& input = "") {
        // The counter runs on through the whole process, so each command gets its own three files,
        // and the output of earlier commands stays in dir until the test ends.
        static int n = 0;
        const fs::path out = dir / ("out" + std::to_string(++n));
        const fs::path err = dir / ("err" + std::to_string(n));
        const fs::path in = dir / ("in" + std::to_string(n));
        std::ofstream(in) << input;
        // A KEYMAZE_CLOUD_ENABLED inherited from the developer's shell is dropped, so it cannot
        // change the outcome. The caller's env comes later on the same line, as further NAME=VALUE
        // words, and can therefore still set it.
        std::string prefix = "env -u KEYMAZE_CLOUD_ENABLED KEYMAZE_BUILD=" + Quote(kBuild) + " ";
        // A process gets this variable only when it is launched, and the stack is launched through
        // here too. A test that wants the stack on the fake clock must therefore call SetClock
        // before Start; later calls rewrite the same file, whose path is already known.
        if (fs::exists(clock)) {
            prefix += "KEYMAZE_CLOCK_FILE=" + Quote(clock.string()) + " ";
        }
        // Both env and command go in unquoted, so callers quote their own arguments. A command
        // still running after 120 seconds is ended by timeout, which then exits with 124, so a
        // hang shows up as a wrong code instead of blocking the test run.
        const std::string line = prefix + env + " timeout 120 " + command + " >" + Quote(out.string()) +
                                 " 2>" + Quote(err.string()) + " <" + Quote(in.string());
        const int status = std::system(line.c_str());
        Result r;
        // std::system returns a wait status, not the exit code, so the code has to be unpacked
        // before the tests can compare it with 0 or 1.
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = ReadAll(out);
        r.err = ReadAll(err);
        // The input may hold a password. Left in dir, it would be found by the account test's grep
        // for that password, while the captured out and err files stay there and are searched.
        fs::remove(in);
        return r;
    }
    // The data folder is the same for every action, so a start after a stop finds the data of the
    // earlier run.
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
        // Set before the exit code is checked, so that TearDown also stops a stack that came up
        // only in part.
        started = true;
        ASSERT_EQ(r.code, 0) << r.out << r.err;
        // Keymaze and BuildBoards pass this path on, so one of them can run only after Start, or
        // after a test has filled in config itself.
        config = (dir / "local-stack.json").string();
    }
    // Each folder under dir plays the part of one device: the same name again is the same player's
    // data, a new name is a fresh install. The args are split by the shell, so a value with
    // special characters needs its own quotes; input arrives on standard input, which is how the
    // passwords are given.
    Result Keymaze(const std::string& folder, const std::string& args, const std::string& env = "",
                   const std::string& input = "") {
        return Shell(Quote(kBuild + "/keymaze") + " --data-dir " + Quote((dir / folder).string()) +
                         " --config " + Quote(config) + " " + args,
                     env, input);
    }
    Result BuildBoards() {
        return Shell(Quote(kBuild + "/keymaze-backend") + " --config " + Quote(config) + " build-boards");
    }
    // Parsing without exceptions turns bad output into a discarded value, which fails the
    // is_object check with the output printed. The checks are EXPECT because ASSERT returns
    // without a value and does not compile in a function that returns one.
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
    // Looks a player up by id, since names can change. The board must have an "entries" array and
    // each entry an "ID": reading through a const json does not create missing keys.
    static bool Lists(const nlohmann::json& board, const std::string& id) {
        for (const auto& e : board["entries"]) {
            if (e["ID"] == id) {
                return true;
            }
        }
        return false;
    }
    // The temporary stream replaces the old content and is closed at the end of the statement, so
    // the next command reads the complete new time.
    void SetClock(const std::string& iso) { std::ofstream(clock) << iso << "\n"; }
    Result Autoplay(const std::string& folder, const std::string& rooms, const std::string& env = "") {
        return Keymaze(folder, "autoplay --stage 1 --rooms " + rooms + " --max-moves 0", env);
    }

    fs::path dir;
    fs::path clock;
    std::string config;
    bool started = false;
};

// Follows a score all the way: the play uploads it, build-boards turns the uploads into boards,
// and the game reads them back. The stack belongs to this test alone, so the only player must come
// first.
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
    // With a total of zero, the later comparison with the board's value would say little.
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
    // The lock is held by the test process, so the game started by Board is a second process that
    // finds the folder in use. The new total is read before this, while the folder is still free.
    DataFolderLock::HoldForRun(dir / "p1");
    const auto cachedBefore = ReadAll(dir / "p1" / "qm7leaderboard_alltime_v3.txt");
    const nlohmann::json looked = Board("p1", "alltime");
    // Released before the next ASSERT, which returns from the test when it fails and would
    // otherwise leave the folder held.
    DataFolderLock::ReleaseAllForTests();
    ASSERT_FALSE(looked["entries"].empty()) << looked.dump();
    // The cached file dates from before the latest build, so the new total has to come from the
    // network, and the unchanged file below shows that the answer was not stored.
    EXPECT_EQ(looked["entries"][0]["V"], newTotal);
    EXPECT_EQ(ReadAll(dir / "p1" / "qm7leaderboard_alltime_v3.txt"), cachedBefore);
}

// A caller that is not the game (a modified client): its own identity, any payload.
class RawCaller {
public:
    // Goes through the same two steps as any client: get an identity id, then exchange it for the
    // credentials that go with each Call. Failures are EXPECT because ASSERT cannot be used in a
    // constructor.
    explicit RawCaller(const std::string& configFile) {
        const auto c = nlohmann::json::parse(ReadAll(configFile));
        endpoints.identity = c["cloudIdentityEndpoint"];
        endpoints.functions = c["cloudFunctionsEndpoint"];
        const auto id = IdentityClient::GetId(endpoints, "us-east-1:keymaze-local-pool");
        EXPECT_TRUE(id.ok) << id.error;
        const auto creds = IdentityClient::GetCredentialsForIdentity(endpoints, id.value);
        EXPECT_TRUE(creds.ok) << creds.error;
        credentials = creds.value;
    }
    // The answer is returned whether or not the call succeeded; on a refusal the payload holds the
    // backend's reason, which the test reads.
    CloudResult<InvokeAnswer> Call(const std::string& function, const nlohmann::json& payload) {
        return FunctionClient::Invoke(endpoints, credentials, function, payload.dump());
    }

private:
    CloudEndpoints endpoints;
    AwsCredentials credentials;
};

TEST_F(LocalStackTest, AnAccountCarriesTheProgressToASecondDeviceAndOnlyItsOwnTokenCounts) {
    // Set before Start so that the stack runs on this time as well; the expiry dates below depend
    // on it.
    SetClock("2026-01-07T12:00:00Z");
    Start();
    ASSERT_EQ(Autoplay("phone", "1-3").code, 0);
    const nlohmann::json phone = Profile("phone");
    const Result linked = Keymaze("phone", "account sign-in --name ann", "", "correct horse\n");
    ASSERT_EQ(linked.code, 0) << linked.err;
    EXPECT_NE(linked.out.find("signed in as ann"), std::string::npos) << linked.out;
    const nlohmann::json status = Json(Keymaze("phone", "account status --json"));
    EXPECT_TRUE(status["signedIn"].get<bool>());
    EXPECT_EQ(status["accountName"], "ann");
    // Thirty days after the sign-in: 7 January plus 30 is day 37, and less January's 31 days that
    // is 6 February, at the same hour.
    EXPECT_EQ(status["tokenExpires"], "2026-02-06T12:00:00Z");
    const std::string ann = status["accountId"];
    ASSERT_FALSE(ann.empty());
    // The password never reaches a log or the profile's files.
    EXPECT_EQ(Shell("grep -rl 'correct horse' " + Quote(dir.string())).code, 1);

    // The older command takes no bare id any more: it would prove nothing.
    const Result bare = Keymaze("laptop", "online signin --provider google --id " + ann);
    EXPECT_EQ(bare.code, 1);
    EXPECT_NE(bare.err.find("proves nothing"), std::string::npos) << bare.err;

    // The second device: a wrong password first, then the right one restores the progress.
    const Result wrong = Keymaze("laptop", "account sign-in --name ann", "", "wrong horse!\n");
    EXPECT_EQ(wrong.code, 1);
    EXPECT_NE(wrong.err.find("wrong password for the account \"ann\""), std::string::npos) << wrong.err;
    EXPECT_FALSE(Json(Keymaze("laptop", "account status --json"))["signedIn"].get<bool>());
    const Result restored = Keymaze("laptop", "account sign-in --name ann", "", "correct horse\n");
    ASSERT_EQ(restored.code, 0) << restored.err;
    const nlohmann::json laptop = Profile("laptop");
    // Signing in does more than add up scores: the laptop takes over the phone's player id, so
    // both devices are one player on the boards.
    EXPECT_EQ(laptop["player"]["id"], phone["player"]["id"]);
    EXPECT_EQ(laptop["totalScore"], phone["totalScore"]);
    EXPECT_EQ(laptop["totalStar"], phone["totalStar"]);

    // A new name reaches the boards, cleaned; a blocked one is refused.
    ASSERT_EQ(Keymaze("laptop", "account rename 'Ann|Bee'").code, 0);
    const Result blocked = Keymaze("laptop", "account rename Classy");
    EXPECT_EQ(blocked.code, 1);
    EXPECT_NE(blocked.err.find("blocked word"), std::string::npos) << blocked.err;
    ASSERT_EQ(BuildBoards().code, 0);
    const nlohmann::json all = Board("laptop", "alltime");
    ASSERT_FALSE(all["entries"].empty()) << all.dump();
    EXPECT_EQ(all["entries"][0]["N"], "Ann Bee");

    // Another account's token does not open Ann's record, nor does Ann's id alone.
    RawCaller raw(config);
    const auto bob = raw.Call("KM_AccountSignIn", {{"AccountName", "bob"}, {"Password", "battery staple"}});
    ASSERT_TRUE(bob.ok) << bob.error;
    const std::string bobToken = nlohmann::json::parse(bob.value.payload)["Token"];
    // The id is Ann's but the token was issued to Bob, so the request contradicts itself. Leaving
    // the token out gives the second case, where only the id is offered.
    nlohmann::json steal = {{"ClientVersion", "0.1.0"}, {"PlayerId", "TQX"},         {"FBPlayerId", ""},
                            {"TWPlayerId", ""},         {"APPlayerId", ""},          {"GOPlayerId", ann},
                            {"LoginType", 4},           {"GOAccountToken", bobToken}};
    // Four functions with and without the token make eight calls, and each must name the right
    // reason. Ann's record has to survive them all, since the steps below go on using it.
    for (const char* function : {"QM7_SocialMediaLogin_v2", "QM7_RestoreFromServer_v2",
                                 "QM7_SocialMediaLogout_v2", "QM7_DeletePlayerRecord_v1"}) {
        for (const bool withToken : {true, false}) {
            nlohmann::json payload = steal;
            if (!withToken) {
                payload.erase("GOAccountToken");
            }
            const auto r = raw.Call(function, payload);
            EXPECT_FALSE(r.ok) << function << ": " << r.value.payload;
            EXPECT_NE(r.value.payload.find(withToken ? "another account" : "missing"), std::string::npos)
                << function << ": " << r.value.payload;
        }
    }

    // A month on, the token has expired: the deletion is refused and nothing is lost.
    SetClock("2026-02-07T12:00:00Z");
    const Result late = Keymaze("phone", "account delete --yes");
    EXPECT_EQ(late.code, 1);
    EXPECT_NE(late.err.find("expired"), std::string::npos) << late.err;
    EXPECT_EQ(late.out.find("deleted from server permanently"), std::string::npos);
    EXPECT_EQ(Json(Keymaze("phone", "account status --json"))["accountId"], ann);

    // Signing out with it unlinks on this device (the server is told on the retry), then a fresh
    // sign-in and the deletion go through, and the account is gone.
    const Result out = Keymaze("phone", "account sign-out");
    // The exit code reports that the server was not told, while the status that follows shows the
    // device unlinked all the same.
    EXPECT_EQ(out.code, 1);
    EXPECT_FALSE(Json(Keymaze("phone", "account status --json"))["signedIn"].get<bool>());
    ASSERT_EQ(Keymaze("phone", "account sign-in --name ann", "", "correct horse\n").code, 0);
    const Result notConfirmed = Keymaze("phone", "account delete");
    EXPECT_EQ(notConfirmed.code, 1);
    EXPECT_NE(notConfirmed.err.find("--yes"), std::string::npos) << notConfirmed.err;
    const Result deleted = Keymaze("phone", "account delete --yes");
    ASSERT_EQ(deleted.code, 0) << deleted.err;
    EXPECT_NE(deleted.out.find("Your account information deleted from server permanently"),
              std::string::npos);
    const nlohmann::json after = Json(Keymaze("phone", "account status --json"));
    EXPECT_FALSE(after["signedIn"].get<bool>());
    EXPECT_FALSE(after["uploadConsent"].get<bool>());
    // Deleting the account clears the link and the consent to upload, but the device keeps its
    // player id.
    EXPECT_EQ(after["playerId"], phone["player"]["id"]);
    // The account went with the record: its name is free again.
    const Result fresh =
        Keymaze("other", "online signin --provider google --name ann", "", "a new password\n");
    ASSERT_EQ(fresh.code, 0) << fresh.err;
    // Had the old account still existed, the new password would have been refused as the wrong one
    // was on the laptop. Success with a different id shows that a new account was made under the
    // name.
    EXPECT_NE(Json(Keymaze("other", "account status --json"))["accountId"], ann);
}

TEST_F(LocalStackTest, OfflineTheLinkIsKeptAndASignOutTellsTheServerOnTheRetry) {
    Start();
    ASSERT_EQ(Autoplay("p1", "1").code, 0);
    ASSERT_EQ(Keymaze("p1", "account sign-in --name carl", "", "correct horse\n").code, 0);
    const std::string carl = Json(Keymaze("p1", "account status --json"))["accountId"];
    ASSERT_EQ(Stack("stop").code, 0);
    ASSERT_EQ(Autoplay("p1", "2").code, 0);
    // Read with the stack stopped, so the link must come from the device's own folder, and playing
    // offline has not dropped it.
    EXPECT_EQ(Json(Keymaze("p1", "account status --json"))["accountId"], carl);
    const Result out = Keymaze("p1", "account sign-out");
    EXPECT_EQ(out.code, 1);
    EXPECT_NE(out.err.find("run keymaze account sign-out again"), std::string::npos) << out.err;
    ASSERT_EQ(Stack("start").code, 0);
    const Result retry = Keymaze("p1", "account sign-out");
    EXPECT_EQ(retry.code, 0) << retry.err;
    // The successful retry used up the pending sign-out, so a third call has nothing to do and
    // fails.
    EXPECT_EQ(Keymaze("p1", "account sign-out").code, 1); // nothing left to sign out
}

// Moves the clock by only thirty minutes, from Sunday 23:50 to Monday 00:20, so any change in the
// scores comes from the new week and not from play or from age.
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
    // The boards are built again after the clock has moved; the ones from Sunday still list the
    // player under this week.
    ASSERT_EQ(BuildBoards().code, 0);
    const nlohmann::json week = Board("p1", "thisweek");
    EXPECT_FALSE(Lists(week, id)) << week.dump();
    // Position 0 stands for a player who is not on the board; listed places start at 1.
    EXPECT_EQ(week["position"], 0);
    EXPECT_EQ(Profile("p1")["thisWeekScore"], 0);
    const nlohmann::json last = Board("p1", "lastweek");
    EXPECT_TRUE(Lists(last, id)) << last.dump();
    EXPECT_EQ(Profile("p1")["lastWeekScore"], weekScore);

    ASSERT_EQ(Autoplay("p1", "2").code, 0);
    const long long mondayScore = Profile("p1")["thisWeekScore"];
    EXPECT_GT(mondayScore, 0);
    // The total covers both weeks, so taking Sunday's score away leaves Monday's: 500 on Sunday
    // and a total of 1200 would make 700.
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
    // The player was the only one in this stack, so the rebuilt board must be empty.
    EXPECT_EQ(all["total"], 0);
}

TEST_F(LocalStackTest, WithTheBackendStoppedTheGamePlaysOnAndLosesNothing) {
    Start();
    // The stack is started first so that the config file exists, then stopped, which leaves the
    // game with endpoints that no longer answer.
    ASSERT_EQ(Stack("stop").code, 0);
    const Result offline = Autoplay("p1", "1-2");
    ASSERT_EQ(offline.code, 0) << offline.err;
    const auto said = offline.err.find("playing on offline");
    EXPECT_NE(said, std::string::npos) << offline.err;
    // The search resumes just past the first hit, so a second notice would be found: two rooms are
    // played, but the player is told once.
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
    // Only room 3 was played online, yet the board shows the full total, so the rooms played
    // offline reached the server with it.
    EXPECT_EQ(all["entries"][0]["V"], Profile("p1")["totalScore"]);
}

// A backend that answers garbage, or too late: the game books its rooms and keeps its caches.
TEST_F(LocalStackTest, ABackendAnsweringGarbageOrTooLateChangesNothing) {
    // The first round answers at once with text that is not JSON; the second sends well-formed
    // JSON, but too late.
    for (const bool slow : {false, true}) {
        httplib::Server server;
        auto answer = [slow](const httplib::Request&, httplib::Response& res) {
            if (slow) {
                // Three times the client's limit of 0.5 seconds set in the config below, so the
                // client has given up before the answer is sent.
                std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            }
            res.set_content(slow ? R"({"IdentityId":"x"})" : "<<garbage>>", "application/json");
        };
        server.Post(".*", answer);
        server.Get(".*", answer);
        // Binding before the thread starts makes the port number known in time for the config
        // file.
        const int port = server.bind_to_any_port("127.0.0.1");
        std::thread thread([&] { server.listen_after_bind(); });
        const std::string url = "http://127.0.0.1:" + std::to_string(port);
        // This test writes its own config instead of calling Start, so started stays false and
        // TearDown has no stack to stop.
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
        // Planted before the game first runs. The folder is created beforehand because a stream
        // does not create missing directories.
        std::ofstream(dir / folder / "qm7leaderboard_alltime_v3.txt") << cached;

        const auto before = std::chrono::steady_clock::now();
        const Result played = Autoplay(folder, "1-2");
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
        EXPECT_EQ(played.code, 0) << played.err;
        // At 0.5 seconds each, 20 seconds would be 40 timeouts in a row, so the limit leaves room
        // for a slow machine but catches a game that keeps waiting on the backend.
        EXPECT_LT(seconds, 20.0);
        EXPECT_EQ(Profile(folder)["gamePlayed"], 2) << folder;
        const nlohmann::json board = Board(folder, "alltime");
        // The one entry is the planted one, so the board was shown from the cache after the fetch
        // failed.
        ASSERT_EQ(board["entries"].size(), 1u) << board.dump();
        EXPECT_EQ(board["entries"][0]["N"], "kept");
        EXPECT_EQ(ReadAll(dir / folder / "qm7leaderboard_alltime_v3.txt"), cached);
        EXPECT_FALSE(Json(Keymaze(folder, "online status --json"))["lastError"].get<std::string>().empty());
        // The thread sits in listen_after_bind until the server is stopped, so joining first would
        // wait forever. The join must also come before the end of the round, because the thread
        // uses the server by reference.
        server.stop();
        thread.join();
    }
}

} // namespace
} // namespace km
