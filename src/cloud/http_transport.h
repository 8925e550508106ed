// One HTTP exchange with a cloud service, signed the way the hosted services want it: libcurl's
// own Signature Version 4 with the session token header. HTTPS with certificate and host checks
// always on; plain http is refused unless the endpoint is this machine (the local stack).
// Perform blocks: call it from the cloud worker thread (or a command / the backend), never
// from the game's frame.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace km {

// Temporary credentials handed out by the identity service. Never logged, never stored.
struct AwsCredentials {
    std::string accessKeyId;
    std::string secretKey;
    std::string sessionToken;
    long long expiresAtUnix = 0;

    bool Empty() const { return accessKeyId.empty() || secretKey.empty(); }
};

struct HttpRequest {
    std::string method = "POST";
    std::string url;
    std::map<std::string, std::string> headers;
    std::string body;
    // Signing scope; no signature when `credentials` is empty.
    std::string region;
    std::string service;
    std::optional<AwsCredentials> credentials;
    double timeoutSeconds = 10.0;
};

struct HttpResponse {
    int status = 0;                             // 0: no answer (see `error`)
    std::map<std::string, std::string> headers; // names in lower case
    std::string body;
    std::string error; // transport failure, empty when an answer arrived

    bool Answered() const { return status != 0; }
    std::string Header(const std::string& lowerName) const;
};

class HttpTransport {
public:
    // Performs the request. `abort` (optional) is polled during the transfer; when it turns
    // true the transfer stops with an error.
    static HttpResponse Perform(const HttpRequest& request, const std::atomic<bool>* abort = nullptr);

    // True for http(s)://127.x.x.x, localhost and [::1] endpoints.
    static bool IsLoopbackUrl(const std::string& url);
    // Why the URL may not be used ("plain http is only allowed for this machine", ...), or nothing.
    static std::optional<std::string> RefuseUrl(const std::string& url);

    // Fuzz targets answer the clients' requests themselves: while set, Perform hands every request
    // (after the URL check) to it instead of the network. Not thread-safe; nullptr restores it.
    using Responder = std::function<HttpResponse(const HttpRequest&)>;
    static void SetResponderForTests(Responder responder);
};

} // namespace km
