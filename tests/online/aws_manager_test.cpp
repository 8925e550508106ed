// The cloud client against a fake cloud on a loopback port: what a function answer, a board
// download or a table scan does to the profile, the caches and the bookkeeping, including
// the answers that must change nothing.
#include "online/aws_manager.h"
#include "online/tq_sign_in_managers.h"

#include "../progress/progress_fixture.h"
#include "cloud/utc_clock.h"
#include "engine/core/settings.h"
#include "foundation/tq_storage.h"
#include "progress/player.h"
#include "progress/stage_room_table.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <thread>

namespace km {
namespace {

// One prepared HTTP answer. The tests fill it by position, so {200, body} leaves functionError
// empty and no error header is sent. A default one is a 200 with an empty body.
struct Canned {
    int status = 200;
    std::string body;
    std::string functionError;
};

// Identity, functions, objects and the table on one port; answers are set per test.
class FakeCloud {
public:
    // The handlers are registered before the listening thread starts. Identity and table requests
    // share the path "/" and are told apart by the X-Amz-Target header, while functions and
    // objects have paths of their own.
    FakeCloud() {
        server.Post("/", [this](const httplib::Request& req, httplib::Response& res) {
            const std::string target = req.get_header_value("X-Amz-Target");
            if (target.find("GetId") != std::string::npos) {
                res.set_content(R"({"IdentityId":"us-east-1:fake"})", "application/json");
            } else if (target.find("GetCredentialsForIdentity") != std::string::npos) {
                // The expiry is given in epoch seconds and lies far beyond the dates the tests
                // set, so the credentials do not run out in the middle of a test.
                res.set_content(
                    R"({"Credentials":{"AccessKeyId":"K","SecretKey":"S","SessionToken":"T","Expiration":4102444800}})",
                    "application/json");
            } else if (target.find("Scan") != std::string::npos) {
                // Pages of two: the continuation key names the next page.
                const auto request = nlohmann::json::parse(req.body);
                // The fake stores the number of the next page as text in the PlayerName of the
                // continuation key. A request without a key asks for page 0.
                const int page =
                    request.contains("ExclusiveStartKey")
                        ? std::stoi(request["ExclusiveStartKey"]["PlayerName"]["S"].get<std::string>())
                        : 0;
                std::lock_guard lock(mutex);
                nlohmann::json answer = {{"Items", nlohmann::json::array()}};
                for (std::size_t i = page * 2; i < vip.size() && i < page * 2 + 2u; ++i) {
                    answer["Items"].push_back({{"PlayerName", {{"S", vip[i]}}}});
                }
                // A key is sent only while names remain. With five names the checks are 2 < 5, 4 <
                // 5 and 6 < 5, so the third page ends the scan; with four names the second page
                // would, since 4 < 4 is false.
                if ((page + 1) * 2 < static_cast<int>(vip.size())) {
                    answer["LastEvaluatedKey"] = {{"PlayerName", {{"S", std::to_string(page + 1)}}}};
                }
                ++scans;
                res.set_content(answer.dump(), "application/json");
            }
        });
        server.Post(R"(/2015-03-31/functions/([^/]+)/invocations)",
                    [this](const httplib::Request& req, httplib::Response& res) {
                        std::lock_guard lock(mutex);
                        // Looking up a function that no test prepared creates a default entry, so
                        // such a call gets a 200 with an empty body and not a transport error.
                        const Canned c = functions[req.matches[1]];
                        // The call is recorded before the answer goes out, so calls that are
                        // answered with an error count as well.
                        calls.push_back(req.matches[1]);
                        bodies[req.matches[1]] = req.body;
                        res.status = c.status;
                        if (!c.functionError.empty()) {
                            // AWS Lambda reports an exception inside a function through this
                            // header while the status stays 200, so a client cannot go by the
                            // status alone.
                            res.set_header("X-Amz-Function-Error", c.functionError);
                        }
                        res.set_content(c.body, "application/json");
                    });
        server.Get(R"(/bucket/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            // Unlike the function map, this lookup inserts nothing: an object that was not set
            // gives a 404.
            const auto it = objects.find(req.matches[1]);
            if (it == objects.end()) {
                res.status = 404;
                res.set_content("<Error><Code>NoSuchKey</Code></Error>", "application/xml");
                return;
            }
            res.status = it->second.status;
            res.set_content(it->second.body, "text/plain");
        });
        // Binding happens here and listening in the thread, so the port is known and Url() is
        // valid as soon as the constructor returns.
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
    }
    ~FakeCloud() {
        // stop() makes listen_after_bind return, and the join has to follow: destroying a thread
        // that is still joinable ends the program.
        server.stop();
        thread.join();
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port); }

    // Guards the fields below against the server's worker threads. The tests do not take it; they
    // touch the fields before a request goes out or after Wait has returned.
    std::mutex mutex;
    std::map<std::string, Canned> functions;
    std::map<std::string, Canned> objects;
    // Names in the order the scan hands them out, two to a page.
    std::vector<std::string> vip;
    std::vector<std::string> calls;
    std::map<std::string, std::string> bodies; // the last payload per function
    // Counts pages served, not whole scans.
    int scans = 0;

private:
    httplib::Server server;
    std::thread thread;
    int port = 0;
};

class AWSManagerTest : public test::ProgressFixture {
protected:
    void SetUp() override {
        // The base fixture goes first because its folder holds the clock file. The manager is
        // reset before the settings point it at this test's server, whose port differs from test
        // to test.
        ProgressFixture::SetUp();
        AWSManager::ResetForTests();
        Use(cloud.Url());
        clockFile = folder / "clock.txt";
        Settings::Set("clockFile", clockFile.string());
        SetClock("2026-01-07T12:00:00Z"); // a Wednesday
    }
    void TearDown() override {
        // The settings are dropped while the fake cloud is still alive: as a member of the fixture
        // it is destroyed after TearDown.
        Settings::Reset();
        ProgressFixture::TearDown();
    }
    // Takes the address as a parameter so that a test can switch to a port without a server. One
    // address serves as all four endpoints.
    static void Use(const std::string& url) {
        Settings::Set("cloudEnabled", "true");
        Settings::Set("IdentityPoolId", "us-east-1:pool");
        Settings::Set("leaderboardBucket", "bucket");
        // Matches the fixed page size of FakeCloud, which does not read the limit from the
        // request, so the two have to be changed together.
        Settings::Set("vipScanPageSize", "2");
        Settings::Set("cloudTimeoutSeconds", "2");
        for (const char* key : {"cloudIdentityEndpoint", "cloudFunctionsEndpoint", "cloudObjectsEndpoint",
                                "cloudTableEndpoint"}) {
            Settings::Set(key, url);
        }
    }
    // The clock file is read again as the test goes on, so rewriting it moves the game's time
    // without a sleep.
    void SetClock(const std::string& iso) { WriteText(clockFile, iso + "\n"); }
    AWSManager& Aws() { return *AWSManager::Instance(); }
    // Answers arrive in the background, so results are checked after this call. A failed ASSERT
    // leaves only this helper: the test is marked as failed but carries on with its next line.
    void Wait() { ASSERT_TRUE(Aws().WaitForRequests(10)); }

    FakeCloud cloud;
    std::filesystem::path clockFile;
};

// One entry in each list. The cache file is compared with this text byte for byte, so its spacing
// matters as well.
constexpr const char* kBoard =
    R"({"TopPlayer":2,"TopKudosList":[{"N":"a","V":9,"ID":"a"}],"TopScoreList":[{"N":"a","V":900,"ID":"a"}]})";

TEST_F(AWSManagerTest, UploadTakesTheServersWeeklyFiguresAndAFunctionErrorIsAFailure) {
    Player& player = *Player::Instance();
    player.thisWeekScore = 10;
    // Nine thousand million does not fit into 32 bits, so the score has to be parsed and stored as
    // a 64-bit number.
    cloud.functions["updateQM7Record"] = {200, R"("WEEKLYSCORE:9000000000,WEEKLYSTAR:12")"};
    Aws().UploadPlayerInformation(100, 1);
    Wait();
    EXPECT_EQ(player.thisWeekScore, 9000000000LL);
    EXPECT_EQ(player.thisWeekStar, 12);
    EXPECT_FALSE(TQStorage::GetString(AWSManager::kCloudLastUpload).empty());

    // This answer carries no figures: the week then starts from the uploaded values, so 9000000000
    // and 12 give way to 100 and 1.
    cloud.functions["updateQM7Record"] = {200, R"("NEWRECORD")"};
    Aws().UploadPlayerInformation(100, 1);
    Wait();
    EXPECT_EQ(player.thisWeekScore, 100);
    EXPECT_EQ(player.thisWeekStar, 1);

    // A 200 answer that carries the function-error header is an error, whatever its text says.
    cloud.functions["updateQM7Record"] = {200, R"({"errorMessage":"WEEKLYSCORE:1"})", "Unhandled"};
    // The failure count runs on through the test, so it is compared with its value just before the
    // call.
    const int failures = Aws().Failures();
    Aws().UploadPlayerInformation(5, 0);
    Wait();
    EXPECT_EQ(player.thisWeekScore, 100);
    EXPECT_EQ(Aws().Failures(), failures + 1);
    EXPECT_NE(TQStorage::GetString(AWSManager::kCloudLastError).find("function failed"), std::string::npos);

    player.GDPRUploadData = false;
    // The list still holds the three uploads from above; once cleared, it must stay empty, because
    // without consent no request is sent.
    cloud.calls.clear();
    Aws().UploadPlayerInformation(5, 0);
    Wait();
    EXPECT_TRUE(cloud.calls.empty());
}

TEST_F(AWSManagerTest, AnUploadAnsweredWithA200ThatIsNotTheFunctionsAnswerIsAFailure) {
    Player& player = *Player::Instance();
    player.thisWeekScore = 70;
    player.thisWeekStar = 2;
    player.totalScore = 4321;
    // Built from single characters because a string made from a literal would end at the zero
    // byte. This one keeps all six bytes, among them some that are not valid UTF-8.
    const std::string bytes = {'\x00', '\xff', '\x7f', '"', '{', '\x80'};
    const std::string answers[] = {
        "",
        "<html><body>502 Bad Gateway</body></html>",
        bytes,
        R"({"WEEKLYSCORE":5,"WEEKLYSTAR":1})", // not the function's text
        R"("OK")",
        R"("WEEKLYSCORE:abc,WEEKLYSTAR:1")",
        R"("WEEKLYSCORE:12)", // cut short
        "null",
    };
    for (const std::string& body : answers) {
        // Cleared in each round, so the empty value checked below shows that this very answer
        // stamped nothing.
        TQStorage::SetString(AWSManager::kCloudLastUpload, "");
        cloud.functions["updateQM7Record"] = {200, body};
        const int failures = Aws().Failures();
        Aws().UploadPlayerInformation(30, 1);
        Wait();
        EXPECT_EQ(Aws().Failures(), failures + 1) << body;
        EXPECT_EQ(TQStorage::GetString(AWSManager::kCloudLastUpload), "") << body;
        EXPECT_NE(TQStorage::GetString(AWSManager::kCloudLastError).find("updateQM7Record"),
                  std::string::npos)
            << body;
        // Some of the answers begin like a proper one, such as the one cut short after 12. No part
        // of them may reach the profile.
        EXPECT_EQ(player.thisWeekScore, 70) << body;
        EXPECT_EQ(player.thisWeekStar, 2) << body;
    }
    // The next upload that lands carries the profile as it stands, and only it is stamped.
    cloud.functions["updateQM7Record"] = {200, R"("WEEKLYSCORE:100,WEEKLYSTAR:3")"};
    const int failures = Aws().Failures();
    Aws().UploadPlayerInformation(30, 1);
    Wait();
    EXPECT_EQ(Aws().Failures(), failures);
    EXPECT_FALSE(TQStorage::GetString(AWSManager::kCloudLastUpload).empty());
    EXPECT_EQ(player.thisWeekScore, 100);
    // With exceptions switched off, a payload that cannot be parsed becomes a discarded value. The
    // assertion then ends the test before value() is called, which would throw on anything but an
    // object.
    const auto sent = nlohmann::json::parse(cloud.bodies["updateQM7Record"], nullptr, false);
    ASSERT_TRUE(sent.is_object());
    // The total comes from the profile, not from the 30 and 1 passed to the upload.
    EXPECT_EQ(sent.value("TotalScore", 0LL), 4321);
}

TEST_F(AWSManagerTest, AWeeklyCheckAnsweredWithA200ThatIsNotTheFunctionsAnswerIsAFailure) {
    Player& player = *Player::Instance();
    player.thisWeekScore = 70;
    player.thisWeekStar = 2;
    player.lastWeekScore = 40;
    player.lastWeekStar = 1;
    // One row for each weekly function. otherWeeksAnswer is well formed but carries the other
    // week's keys, so it must be refused like garbage; goodAnswer is accepted at the end.
    struct Check {
        const char* function;
        bool lastWeek;
        const char* otherWeeksAnswer;
        const char* goodAnswer;
    };
    const Check checks[] = {
        {"QM7_CheckThisWeekLeaderboardRecord_v3", false, R"("LASTWEEKSCORE:5,LASTWEEKSTAR:1")",
         R"("WEEKLYSCORE:900,WEEKLYSTAR:9")"},
        {"QM7_CheckLastWeekLeaderboardRecord_v3", true, R"("WEEKLYSCORE:5,WEEKLYSTAR:1")",
         R"("LASTWEEKSCORE:800,LASTWEEKSTAR:8")"},
    };
    const std::string bytes = {'\x00', '\xff', '\x7f', '"', '{', '\x80'};
    for (const Check& check : checks) {
        const std::string answers[] = {
            "",
            "<html><body>502 Bad Gateway</body></html>",
            bytes,
            R"({"WEEKLYSCORE":5,"LASTWEEKSCORE":5})", // not the function's text
            R"("OK")",
            R"("WEEKLYSCORE:abc,LASTWEEKSCORE:abc")",
            R"("WEEKLYSCORE:12)", // cut short
            "null",
            check.otherWeeksAnswer,
        };
        for (const std::string& body : answers) {
            // Without this, the search for the function name below could find the message of the
            // round before.
            TQStorage::SetString(AWSManager::kCloudLastError, "");
            cloud.functions[check.function] = {200, body};
            const int failures = Aws().Failures();
            if (check.lastWeek) {
                // The flag is raised by hand so that the check after Wait proves something: a
                // failed answer has to lower it again, or the board would look as if it were still
                // loading.
                Aws().downloadingLBLastWeek = true;
                Aws().CheckLastWeekInformation();
            } else {
                Aws().downloadingLBThisWeek = true;
                Aws().CheckThisWeekInformation();
            }
            Wait();
            EXPECT_EQ(Aws().Failures(), failures + 1) << check.function << " " << body;
            EXPECT_NE(TQStorage::GetString(AWSManager::kCloudLastError).find(check.function),
                      std::string::npos)
                << body;
            // All four figures are checked for both functions, so an answer for one week cannot
            // slip into the fields of the other.
            EXPECT_EQ(player.thisWeekScore, 70) << check.function << " " << body;
            EXPECT_EQ(player.thisWeekStar, 2) << check.function << " " << body;
            EXPECT_EQ(player.lastWeekScore, 40) << check.function << " " << body;
            EXPECT_EQ(player.lastWeekStar, 1) << check.function << " " << body;
            EXPECT_FALSE(Aws().downloadingLBThisWeek || Aws().downloadingLBLastWeek) << body;
        }
    }
    // The server's own answers still land, and are no failures.
    const int failures = Aws().Failures();
    for (const Check& check : checks) {
        cloud.functions[check.function] = {200, check.goodAnswer};
    }
    // Both requests are sent before the one Wait, so their answers can arrive in either order and
    // still must reach their own fields.
    Aws().CheckThisWeekInformation();
    Aws().CheckLastWeekInformation();
    Wait();
    EXPECT_EQ(Aws().Failures(), failures);
    EXPECT_EQ(player.thisWeekScore, 900);
    EXPECT_EQ(player.thisWeekStar, 9);
    EXPECT_EQ(player.lastWeekScore, 800);
    EXPECT_EQ(player.lastWeekStar, 8);
}

TEST_F(AWSManagerTest, ABoardIsReadBeforeItReplacesTheCacheAndOnlyASuccessStampsTheTime) {
    const auto file = folder / AWSManager::kqm7leaderboard_alltime_file;
    cloud.objects[AWSManager::kqm7leaderboard_alltime_file] = {200, kBoard};
    Aws().DownloadQM7Leaderboard_AllTime();
    Wait();
    ASSERT_TRUE(Aws().Board(LB_SPAN::ALLTIME));
    EXPECT_EQ(ReadText(file), kBoard);
    const std::string stamped = TQStorage::GetString(AWSManager::kLastDownloadLeaderBoardAllTimeStr);
    // The stamp equals the time in the clock file, not that of the machine.
    EXPECT_EQ(stamped, "2026-01-07T12:00:00Z");

    struct Case {
        const char* what;
        Canned answer;
        bool stamps;
    };
    // An empty body is the one case that stamps: it counts as a successful download without a
    // board, so the time is noted and the earlier board stays. The other three must leave the time
    // empty, so that the download is due again.
    const Case cases[] = {{"garbage", {200, "{\"TopPlayer\": [broken"}, false},
                          {"wrong shape", {200, R"({"TopScoreList":7})"}, false},
                          {"server error", {500, "oops"}, false},
                          {"empty body", {200, ""}, true}};
    for (const Case& c : cases) {
        TQStorage::SetString(AWSManager::kLastDownloadLeaderBoardAllTimeStr, "");
        cloud.objects[AWSManager::kqm7leaderboard_alltime_file] = c.answer;
        Aws().DownloadQM7Leaderboard_AllTime();
        Wait();
        ASSERT_TRUE(Aws().Board(LB_SPAN::ALLTIME)) << c.what;
        // One entry is what kBoard held, so the board in memory is still the first one, just like
        // the file checked next.
        EXPECT_EQ(Aws().Board(LB_SPAN::ALLTIME)->top[0].size(), 1u) << c.what;
        EXPECT_EQ(ReadText(file), kBoard) << c.what;
        EXPECT_EQ(TQStorage::GetString(AWSManager::kLastDownloadLeaderBoardAllTimeStr).empty(), !c.stamps)
            << c.what;
        // The flag has to drop after failures too.
        EXPECT_FALSE(Aws().Downloading(LB_SPAN::ALLTIME)) << c.what;
    }

    // Read back at the next start.
    Restart();
    AWSManager::Instance()->ReadAllLBDataFromFile();
    EXPECT_TRUE(AWSManager::Instance()->Board(LB_SPAN::ALLTIME));
}

TEST_F(AWSManagerTest, WeeklyResetMomentIsMondayTenPastMidnightUtc) {
    // Dereferences the parsed result without a check, so the literals below must be valid times.
    const auto t = [](const char* iso) { return *UtcClock::Parse(iso); };
    // Monday 00:05 still belongs to the week whose reset was the previous Monday 00:10.
    EXPECT_FALSE(AWSManager::passLastWeekResetTime(t("2026-01-04T23:59:00Z"), t("2026-01-05T00:05:00Z")));
    // At Monday 00:05 the latest reset is that of 29 December at 00:10. The stored 00:09 lies one
    // minute before it, so the reset has passed since then.
    EXPECT_TRUE(AWSManager::passLastWeekResetTime(t("2025-12-29T00:09:00Z"), t("2026-01-05T00:05:00Z")));
    EXPECT_TRUE(AWSManager::passLastWeekResetTime(t("2026-01-04T23:59:00Z"), t("2026-01-05T00:10:00Z")));
    // A stored time equal to the reset belongs to the new week, while a current time equal to it,
    // as in the line before, already counts as past it: stored < reset <= now.
    EXPECT_FALSE(AWSManager::passLastWeekResetTime(t("2026-01-05T00:10:00Z"), t("2026-01-05T00:10:00Z")));
    // Sunday: the reset was six days earlier.
    EXPECT_FALSE(AWSManager::passLastWeekResetTime(t("2025-12-29T00:11:00Z"), t("2026-01-04T12:00:00Z")));
    EXPECT_TRUE(AWSManager::passLastWeekResetTime(t("2025-12-29T00:09:00Z"), t("2026-01-04T12:00:00Z")));
}

TEST_F(AWSManagerTest, ThisWeeksBoardFromSundayIsDueAndDroppedAtMondayTenPast) {
    cloud.objects[AWSManager::kqm7leaderboard_thisweek_file] = {200, kBoard};
    SetClock("2026-01-04T23:59:00Z");
    Aws().DownloadQM7Leaderboard_ThisWeek();
    Wait();
    ASSERT_TRUE(Aws().Board(LB_SPAN::THISWEEK));
    EXPECT_FALSE(Aws().NeedDownloadQM7ThisWeekLeaderboard());
    SetClock("2026-01-05T00:09:00Z");
    // Midnight alone changes nothing. The board fetched on Sunday at 23:59 stays valid through
    // 00:09 and becomes due at 00:10.
    EXPECT_FALSE(Aws().NeedDownloadQM7ThisWeekLeaderboard());
    EXPECT_TRUE(Aws().IsOnTheSameWeek());
    SetClock("2026-01-05T00:10:00Z");
    EXPECT_TRUE(Aws().NeedDownloadQM7ThisWeekLeaderboard());
    // Once the week has turned, the old board is no longer handed out, even though no new one has
    // been downloaded.
    EXPECT_FALSE(Aws().Board(LB_SPAN::THISWEEK));
    EXPECT_FALSE(Aws().IsOnTheSameWeek());

    // Last week's board, fetched on a Tuesday, is not due again before the next Monday 00:10.
    SetClock("2026-01-06T09:00:00Z");
    cloud.objects[AWSManager::kqm7leaderboard_lastweek_file] = {200, kBoard};
    Aws().DownloadQM7Leaderboard_LastWeek();
    Wait();
    SetClock("2026-01-11T23:00:00Z");
    // Sunday the 11th is five days after the download, but no Monday 00:10 lies in between; the
    // next one is on the 12th.
    EXPECT_FALSE(Aws().NeedDownloadQM7LastWeekLeaderboard());
    SetClock("2026-01-12T00:10:00Z");
    EXPECT_TRUE(Aws().NeedDownloadQM7LastWeekLeaderboard());
    // An unreadable stored time means due, for every board.
    for (const LB_SPAN span : {LB_SPAN::ALLTIME, LB_SPAN::THISWEEK, LB_SPAN::LASTWEEK}) {
        // The text is a date in another format, which cannot be read as a stored time. Treating it
        // as due lets the next download replace it with a readable one.
        TQStorage::SetString(AWSManager::DownloadTimeKey(span), "12/25/2026 10:00:00 PM");
        EXPECT_TRUE(Aws().NeedDownload(span));
    }
}

TEST_F(AWSManagerTest, VipScanFollowsTheContinuationKey) {
    Player& player = *Player::Instance();
    // The player's own id is fourth and so on the second page: a scan that stopped after the first
    // page would miss both the id and the VIP status.
    cloud.vip = {"TQa", "TQb", "TQc", player.tqPlayerId, "TQe"};
    Aws().FetchVIPPlayers();
    Wait();
    EXPECT_EQ(player.vipPlayerName.size(), 5u);
    EXPECT_TRUE(player.isVIPPlayer);
    // Five names in pages of two take three requests: 2 + 2 + 1.
    EXPECT_EQ(cloud.scans, 3);
    // Within the week it is not fetched again.
    Aws().FetchVIPPlayers();
    Wait();
    EXPECT_EQ(cloud.scans, 3);
}

TEST_F(AWSManagerTest, RestoreIsCheckedThenAppliedAllOrNothing) {
    Player& player = *Player::Instance();
    player.totalScore = 100;
    player.totalStar = 50;
    player.tqPlayerName = "Local";
    const std::string localId = player.tqPlayerId;
    std::string rooms = StageRoomTable::Empty();
    // Builds a server record with the fields that vary here. CurrentStage is fixed at 4, while the
    // local stage is 1, so the stage shows whether the progress was taken over.
    auto answer = [](const std::string& id, long long score, int stars, const std::string& table) {
        return R"({"Item":{"PlayerId":")" + id + R"(","PlayerName":"Server","CurrentStage":4,"TotalScore":)" +
               std::to_string(score) + R"(,"TotalStar":)" + std::to_string(stars) + R"(,"StageLevelInfo":")" +
               table + R"(","AchievementInfo":""}})";
    };
    std::string bad = rooms;
    // One altered character makes the room table invalid. The whole record is then refused,
    // although its score of 5000 beats the local 100.
    bad[2] = '7';
    EXPECT_FALSE(Aws().RestoreFromServer(answer("TQserver", 5000, 10, bad)));
    EXPECT_EQ(player.totalScore, 100);
    EXPECT_EQ(player.tqPlayerId, localId);
    // The table is fine this time, but the id contains spaces, and that alone is enough to refuse
    // the record.
    EXPECT_FALSE(Aws().RestoreFromServer(answer("TQ bad id", 5000, 10, rooms)));
    EXPECT_EQ(player.currentStage, 1);

    // Equal score: progress stays, a different server id is adopted.
    EXPECT_TRUE(Aws().RestoreFromServer(answer("TQserver", 100, 10, rooms)));
    EXPECT_EQ(player.tqPlayerId, "TQserver");
    EXPECT_EQ(player.currentStage, 1);

    // Higher score, fewer stars: the progress comes over, the local stars and name stay.
    EXPECT_TRUE(Aws().RestoreFromServer(answer("TQserver", 5000, 10, rooms)));
    EXPECT_EQ(player.totalScore, 5000);
    EXPECT_EQ(player.currentStage, 4);
    EXPECT_EQ(player.totalStar, 50);
    EXPECT_EQ(player.tqPlayerName, "Local");
}

TEST_F(AWSManagerTest, SignInsOnlyWithAnAppleOrGoogleIdAndAtMostTenAMinute) {
    Player& player = *Player::Instance();
    cloud.functions["QM7_SocialMediaLogin_v2"] = {200, "{}"};
    Aws().GeneralQM7SocialMediaLogin(4); // no Google id yet: nothing is sent
    Wait();
    EXPECT_TRUE(cloud.calls.empty());
    player.googlePlayerId = "g-1";
    // With the unsent attempt these make twelve. Attempts two to ten are sent, and the last two go
    // over the limit of ten.
    for (int i = 0; i < 11; ++i) {
        Aws().GeneralQM7SocialMediaLogin(4);
    }
    Wait();
    // The first attempt above counted too: nine more reach the server, the eleventh is refused.
    EXPECT_EQ(std::count(cloud.calls.begin(), cloud.calls.end(), "QM7_SocialMediaLogin_v2"), 9);
    // Refused attempts must not leave the flag raised either, since no answer will come to lower
    // it.
    EXPECT_FALSE(AWSManager::isBusy);
}

TEST_F(AWSManagerTest, ARestoreWaitsWhileABoardOfAnotherStageIsInPlay) {
    Player& player = *Player::Instance();
    bool inPlay = true;
    // The hook holds a reference to the local inPlay, so it has to be cleared before the test
    // returns. The checks are EXPECTs, which do not leave early and so let the last line run.
    Player::Hooks().boardInPlay = [&] { return inPlay; };
    const std::string record =
        R"({"Item":{"PlayerId":")" + player.tqPlayerId +
        R"(","PlayerName":"S","CurrentStage":4,"TotalScore":5000,"TotalStar":3,"StageLevelInfo":")" +
        StageRoomTable::Empty() + R"(","AchievementInfo":""}})";
    // True means that the record was accepted, not that it was applied: it is held until a Pump
    // finds no board in play.
    EXPECT_TRUE(Aws().RestoreFromServer(record));
    Aws().Pump();
    // The Pump above ran while the board was in play, so both the stage and the score must still
    // be the local ones.
    EXPECT_EQ(player.currentStage, 1);
    EXPECT_EQ(player.totalScore, 0);
    inPlay = false;
    // The same record is now applied without being passed in again.
    Aws().Pump();
    EXPECT_EQ(player.currentStage, 4);
    EXPECT_EQ(player.totalScore, 5000);
    Player::Hooks().boardInPlay = nullptr;
}

TEST_F(AWSManagerTest, WithoutAnAnswerTheGamePlaysOnAndSaysSoOnce) {
    Use("http://127.0.0.1:1"); // nothing listens there
    Player& player = *Player::Instance();
    player.thisWeekScore = 42;
    ::testing::internal::CaptureStderr();
    // Three requests of two kinds fail, yet the offline notice may appear once in total.
    Aws().UploadPlayerInformation(10, 1);
    Aws().UploadPlayerInformation(10, 1);
    Aws().DownloadQM7Leaderboard_AllTime();
    Wait();
    // Read after Wait, so messages printed while the requests were failing are included.
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(player.thisWeekScore, 42);
    EXPECT_FALSE(Aws().Downloading(LB_SPAN::ALLTIME));
    EXPECT_TRUE(TQStorage::GetString(AWSManager::kLastDownloadLeaderBoardAllTimeStr).empty());
    const auto first = err.find("playing on offline");
    // Has to be an assertion: if the text were missing, first + 1 would wrap to 0 and the next
    // search would start at the beginning.
    ASSERT_NE(first, std::string::npos) << err;
    EXPECT_EQ(err.find("playing on offline", first + 1), std::string::npos) << err;
}

// The keymaze account behind provider 4: what each answer of the account service and of the
// link does to the profile's id, the stored token and the upload consent.
class AccountManagerTest : public AWSManagerTest {
protected:
    // Prepares a working answer for sign-in, session, link and unlink; a test then replaces the
    // one it wants to see fail. The silent sign-in is switched off so that the call counts hold
    // just what the test itself sends.
    void SetUp() override {
        AWSManagerTest::SetUp();
        TQGooglePlayManager::ResetForTests();
        TQGooglePlayManager::silentSignInOnStart = false;
        cloud.functions["KM_AccountSignIn"] = {
            200, R"({"AccountId":"KA1","AccountName":"ann","Token":"k1.KA1.9.aa"})"};
        cloud.functions["KM_AccountSession"] = {
            200, R"({"AccountId":"KA1","AccountName":"ann","Token":"k1.KA1.10.bb"})"};
        cloud.functions["QM7_SocialMediaLogin_v2"] = {200, "{}"};
        cloud.functions["QM7_SocialMediaLogout_v2"] = {200, R"("UNLINKED:1")"};
        // A fixed id, so that the deletion request can be compared with it.
        Player::Instance()->tqPlayerId = "TQ1";
    }
    TQGooglePlayManager& Google() { return *TQGooglePlayManager::Instance(); }
    // Counts from the start of the test, because the list is not cleared in between.
    int Calls(const std::string& function) {
        return static_cast<int>(std::count(cloud.calls.begin(), cloud.calls.end(), function));
    }
    // One sign-in makes two requests: KM_AccountSignIn checks the password, then
    // QM7_SocialMediaLogin_v2 links the account to the player record. The profile holds the id
    // once both have succeeded.
    void SignedIn() {
        Google().SignIn("ann", "correct horse");
        Wait();
        ASSERT_EQ(Player::Instance()->googlePlayerId, "KA1");
    }
};

TEST_F(AccountManagerTest, ASignInLinksTheAccountWithItsTokenAndOnlyASignOutUnlinks) {
    SignedIn();
    EXPECT_EQ(Google().lastStatus, SignInStatus::Success);
    EXPECT_EQ(TQStorage::GetString(AWSManager::kAccountToken), "k1.KA1.9.aa");
    ASSERT_EQ(Calls("QM7_SocialMediaLogin_v2"), 1);
    const auto link = nlohmann::json::parse(cloud.bodies["QM7_SocialMediaLogin_v2"]);
    EXPECT_EQ(link["GOPlayerId"], "KA1");
    // The link request must carry the token just received along with the account id.
    EXPECT_EQ(link["GOAccountToken"], "k1.KA1.9.aa");
    EXPECT_EQ(link["LoginType"], 4);

    // A silent sign-in that fails, with no answer or with a refusal, keeps the link everywhere.
    for (const Canned& failure :
         {Canned{500, "down", ""},
          Canned{200, R"({"errorMessage":"the sign-in has expired"})", "Unhandled"}}) {
        cloud.functions["KM_AccountSession"] = failure;
        Google().SilentSignIn();
        Wait();
        EXPECT_NE(Google().lastStatus, SignInStatus::Success);
        // Losing the id or the token here would unlink a player because of a passing outage, so
        // both have to outlive the failure.
        EXPECT_EQ(Player::Instance()->googlePlayerId, "KA1");
        EXPECT_EQ(TQStorage::GetString(AWSManager::kAccountToken), "k1.KA1.9.aa");
    }
    // The second failure ran last, so the message is the server's own refusal text and not that of
    // the 500.
    EXPECT_NE(Google().lastMessage.find("expired"), std::string::npos) << Google().lastMessage;
    EXPECT_EQ(Calls("QM7_SocialMediaLogout_v2"), 0);

    // A silent sign-in that works renews the token and sends nothing else.
    cloud.functions["KM_AccountSession"] = {
        200, R"({"AccountId":"KA1","AccountName":"ann","Token":"k1.KA1.10.bb"})"};
    Google().SilentSignIn();
    Wait();
    EXPECT_EQ(TQStorage::GetString(AWSManager::kAccountToken), "k1.KA1.10.bb");
    // Still the one link from the first sign-in: a renewed token does not cause a second one.
    EXPECT_EQ(Calls("QM7_SocialMediaLogin_v2"), 1);

    // Signing in to another account while this one is linked changes nothing.
    cloud.functions["KM_AccountSignIn"] = {
        200, R"({"AccountId":"KB2","AccountName":"bob","Token":"k1.KB2.9.cc"})"};
    Google().SignIn("bob", "battery staple");
    Wait();
    // The password service accepted this account, so the refusal is due to the link to KA1. The
    // other account's token must not be stored, or id and token would no longer belong together.
    EXPECT_EQ(Google().lastStatus, SignInStatus::Refused);
    EXPECT_EQ(Player::Instance()->googlePlayerId, "KA1");
    EXPECT_EQ(TQStorage::GetString(AWSManager::kAccountToken), "k1.KA1.10.bb");
    EXPECT_EQ(Calls("QM7_SocialMediaLogin_v2"), 1);

    Google().SignOut();
    Wait();
    EXPECT_EQ(Player::Instance()->googlePlayerId, "");
    EXPECT_EQ(TQStorage::GetString(Player::kBkupGooglePlayerId), "KA1");
    const auto unlink = nlohmann::json::parse(cloud.bodies["QM7_SocialMediaLogout_v2"]);
    EXPECT_EQ(unlink["GOPlayerId"], "KA1");
    // The unlink is sent with the renewed token, so the stored one can be cleared only after it
    // has gone into the request.
    EXPECT_EQ(unlink["GOAccountToken"], "k1.KA1.10.bb");
    EXPECT_EQ(TQStorage::GetString(AWSManager::kAccountToken), "");
}

TEST_F(AccountManagerTest, ALinkTheServerRefusesLeavesNoAccountBehind) {
    // The password step succeeds and the link step is refused, so what the first step brought must
    // be undone: neither the id nor the token may stay.
    cloud.functions["QM7_SocialMediaLogin_v2"] = {
        200, R"({"errorType":"Refused","errorMessage":"the record belongs to another player"})", "Unhandled"};
    Google().SignIn("ann", "correct horse");
    Wait();
    EXPECT_EQ(Google().lastStatus, SignInStatus::Refused);
    EXPECT_NE(Google().lastMessage.find("belongs to another player"), std::string::npos)
        << Google().lastMessage;
    EXPECT_EQ(Player::Instance()->googlePlayerId, "");
    EXPECT_EQ(TQStorage::GetString(AWSManager::kAccountToken), "");

    // A wrong password is a refusal that names itself, and links nothing.
    cloud.functions["KM_AccountSignIn"] = {200, R"({"errorMessage":"wrong password for the account ann"})",
                                           "Unhandled"};
    Google().SignIn("ann", "wrong horse!");
    Wait();
    EXPECT_EQ(Google().lastStatus, SignInStatus::Refused);
    EXPECT_NE(Google().lastMessage.find("wrong password"), std::string::npos) << Google().lastMessage;
    // The one link attempt is from the first half; a wrong password ends the sign-in before that
    // step.
    EXPECT_EQ(Calls("QM7_SocialMediaLogin_v2"), 1);
}

TEST_F(AccountManagerTest, PasswordSignInsCountAgainstTheSignInLimiter) {
    cloud.functions["KM_AccountSignIn"] = {200, R"({"errorMessage":"wrong password for the account ann"})",
                                           "Unhandled"};
    // Waiting in each round lets one attempt finish before the next, so all ten reach the server
    // and are answered.
    for (int i = 0; i < 10; ++i) {
        Google().SignIn("ann", "wrong horse!");
        Wait();
    }
    EXPECT_EQ(Calls("KM_AccountSignIn"), 10);
    Google().SignIn("ann", "correct horse");
    Wait();
    // The eleventh attempt has the right password, but the count stays at ten: the limiter refuses
    // it before anything is sent.
    EXPECT_EQ(Calls("KM_AccountSignIn"), 10);
    EXPECT_EQ(Google().lastStatus, SignInStatus::Refused);
    EXPECT_NE(Google().lastMessage.find("wait for the cooldown"), std::string::npos) << Google().lastMessage;
}

TEST_F(AccountManagerTest, OnlyAConfirmedDeletionClearsTheIdsAndTheConsent) {
    SignedIn();
    Player& player = *Player::Instance();
    // Set so that the checks below can tell whether a deletion withdrew the consent.
    player.GDPRUploadData = true;
    for (const Canned& failure :
         {Canned{500, "down", ""},
          Canned{200, R"({"errorMessage":"the sign-in has expired"})", "Unhandled"}}) {
        cloud.functions["QM7_DeletePlayerRecord_v1"] = failure;
        Aws().DeletePlayerAccount();
        Wait();
        // An outage and a refusal both end as Failed, and the id, the consent and the token stay,
        // so the deletion can be tried again.
        EXPECT_EQ(Aws().deletion, AWSManager::Deletion::Failed);
        EXPECT_EQ(player.googlePlayerId, "KA1");
        EXPECT_TRUE(player.GDPRUploadData);
        EXPECT_EQ(TQStorage::GetString(AWSManager::kAccountToken), "k1.KA1.9.aa");
    }
    cloud.functions["QM7_DeletePlayerRecord_v1"] = {200, R"("DELETED:1")"};
    Aws().DeletePlayerAccount();
    Wait();
    EXPECT_EQ(Aws().deletion, AWSManager::Deletion::Confirmed);
    const auto sent = nlohmann::json::parse(cloud.bodies["QM7_DeletePlayerRecord_v1"]);
    EXPECT_EQ(sent["PlayerId"], "TQ1");
    EXPECT_EQ(sent["GOPlayerId"], "KA1");
    // The request has to carry the token, so it must be built before the confirmed answer clears
    // the token.
    EXPECT_EQ(sent["GOAccountToken"], "k1.KA1.9.aa");
    EXPECT_EQ(player.googlePlayerId, "");
    EXPECT_EQ(TQStorage::GetString(Player::kBkupGooglePlayerId), "KA1");
    EXPECT_FALSE(player.GDPRUploadData);
    // The player id survives the deletion; the account id is cleared but kept under the backup
    // key.
    EXPECT_EQ(player.tqPlayerId, "TQ1");
    EXPECT_EQ(TQStorage::GetString(AWSManager::kAccountToken), "");
}

TEST_F(AccountManagerTest, A200ThatIsNotTheFunctionsAnswerUnlinksDeletesAndLinksNothing) {
    const std::string bytes = {'\x00', '\xff', '\x7f', '"', '{', '\x80'};
    // The last two are valid JSON, so parsing alone is not enough: the text itself has to be the
    // expected one.
    const std::string garbage[] = {"", "<html><body>502 Bad Gateway</body></html>", bytes, "null", R"("OK")"};
    Player& player = *Player::Instance();
    SignedIn();
    player.GDPRUploadData = true;
    for (const std::string& body : garbage) {
        // A deletion the server did not confirm keeps the ids, the consent and the token.
        cloud.functions["QM7_DeletePlayerRecord_v1"] = {200, body};
        // Taken anew in each round, as the count keeps growing by one.
        int failures = Aws().Failures();
        Aws().DeletePlayerAccount();
        Wait();
        EXPECT_EQ(Aws().deletion, AWSManager::Deletion::Failed) << body;
        EXPECT_EQ(Aws().Failures(), failures + 1) << body;
        EXPECT_EQ(player.googlePlayerId, "KA1") << body;
        EXPECT_TRUE(player.GDPRUploadData) << body;
        EXPECT_EQ(TQStorage::GetString(AWSManager::kAccountToken), "k1.KA1.9.aa") << body;
    }
    // A sign-out keeps the token it needs to unlink on the retry.
    for (const std::string& body : {std::string(R"("UNLINKED:")"), std::string(R"({"UNLINKED":1})"),
                                    std::string(R"("DELETED:1")"), garbage[1], garbage[2]}) {
        // The five answers are a missing number, an object where text is expected, another
        // function's confirmation, a web page and raw bytes.
        cloud.functions["QM7_SocialMediaLogout_v2"] = {200, body};
        const int failures = Aws().Failures();
        Google().SignOut();
        Wait();
        // One more failure in each round shows that the sign-out was sent again, which needs the
        // token kept from the round before.
        EXPECT_EQ(Aws().Failures(), failures + 1) << body;
        EXPECT_EQ(TQStorage::GetString(AWSManager::kAccountToken), "k1.KA1.9.aa") << body;
    }
    // A count of zero is still the function's own answer, so the sign-out is complete and the
    // token goes.
    cloud.functions["QM7_SocialMediaLogout_v2"] = {200, R"("UNLINKED:0")"};
    Google().SignOut();
    Wait();
    EXPECT_EQ(TQStorage::GetString(AWSManager::kAccountToken), "");

    // A link answered with garbage is no link: the profile goes back to no account.
    for (const std::string& body : garbage) {
        cloud.functions["QM7_SocialMediaLogin_v2"] = {200, body};
        // A fresh limiter for each round. Otherwise the attempts would add up, and a later round
        // could be refused before the garbage is ever fetched.
        Aws().limitOccurrence = TQLimitOccurrence();
        const int failures = Aws().Failures();
        Google().SignIn("ann", "correct horse");
        Wait();
        EXPECT_EQ(Google().lastStatus, SignInStatus::Refused) << body;
        EXPECT_EQ(Aws().Failures(), failures + 1) << body;
        EXPECT_EQ(player.googlePlayerId, "") << body;
        EXPECT_EQ(TQStorage::GetString(AWSManager::kAccountToken), "") << body;
    }
}

TEST_F(AccountManagerTest, AnUnreadableSignInParametersOrRestoreAnswerIsACountedFailure) {
    // The third answer is a proper object without a token: useless for a sign-in but acceptable as
    // parameters.
    const std::string answers[] = {"<html><body>502 Bad Gateway</body></html>", "",
                                   R"({"AccountId":"KA1","AccountName":"ann"})"};
    for (const std::string& body : answers) {
        cloud.functions["KM_AccountSignIn"] = {200, body};
        cloud.functions["QM7_GetParams"] = {200, body};
        Aws().limitOccurrence = TQLimitOccurrence();
        const int failures = Aws().Failures();
        Google().SignIn("ann", "correct horse");
        Wait();
        EXPECT_EQ(Google().lastStatus, SignInStatus::Refused) << body;
        EXPECT_EQ(Player::Instance()->googlePlayerId, "") << body;
        // The sign-in fails for all three answers, so this step adds exactly one.
        EXPECT_EQ(Aws().Failures(), failures + 1) << body;
        Aws().DownloadQM7Params();
        Wait();
        // The last answer is a JSON object: parameters the server may send.
        EXPECT_EQ(Aws().Failures(), failures + (body.starts_with("{") ? 1 : 2)) << body;
    }
    // Set by hand because the failed sign-ins above left no account id in the profile.
    Player::Instance()->googlePlayerId = "KA1";
    cloud.functions["QM7_RestoreFromServer_v2"] = {200, "<html>captive portal</html>"};
    const int failures = Aws().Failures();
    Aws().RestoreFromServer();
    Wait();
    EXPECT_EQ(Aws().Failures(), failures + 1);
    EXPECT_NE(TQStorage::GetString(AWSManager::kCloudLastError).find("QM7_RestoreFromServer_v2"),
              std::string::npos);
}

TEST_F(AccountManagerTest, AppleReportsAnUnsupportedPlatformAndTheInertManagersDoNothing) {
    TQAppleIDManager& apple = *TQAppleIDManager::Instance();
    Aws().Pump();
    apple.SignIn();
    Wait();
    EXPECT_FALSE(apple.IsSupportedPlatform());
    EXPECT_FALSE(apple.IsServiceAvailable());
    // The sign-in on an unsupported platform must end without a link request.
    EXPECT_EQ(Calls("QM7_SocialMediaLogin_v2"), 0);
    EXPECT_FALSE(TQFBManager::Instance()->IsLoggedIn());
    EXPECT_EQ(TQFBManager::Instance()->LoginSuccess(), 0);
    EXPECT_FALSE(TQTWManager::Instance()->IsLoggedIn());
    // The account behind provider 4 is the one reported as available here, in contrast to Apple
    // above.
    EXPECT_TRUE(Google().IsServicesAvailable());
}

} // namespace
} // namespace km
