// The answers of the four hosted services as the clients read them: the identity pool (an
// identity, credentials), a function invocation (its payload and error header), the object
// service (an object, a bucket created) and the table service (one call, a scan page after page).
// Input: one byte picks the call, one the status and the function-error header, the rest is the
// answer's body; a scan is answered page after page with the body's parts between lines "--".
// A call succeeds only with a complete answer and otherwise says why; a scan ends.
#include "cloud/http_transport.h"
#include "cloud/service_clients.h"
#include "fuzz/fuzz_target.h"

#include <vector>

KEYMAZE_FUZZ_TARGET(service_answers) {
    using namespace km;
    if (size < 2) {
        return 0;
    }
    const int call = data[0] % 9;
    constexpr int kStatuses[] = {200, 200, 200, 200, 400, 403, 404, 500, 0, 302};
    const int status = kStatuses[(data[1] & 0x7f) % std::size(kStatuses)];
    const bool functionError = (data[1] & 0x80) != 0;
    const std::string body(fuzz::Text(data + 2, size - 2));

    std::vector<std::string> pages;
    for (std::size_t start = 0;;) {
        const std::size_t cut = body.find("\n--\n", start);
        pages.push_back(body.substr(start, cut == std::string::npos ? std::string::npos : cut - start));
        if (cut == std::string::npos) {
            break;
        }
        start = cut + 4;
    }
    std::size_t requests = 0;
    HttpTransport::SetResponderForTests([&](const HttpRequest&) {
        HttpResponse response;
        response.status = status;
        if (status == 0) {
            response.error = "connection refused";
        }
        response.body = pages[requests % pages.size()];
        if (functionError) {
            response.headers["x-amz-function-error"] = "Unhandled";
        }
        ++requests;
        return response;
    });

    CloudEndpoints endpoints;
    endpoints.identity = endpoints.functions = endpoints.objects = endpoints.table = "http://127.0.0.1:9";
    AwsCredentials credentials{"AKID", "secret", "token", 0};
    auto outcome = [](const auto& result) {
        fuzz::Check(result.ok == result.error.empty(), "a result is both ok and failed, or neither");
    };
    switch (call) {
    case 0: {
        const auto id = IdentityClient::GetId(endpoints, "pool");
        outcome(id);
        fuzz::Check(!id.ok || !id.value.empty(), "an empty identity accepted");
        break;
    }
    case 1: {
        const auto c = IdentityClient::GetCredentialsForIdentity(endpoints, "id");
        outcome(c);
        fuzz::Check(c.ok ? !c.value.Empty() && !c.value.sessionToken.empty() : c.value.Empty(),
                    "incomplete credentials accepted, or kept after a failure");
        break;
    }
    case 2: {
        const auto answer = FunctionClient::Invoke(endpoints, credentials, "QM7_GetParams", "{}");
        outcome(answer);
        fuzz::Check(!answer.ok || answer.value.functionError.empty(),
                    "a failed function reported as success");
        break;
    }
    case 3:
        outcome(ObjectClient::Get(endpoints, credentials, "bucket", "board.json"));
        break;
    case 4:
        outcome(ObjectClient::Put(endpoints, credentials, "bucket", "board.json", "{}", "application/json"));
        break;
    case 5:
        outcome(ObjectClient::CreateBucket(endpoints, credentials, "bucket"));
        break;
    case 6: {
        const auto answer = TableClient::Call(endpoints, credentials, "GetItem", {{"TableName", "t"}});
        outcome(answer);
        fuzz::Check(!answer.ok || answer.value.is_object(), "a table answer that is not an object accepted");
        break;
    }
    default: {
        const auto scan = TableClient::ScanAll(endpoints, credentials, "t", "PlayerName", call == 7 ? 0 : 25);
        outcome(scan);
        fuzz::Check(requests <= pages.size() + 1, "a scan asked again for a page it had");
        break;
    }
    }
    HttpTransport::SetResponderForTests(nullptr);
    return 0;
}
