// libcurl's signatures checked by our verifier on real requests over loopback HTTP: what the
// client signs is accepted, and a wrong secret, a stale date, a changed body or a missing token
// are refused.
#include "cloud/http_transport.h"
#include "cloud/service_clients.h"
#include "cloud/sigv4.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <mutex>
#include <thread>

namespace km {
namespace {

// Records every request it gets as the verifier sees it.
class CaptureServer {
public:
    CaptureServer() {
        // The handler runs on the server's side while the test waits on its own thread, hence the
        // lock around the shared request. The copy is stored before the handler returns, so a
        // client that has its answer can call Last and find its own request.
        auto record = [this](const httplib::Request& req, httplib::Response& res) {
            SignedRequest s;
            s.method = req.method;
            const auto q = req.target.find('?');
            s.path = req.target.substr(0, q);
            // For "/a?b=1" the path is "/a" and the query "b=1". Without a question mark the
            // position is npos, and adding one would wrap to 0 and copy the whole target into the
            // query.
            s.query = q == std::string::npos ? "" : req.target.substr(q + 1);
            for (const auto& [name, value] : req.headers) {
                std::string lower = name;
                // Header names are case-insensitive in HTTP, and the lookups in these tests use
                // lower case. The unsigned char parameter matters because tolower is undefined for
                // negative values.
                std::transform(lower.begin(), lower.end(), lower.begin(),
                               [](unsigned char c) { return std::tolower(c); });
                s.headers[lower] = value;
            }
            s.body = req.body;
            std::lock_guard lock(mutex);
            last = s;
            res.set_content("{}", "application/json");
        };
        server.Post(".*", record);
        server.Get(".*", record);
        // Binding happens before the thread starts, so the port is already known when Url is first
        // called.
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
    }
    ~CaptureServer() {
        // Stopping makes the listening call return, which lets the join finish. A thread still
        // joinable at its destruction would end the program.
        server.stop();
        thread.join();
    }
    SignedRequest Last() {
        std::lock_guard lock(mutex);
        return last;
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port); }

private:
    httplib::Server server;
    std::thread thread;
    std::mutex mutex;
    SignedRequest last;
    int port = 0;
};

AwsCredentials Credentials(const std::string& token = "session-token-1") {
    AwsCredentials c;
    c.accessKeyId = "KEYID";
    c.secretKey = "the-secret-issued";
    c.sessionToken = token;
    return c;
}

// One real request is captured and then checked again and again, each time with a single thing
// altered, so each refusal has one cause. Verify returns nothing when it accepts and the reason
// when it refuses.
TEST(SigV4, AcceptsWhatLibcurlSignsAndRefusesEveryTamperedForm) {
    CaptureServer server;
    CloudEndpoints endpoints;
    endpoints.functions = server.Url();
    const auto answer =
        FunctionClient::Invoke(endpoints, Credentials(), "updateQM7Record", R"({"PlayerId":"TQ1"})");
    ASSERT_TRUE(answer.ok) << answer.error;
    const SignedRequest request = server.Last();
    const std::time_t now = std::time(nullptr);
    ASSERT_TRUE(request.headers.count("x-amz-security-token"));

    EXPECT_EQ(SigV4::Verify(request, "the-secret-issued", now), std::nullopt);
    EXPECT_EQ(SigV4::Verify(request, "another-secret", now), "the signature does not match");
    // The same request and secret are used, only the clock is an hour on, so age alone causes this
    // refusal.
    EXPECT_EQ(SigV4::Verify(request, "the-secret-issued", now + 3600), "the signature is stale");
    SignedRequest changedBody = request;
    changedBody.body = R"({"PlayerId":"TQ2"})";
    EXPECT_EQ(SigV4::Verify(changedBody, "the-secret-issued", now), "the signature does not match");
    SignedRequest changedToken = request;
    // The token is covered by the signature, so swapping it gives the same reason as a wrong
    // secret.
    changedToken.headers["x-amz-security-token"] = "session-token-2";
    EXPECT_EQ(SigV4::Verify(changedToken, "the-secret-issued", now), "the signature does not match");
    SignedRequest unsignedRequest = request;
    unsignedRequest.headers.erase("authorization");
    EXPECT_EQ(SigV4::Verify(unsignedRequest, "the-secret-issued", now), "the request is not signed");
}

TEST(SigV4, RefusesARequestSignedWithoutASessionToken) {
    CaptureServer server;
    CloudEndpoints endpoints;
    endpoints.functions = server.Url();
    // The capture server answers everything with an empty JSON object, so the call succeeds here
    // and the refusal comes from the verifier alone.
    ASSERT_TRUE(FunctionClient::Invoke(endpoints, Credentials(""), "QM7_GetParams", "{}").ok);
    const auto why = SigV4::Verify(server.Last(), "the-secret-issued", std::time(nullptr));
    ASSERT_TRUE(why.has_value());
    EXPECT_NE(why->find("x-amz-security-token"), std::string::npos) << *why;
}

TEST(SigV4, ObjectRequestsCarryTheContentHashTheSignatureCovers) {
    CaptureServer server;
    CloudEndpoints endpoints;
    endpoints.objects = server.Url();
    ObjectClient::Get(endpoints, Credentials(), "bucket", "qm7leaderboard_alltime_v3.txt");
    const SignedRequest request = server.Last();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.path, "/bucket/qm7leaderboard_alltime_v3.txt");
    ASSERT_TRUE(request.headers.count("x-amz-content-sha256"));
    EXPECT_EQ(request.headers.at("x-amz-content-sha256"), Sha256Hex(""));
    const auto auth = SigV4::ParseAuthorization(request.headers.at("authorization"));
    ASSERT_TRUE(auth);
    EXPECT_EQ(auth->service, "s3");
    // It is not enough that the hash header is sent: it must be in the signed list, or it could be
    // changed without breaking the signature.
    EXPECT_NE(auth->signedHeaders.find("x-amz-content-sha256"), std::string::npos);
    EXPECT_EQ(SigV4::Verify(request, "the-secret-issued", std::time(nullptr)), std::nullopt);
}

TEST(HttpTransport, PlainHttpOnlyForThisMachine) {
    struct Case {
        const char* url;
        bool allowed;
    };
    // Plain http passes only for loopback hosts, and the host is compared whole:
    // 127.0.0.1.example.org begins like a loopback address but is refused. Other schemes are
    // refused even for this machine.
    for (const Case& c :
         {Case{"https://cloud.example.org/", true}, Case{"http://127.0.0.1:9/", true},
          Case{"http://localhost:9/x", true}, Case{"http://[::1]:9/", true},
          Case{"http://cloud.example.org/", false}, Case{"http://127.0.0.1.example.org/", false},
          Case{"ftp://127.0.0.1/", false}, Case{"file:///etc/passwd", false}}) {
        EXPECT_EQ(!HttpTransport::RefuseUrl(c.url).has_value(), c.allowed) << c.url;
    }
    HttpRequest request;
    request.url = "http://cloud.example.org/";
    // Perform applies the same rule itself and reports the refusal as status 0 with a reason, like
    // a request that got no answer.
    const HttpResponse response = HttpTransport::Perform(request);
    EXPECT_EQ(response.status, 0);
    EXPECT_NE(response.error.find("plain http"), std::string::npos);
}

} // namespace
} // namespace km
