// The game plays on whatever the backend does: the real backend under a bounded load of other
// players, reached by the game through a proxy that passes, answers garbage, holds every request
// (slow) or is stopped. Rooms are booked all along; every fault is a failed request that changes
// nothing, and once the backend answers again the next upload brings the record up to date.
#include "../progress/progress_fixture.h"
#include "backend/server.h"
#include "cloud/service_clients.h"
#include "engine/core/settings.h"
#include "online/aws_manager.h"
#include "progress/player.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace km::backend {
namespace {

enum class Fault { Pass, Garbage, Slow };

// Forwards every request to the backend as it came (its signed Host header included), or
// fails it the way the fault says.
class FaultProxy {
public:
    FaultProxy(int backendPort, int port = 0) : backendPort(backendPort) {
        auto handle = [this](const httplib::Request& req, httplib::Response& res) { Handle(req, res); };
        server.Post(".*", handle);
        server.Get(".*", handle);
        server.Put(".*", handle);
        this->port = port == 0 ? server.bind_to_any_port("127.0.0.1")
                               : (server.bind_to_port("127.0.0.1", port) ? port : -1);
        thread = std::thread([this] { server.listen_after_bind(); });
    }
    ~FaultProxy() {
        Release();
        server.stop();
        thread.join();
    }
    void Set(Fault f) {
        std::lock_guard lock(mutex);
        fault = f;
    }
    // Lets the held requests go (as garbage-free failures: 503).
    void Release() {
        std::lock_guard lock(mutex);
        released = true;
        wake.notify_all();
    }
    int Port() const { return port; }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port); }

private:
    void Handle(const httplib::Request& req, httplib::Response& res) {
        std::unique_lock lock(mutex);
        const Fault now = fault;
        if (now == Fault::Slow) {
            wake.wait(lock, [this] { return released; });
            res.status = 503;
            return;
        }
        if (now == Fault::Garbage) {
            std::string noise(64 + random() % 512, '\0');
            for (char& c : noise) {
                c = static_cast<char>(random() % 256);
            }
            res.status = 200;
            res.set_content(noise, "application/json");
            return;
        }
        lock.unlock();
        httplib::Client backend("127.0.0.1", backendPort);
        httplib::Headers headers;
        for (const auto& [name, value] : req.headers) {
            // httplib's own notes of the connection, and what the client recomputes.
            if (name != "REMOTE_ADDR" && name != "REMOTE_PORT" && name != "LOCAL_ADDR" &&
                name != "LOCAL_PORT" && name != "Content-Length" && name != "Connection") {
                headers.emplace(name, value);
            }
        }
        const std::string type = req.get_header_value("Content-Type");
        const auto answer = req.method == "GET" ? backend.Get(req.target, headers)
                                                : backend.Post(req.target, headers, req.body, type);
        if (!answer) {
            res.status = 502;
            return;
        }
        res.status = answer->status;
        for (const auto& [name, value] : answer->headers) {
            if (name != "Content-Length" && name != "Content-Type") {
                res.set_header(name, value);
            }
        }
        res.set_content(answer->body, answer->get_header_value("Content-Type"));
    }

    int backendPort;
    int port = 0;
    httplib::Server server;
    std::thread thread;
    std::mutex mutex;
    std::condition_variable wake;
    Fault fault = Fault::Pass;
    bool released = false;
    std::mt19937 random{7};
};

class BackendFaultsTest : public test::ProgressFixture {
protected:
    void SetUp() override {
        ProgressFixture::SetUp();
        config.identityPoolId = "us-east-1:pool";
        config.issuedKeyId = "ISSUED";
        backend = std::make_unique<BackendServer>(config, tables, nullptr);
        ASSERT_TRUE(PrepareStores(tables, nullptr, "", nullptr, 1));
        backendPort = backend->Bind();
        ASSERT_GT(backendPort, 0);
        backendThread = std::thread([this] { backend->Listen(); });
        proxy = std::make_unique<FaultProxy>(backendPort);
        ASSERT_GT(proxy->Port(), 0);
        AWSManager::ResetForTests();
        Settings::Set("cloudEnabled", "true");
        Settings::Set("IdentityPoolId", config.identityPoolId);
        Settings::Set("leaderboardBucket", "bucket");
        Settings::Set("cloudTimeoutSeconds", "1");
        for (const char* key : {"cloudIdentityEndpoint", "cloudFunctionsEndpoint", "cloudObjectsEndpoint",
                                "cloudTableEndpoint"}) {
            Settings::Set(key, proxy->Url());
        }
    }
    void TearDown() override {
        proxy.reset();
        backend->Stop();
        backendThread.join();
        Settings::Reset();
        ProgressFixture::TearDown();
    }

    // A room won and booked as the game books it; the upload goes out on its own.
    static void Book(Player& player, int room) {
        player.gameLevel = room;
        player.levelScore = 1000 + 10 * room;
        ASSERT_TRUE(player.LevelCompleted(CompletedRoom{1000 + 10 * room, 1, 1}).saved);
    }
    static AWSManager& Aws() { return *AWSManager::Instance(); }
    long long BackendTotal(const Player& player) {
        const auto record = tables.Get(kRecordsTable, player.tqPlayerId);
        return record ? record->value("TotalScore", -1LL) : -1;
    }

    BackendConfig config;
    MemoryTableStore tables;
    std::unique_ptr<BackendServer> backend;
    std::thread backendThread;
    int backendPort = 0;
    std::unique_ptr<FaultProxy> proxy;
};

// Other players upload straight to the backend, a bounded number of rooms each.
class Load {
public:
    Load(int port, int players, int uploads) {
        CloudEndpoints endpoints;
        endpoints.identity = endpoints.functions = "http://127.0.0.1:" + std::to_string(port);
        for (int p = 0; p < players; ++p) {
            threads.emplace_back([this, endpoints, p, uploads] {
                const auto id = IdentityClient::GetId(endpoints, "us-east-1:pool");
                const auto credentials = IdentityClient::GetCredentialsForIdentity(endpoints, id.value);
                std::string rooms = "100|1|";
                for (int i = 1; i < 100; ++i) {
                    rooms += "0|0|";
                }
                for (int u = 1; u <= uploads; ++u) {
                    const nlohmann::json payload = {
                        {"ClientVersion", "0.1.0"}, {"PlayerId", "LOAD" + std::to_string(p)},
                        {"FBPlayerId", ""},         {"TWPlayerId", ""},
                        {"WeeklyScore", 0},         {"WeeklyStar", 0},
                        {"DeltaScore", 10},         {"DeltaStar", 0},
                        {"PlayerName", "Load"},     {"CurrentStage", 1},
                        {"TotalScore", 100 + u},    {"StageLevelInfo", rooms},
                        {"AchievementInfo", ""},    {"TotalStar", 1}};
                    const auto answer = FunctionClient::Invoke(endpoints, credentials.value,
                                                               "updateQM7Record", payload.dump());
                    (answer.ok ? ok : failed)++;
                }
            });
        }
    }
    ~Load() { Join(); }
    void Join() {
        for (auto& t : threads) {
            if (t.joinable()) {
                t.join();
            }
        }
    }
    std::atomic<int> ok{0};
    std::atomic<int> failed{0};

private:
    std::vector<std::thread> threads;
};

TEST_F(BackendFaultsTest, TheGamePlaysOnThroughGarbageSlowAndStoppedAndCatchesUpAfter) {
    Load load(backendPort, 4, 60);
    Player& player = *Player::Instance();
    AWSManager::AttachToProfile();
    Aws();

    Book(player, 0);
    ASSERT_TRUE(Aws().WaitForRequests(10));
    EXPECT_EQ(Aws().Failures(), 0);
    EXPECT_EQ(BackendTotal(player), player.totalScore);

    // Garbage answers change nothing of the profile.
    proxy->Set(Fault::Garbage);
    Book(player, 1);
    const long long weekly = player.thisWeekScore;
    ASSERT_TRUE(Aws().WaitForRequests(10));
    EXPECT_EQ(player.thisWeekScore, weekly);
    EXPECT_EQ(Aws().Failures(), 1); // a 200 full of garbage is no upload
    const long long beforeFaults = BackendTotal(player);
    EXPECT_LT(beforeFaults, player.totalScore);
    int failures = Aws().Failures();

    // Held requests: the rooms go on being booked while the uploads wait, then time out.
    proxy->Set(Fault::Slow);
    Book(player, 2);
    Book(player, 3);
    Book(player, 4);
    EXPECT_EQ(player.gamePlayed, 5);
    ASSERT_TRUE(Aws().WaitForRequests(20));
    EXPECT_EQ(Aws().Failures(), failures + 3);
    proxy->Release();

    // Stopped: nothing listens on its port.
    const int port = proxy->Port();
    proxy.reset();
    Book(player, 5);
    ASSERT_TRUE(Aws().WaitForRequests(10));
    EXPECT_EQ(Aws().Failures(), failures + 4);
    failures = Aws().Failures();
    EXPECT_EQ(BackendTotal(player), beforeFaults);

    // Back: the next upload carries the profile's totals.
    proxy = std::make_unique<FaultProxy>(backendPort, port);
    ASSERT_EQ(proxy->Port(), port);
    Book(player, 6);
    ASSERT_TRUE(Aws().WaitForRequests(10));
    EXPECT_EQ(Aws().Failures(), failures);
    EXPECT_EQ(BackendTotal(player), player.totalScore);
    EXPECT_EQ(player.gamePlayed, 7);
    EXPECT_EQ(player.totalScore, 7 * 1000 + 10 * (0 + 1 + 2 + 3 + 4 + 5 + 6));

    load.Join();
    EXPECT_EQ(load.ok, 4 * 60);
    EXPECT_EQ(load.failed, 0);
    for (int p = 0; p < 4; ++p) {
        const auto record = tables.Get(kRecordsTable, "LOAD" + std::to_string(p));
        ASSERT_TRUE(record);
        EXPECT_EQ(record->value("WeeklyScore", 0LL), 10 * 60);
    }
}

} // namespace
} // namespace km::backend
