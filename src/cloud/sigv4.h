// Signature Version 4, computed with OpenSSL: what the backend checks every invocation with.
// It follows the request as it arrived (the signed header list, the body's own hash), so it
// accepts exactly what a correct signer (libcurl's, in our client) produces.
#pragma once

#include <ctime>
#include <map>
#include <optional>
#include <string>

namespace km {

struct SignedRequest {
    std::string method;
    std::string path;                           // as sent, without the query
    std::string query;                          // as sent, without "?"
    std::map<std::string, std::string> headers; // names in lower case
    std::string body;
};

// The parts of an Authorization header "AWS4-HMAC-SHA256 Credential=..., SignedHeaders=..., Signature=...".
struct SigV4Authorization {
    std::string accessKeyId;
    std::string date; // yyyymmdd of the scope
    std::string region;
    std::string service;
    std::string signedHeaders; // "a;b;c"
    std::string signature;     // hex
};

class SigV4 {
public:
    static std::optional<SigV4Authorization> ParseAuthorization(const std::string& header);
    // The hex signature of `request` for the given scope and "x-amz-date" time.
    static std::string Signature(const SignedRequest& request, const SigV4Authorization& auth,
                                 const std::string& amzDate, const std::string& secretKey);

    // Checks a received request against the secret of its access key. `now` is the checker's
    // clock; a request dated more than `maxSkewSeconds` away is stale. Returns why it is refused,
    // or nothing when the signature holds.
    static std::optional<std::string> Verify(const SignedRequest& request, const std::string& secretKey,
                                             std::time_t now, int maxSkewSeconds = 300);

    // "20240101T000000Z" -> seconds since 1970, or nothing.
    static std::optional<std::time_t> ParseAmzDate(const std::string& text);
};

} // namespace km
