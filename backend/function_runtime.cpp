/*
 * Fetches one invocation at a time over HTTP, runs it through Functions with the caller's
 * identity, and posts the outcome under the same request id. Run repeats this until it is told to
 * stop or a round fails.
 */
#include "backend/function_runtime.h"

#include "cloud/utc_clock.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

namespace km::backend {

namespace {

constexpr const char* kNext = "/2018-06-01/runtime/invocation/next";
constexpr const char* kInvocation = "/2018-06-01/runtime/invocation/";
constexpr const char* kRequestIdHeader = "Lambda-Runtime-Aws-Request-Id";
constexpr const char* kIdentityHeader = "Lambda-Runtime-Cognito-Identity";
// The next invocation may be long in coming: the interface holds the request open.
constexpr int kNextTimeoutSeconds = 3600;

} // namespace

// Parsing without exceptions turns a missing or broken header into a value that is no object, and
// so into an empty identity.
std::string FunctionRuntime::IdentityOf(const std::string& header) {
    const auto json = nlohmann::json::parse(header, nullptr, false);
    if (json.is_object() && json.contains("cognitoIdentityId") && json["cognitoIdentityId"].is_string()) {
        return json["cognitoIdentityId"].get<std::string>();
    }
    return "";
}

// Also false on an unexpected status, a missing request id or an answer that was not accepted. A
// failed handler is no failure here: its error is posted and the loop goes on.
bool FunctionRuntime::Next() {
    httplib::Client client("http://" + api);
    // The client's default read timeout is far shorter and would end Run during a quiet spell.
    client.set_read_timeout(kNextTimeoutSeconds, 0);
    const auto next = client.Get(kNext);
    if (!next || next->status != 200) {
        return false;
    }
    const std::string requestId = next->get_header_value(kRequestIdHeader);
    if (requestId.empty()) {
        return false;
    }
    // An invocation without an identity gets no record of anyone's: every handler refuses it.
    const std::string identity = IdentityOf(next->get_header_value(kIdentityHeader));
    const FunctionOutcome outcome = functions.Invoke(function, identity, next->body, UtcClock::Now());
    const std::string path = std::string(kInvocation) + requestId + (outcome.failed ? "/error" : "/response");
    const auto posted = client.Post(path.c_str(), outcome.body, "application/json");
    return posted && posted->status >= 200 && posted->status < 300;
}

void FunctionRuntime::Run(const std::atomic<bool>& stop) {
    // `stop` is read only between invocations, so a waiting fetch can delay the end by up to an
    // hour.
    while (!stop && Next()) {
    }
}

} // namespace km::backend
