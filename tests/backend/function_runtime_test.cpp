// The hosted custom-runtime loop against a fake runtime interface: the caller's identity comes
// from the invocation, a refusal goes to the error address.
#include "backend/function_runtime.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <mutex>
#include <thread>

namespace km::backend {
namespace {

// Serves the runtime interface from a loopback HTTP server on its own thread: a GET hands out
// payload and identityHeader under a new request id, a POST is kept in posted.
// FunctionRuntime::Next fetches one invocation, runs the named function and posts the result, so a
// test sets the fields, calls Next and reads posted. The handlers take the mutex; the tests touch
// the fields between calls to Next, when no request is under way.
class FakeRuntime {
public:
    FakeRuntime() {
        server.Get("/2018-06-01/runtime/invocation/next",
                   [this](const httplib::Request&, httplib::Response& res) {
                       std::lock_guard lock(mutex);
                       res.set_header("Lambda-Runtime-Aws-Request-Id", "req-" + std::to_string(++served));
                       res.set_header("Lambda-Runtime-Cognito-Identity", identityHeader);
                       res.set_content(payload, "application/json");
                   });
        server.Post(R"(/2018-06-01/runtime/invocation/([^/]+)/(response|error))",
                    [this](const httplib::Request& req, httplib::Response& res) {
                        std::lock_guard lock(mutex);
                        posted =
                            std::string(req.matches[1]) + " " + std::string(req.matches[2]) + " " + req.body;
                        res.status = 202;
                    });
        // Binding before the thread starts makes the port known to Api at once.
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
    }
    ~FakeRuntime() {
        // listen_after_bind returns after stop, so joining first would wait forever.
        server.stop();
        thread.join();
    }
    std::string Api() const { return "127.0.0.1:" + std::to_string(port); }

    std::mutex mutex;
    std::string identityHeader;
    std::string payload;
    std::string posted;
    int served = 0;

private:
    httplib::Server server;
    std::thread thread;
    int port = 0;
};

TEST(FunctionRuntime, RunsTheHandlerForTheInvocationsIdentity) {
    FakeRuntime fake;
    MemoryTableStore tables;
    Functions functions(tables, 5000000);
    FunctionRuntime runtime(fake.Api(), "QM7_CheckThisWeekLeaderboardRecord_v3", functions);
    tables.Put(kRecordsTable, {{"PlayerId", "TQ1"}, {"Identities", "us-east-1:abc"}});
    fake.payload = R"({"ClientVersion":"0.1.0","PlayerId":"TQ1"})";

    fake.identityHeader = R"({"cognitoIdentityId":"us-east-1:abc","cognitoIdentityPoolId":"p"})";
    ASSERT_TRUE(runtime.Next());
    // The record has no weekly figures, which read as 0; the body is a JSON string, quotes
    // included.
    EXPECT_EQ(fake.posted, R"(req-1 response "WEEKLYSCORE:0,WEEKLYSTAR:0")");

    fake.identityHeader = R"({"cognitoIdentityId":"us-east-1:someone-else"})";
    // A refusal still returns true: the invocation was answered and the loop can go on.
    ASSERT_TRUE(runtime.Next());
    EXPECT_EQ(fake.posted.rfind("req-2 error ", 0), 0u) << fake.posted;

    fake.identityHeader = "";
    ASSERT_TRUE(runtime.Next());
    EXPECT_NE(fake.posted.find("no identity"), std::string::npos) << fake.posted;
}

TEST(FunctionRuntime, StopsWhenTheInterfaceIsGone) {
    MemoryTableStore tables;
    Functions functions(tables, 5000000);
    FunctionRuntime runtime("127.0.0.1:1", "QM7_GetParams", functions);
    // False is the sign that no invocation could be fetched, unlike a refused one.
    EXPECT_FALSE(runtime.Next());
}

} // namespace
} // namespace km::backend
