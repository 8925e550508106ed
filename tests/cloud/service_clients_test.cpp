// What the service clients take for a success: the answers the hosted services and the local
// emulators give, and none of the 200s that only look like them.
#include "cloud/http_transport.h"
#include "cloud/service_clients.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace km {
namespace {

// Puts a scripted responder in place of the network, so each test decides exactly which answers a
// client sees and in what order.
class ServiceClientsTest : public ::testing::Test {
protected:
    void SetUp() override {
        endpoints.identity = endpoints.functions = endpoints.objects = endpoints.table = "http://127.0.0.1:9";
    }
    // The responder captures the fixture, so it has to be taken out before the fixture is
    // destroyed.
    void TearDown() override { HttpTransport::SetResponderForTests(nullptr); }
    // Answers the requests one after another with `answers` (the last one again when they run out).
    void Answer(std::vector<HttpResponse> answers) {
        HttpTransport::SetResponderForTests([this, answers](const HttpRequest&) {
            // With two answers, requests 0, 1 and 2 get answers 0, 1 and 1. The list must not be
            // empty, since there would be no last answer to repeat.
            const HttpResponse response = answers[std::min(requests, answers.size() - 1)];
            ++requests;
            return response;
        });
    }
    static HttpResponse Response(int status, const std::string& body,
                                 std::map<std::string, std::string> headers = {}) {
        HttpResponse response;
        response.status = status;
        response.body = body;
        response.headers = std::move(headers);
        // Status 0 stands for a request that got no HTTP answer at all, so it comes with an error
        // text instead.
        if (status == 0) {
            response.error = "connection refused";
        }
        return response;
    }

    CloudEndpoints endpoints;
    AwsCredentials credentials{"AKID", "secret", "token", 0};
    std::size_t requests = 0;
};

// Success needs both a good status and an ETag that is not empty: the 403 case carries an ETag and
// must still fail. The form of the ETag does not matter.
TEST_F(ServiceClientsTest, AnObjectIsStoredOnlyWhenTheAnswerCarriesItsETag) {
    struct Case {
        const char* what;
        HttpResponse answer;
        bool ok;
    };
    const Case cases[] = {
        {"the service's answer", Response(200, "", {{"etag", "\"5d41402abc4b2a76b9719d911017c592\""}}), true},
        {"an ETag the service did not take from the content",
         Response(200, "", {{"etag", "\"ab12-3\""}, {"x-amz-version-id", "v1"}}), true},
        {"a 200 with nothing", Response(200, ""), false},
        {"a proxy's page", Response(200, "<html><body>Welcome to the network</body></html>"), false},
        {"an empty ETag", Response(200, "", {{"etag", ""}}), false},
        {"a refusal", Response(403, "<Error><Code>AccessDenied</Code></Error>", {{"etag", "\"x\""}}), false},
        {"no answer", Response(0, ""), false},
    };
    for (const Case& c : cases) {
        // The script holds one answer, so the request counter can run on between cases without
        // changing what is served.
        Answer({c.answer});
        const auto put =
            ObjectClient::Put(endpoints, credentials, "bucket", "board.txt", "hello", "text/plain");
        EXPECT_EQ(put.ok, c.ok) << c.what;
        EXPECT_EQ(put.value, c.ok) << c.what;
        EXPECT_EQ(put.error.empty(), c.ok) << c.what << ": " << put.error;
        if (!c.ok) {
            // A failure has to name the object, so that the message alone tells which upload went
            // wrong.
            EXPECT_NE(put.error.find("board.txt"), std::string::npos) << c.what << ": " << put.error;
        }
    }
}

// The scan goes on as long as a page carries LastEvaluatedKey. In the two-page case the first page
// has the key and the second has none, so two requests give two items.
TEST_F(ServiceClientsTest, AScanPageWithoutItsItemsFailsTheWholeScan) {
    const auto page = [](const std::string& body) { return Response(200, body); };
    struct Case {
        const char* what;
        std::vector<HttpResponse> pages;
        bool ok;
        std::size_t items;
    };
    const Case cases[] = {
        {"one page", {page(R"({"Items":[{"PlayerName":{"S":"a"}}],"Count":1})")}, true, 1},
        {"an empty table", {page(R"({"Items":[],"Count":0,"ScannedCount":0})")}, true, 0},
        {"two pages",
         {page(R"({"Items":[{"PlayerName":{"S":"a"}}],"LastEvaluatedKey":{"PlayerName":{"S":"a"}}})"),
          page(R"({"Items":[{"PlayerName":{"S":"b"}}]})")},
         true,
         2},
        {"no items at all", {page(R"({"Count":3})")}, false, 0},
        {"items that are no list", {page(R"({"Items":{"PlayerName":{"S":"a"}}})")}, false, 0},
        {"a later page without items",
         {page(R"({"Items":[{"PlayerName":{"S":"a"}}],"LastEvaluatedKey":{"PlayerName":{"S":"a"}}})"),
          page("{}")},
         false,
         0},
        {"a continuation key that is no key",
         {page(R"({"Items":[{"PlayerName":{"S":"a"}}],"LastEvaluatedKey":"next"})")},
         false,
         0},
    };
    for (const Case& c : cases) {
        // Each case must start from its first page again. Without the reset, a case with several
        // pages would begin at a later one.
        requests = 0;
        Answer(c.pages);
        const auto scan = TableClient::ScanAll(endpoints, credentials, "QM7_VIP_Players", "PlayerName", 0);
        EXPECT_EQ(scan.ok, c.ok) << c.what << ": " << scan.error;
        // A failed scan hands back nothing, not even what earlier pages held: in the case with a
        // bad later page one item was already read, yet zero are expected.
        EXPECT_EQ(scan.value.size(), c.items) << c.what;
        EXPECT_EQ(scan.error.empty(), c.ok) << c.what;
    }
}

} // namespace
} // namespace km
