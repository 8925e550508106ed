// keymaze-backend's HTTP side on a free loopback port with an in-memory store: the identity
// endpoints as the client reads them, and invocations accepted only with the issued secret.
#include "backend/server.h"

#include "cloud/service_clients.h"

#include <gtest/gtest.h>

#include <thread>

namespace km::backend {
namespace {

// Runs a real BackendServer on a second thread for each test and talks to it over HTTP. SetUp
// fills the in-memory tables, binds, starts the listening thread and points both client endpoints
// at the bound port. SignIn trades the pool id for an identity and the identity for credentials,
// which the invocations then carry. TearDown has to stop the server before it joins, since the
// thread stays inside Listen until then.
class ServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        config.identityPoolId = "us-east-1:pool";
        config.issuedKeyId = "ISSUED";
        config.port = 0;
        server = std::make_unique<BackendServer>(config, tables, nullptr);
        ASSERT_TRUE(PrepareStores(tables, nullptr, "", nullptr, 1));
        // Bind runs here and not in the thread, so the real port behind the configured 0 is known
        // before the endpoint URLs are built from it.
        const int port = server->Bind();
        ASSERT_GT(port, 0);
        thread = std::thread([this] { server->Listen(); });
        endpoints.identity = endpoints.functions = "http://127.0.0.1:" + std::to_string(port);
    }
    void TearDown() override {
        server->Stop();
        thread.join();
    }
    // Uses EXPECT because ASSERT cannot return from a function with a result; after a failed step
    // the test goes on with whatever value came back.
    AwsCredentials SignIn() {
        const auto id = IdentityClient::GetId(endpoints, "us-east-1:pool");
        EXPECT_TRUE(id.ok) << id.error;
        const auto credentials = IdentityClient::GetCredentialsForIdentity(endpoints, id.value);
        EXPECT_TRUE(credentials.ok) << credentials.error;
        return credentials.value;
    }

    BackendConfig config;
    // Declared before the server that is constructed with it, so it is destroyed after the server.
    MemoryTableStore tables;
    std::unique_ptr<BackendServer> server;
    std::thread thread;
    CloudEndpoints endpoints;
};

TEST_F(ServerTest, InvocationsNeedTheIssuedSecretAndToken) {
    const AwsCredentials good = SignIn();
    EXPECT_EQ(good.accessKeyId, "ISSUED");
    const auto answer =
        FunctionClient::Invoke(endpoints, good, "QM7_GetParams", R"({"ClientVersion":"0.1.0"})");
    EXPECT_TRUE(answer.ok) << answer.error;
    EXPECT_EQ(answer.value.payload, "{}");

    // Each copy spoils one field and keeps the issued key id, so a 403 can only come from that
    // field.
    AwsCredentials wrongSecret = good;
    wrongSecret.secretKey = "guessed";
    AwsCredentials noToken = good;
    noToken.sessionToken.clear();
    AwsCredentials otherToken = good;
    otherToken.sessionToken = "0123";
    for (const AwsCredentials& bad : {wrongSecret, noToken, otherToken}) {
        const auto refused = FunctionClient::Invoke(endpoints, bad, "QM7_GetParams", "{}");
        EXPECT_FALSE(refused.ok);
        EXPECT_EQ(refused.status, 403) << refused.error;
    }
    // A refused function answers 200 with the error header, which the client treats as a failure.
    const auto failed = FunctionClient::Invoke(endpoints, good, "updateQM7Record", R"({"PlayerId":"x"})");
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.status, 200);
    EXPECT_FALSE(failed.value.functionError.empty());
    // The credentials are good here, so the 404 is about the function's name and not about who
    // asks.
    EXPECT_EQ(FunctionClient::Invoke(endpoints, good, "NoSuchFunction", "{}").status, 404);
}

TEST_F(ServerTest, UnknownPoolsAndIdentitiesGetNoCredentials) {
    EXPECT_EQ(IdentityClient::GetId(endpoints, "us-east-1:other").status, 400);
    // This id has the pool's region prefix, but GetId never handed it out.
    EXPECT_EQ(IdentityClient::GetCredentialsForIdentity(endpoints, "us-east-1:made-up").status, 400);
}

TEST_F(ServerTest, AWronglyTypedIdentityFieldIsAClientErrorNamingTheField) {
    struct Case {
        const char* operation;
        const char* body;
        const char* field;
    };
    // The wrong types are number, null, array, object and boolean; null counts as a wrong type
    // too.
    const Case cases[] = {
        {"GetId", R"({"IdentityPoolId":5})", "IdentityPoolId"},
        {"GetId", R"({"IdentityPoolId":null})", "IdentityPoolId"},
        {"GetId", R"({"IdentityPoolId":["us-east-1:pool"]})", "IdentityPoolId"},
        {"GetCredentialsForIdentity", R"({"IdentityId":7})", "IdentityId"},
        {"GetCredentialsForIdentity", R"({"IdentityId":{"S":"us-east-1:x"}})", "IdentityId"},
        {"GetCredentialsForIdentity", R"({"IdentityId":true})", "IdentityId"},
    };
    for (const Case& c : cases) {
        // The request is built by hand because IdentityClient takes the id as a string and could
        // not send these bodies.
        HttpRequest request;
        request.url = endpoints.identity + "/";
        request.headers["Content-Type"] = "application/x-amz-json-1.1";
        request.headers["X-Amz-Target"] = std::string("AWSCognitoIdentityService.") + c.operation;
        request.body = c.body;
        const HttpResponse response = HttpTransport::Perform(request);
        EXPECT_EQ(response.status, 400) << c.body;
        // With false as the last argument a body that is not JSON gives a discarded value instead
        // of an exception, and the is_object check then stops the test before value() could throw.
        const auto answer = nlohmann::json::parse(response.body, nullptr, false);
        ASSERT_TRUE(answer.is_object()) << c.body;
        EXPECT_EQ(answer.value("__type", ""), "SerializationException") << c.body;
        EXPECT_NE(answer.value("message", "").find(std::string("\"") + c.field + "\""), std::string::npos)
            << answer.dump();
    }
    // The well-typed requests still work after them.
    EXPECT_EQ(SignIn().accessKeyId, "ISSUED");
}

} // namespace
} // namespace km::backend
