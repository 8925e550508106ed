// The backend's signature check on a request as it arrived: the Authorization header, the date,
// the signed headers and the body. Input: the method, the path and the query on the first three
// lines, then "name: value" header lines up to an empty line, then the body. Whatever arrives is
// accepted or refused with a reason; a request signed with the right secret is accepted once its
// signature is put in, and refused again when its body changes.
#include "cloud/sigv4.h"
#include "fuzz/fuzz_target.h"

#include <algorithm>
#include <cctype>

KEYMAZE_FUZZ_TARGET(request_signature) {
    using namespace km;
    const std::string secret = "fuzz secret";
    std::string_view text = fuzz::Text(data, size);
    auto line = [&]() {
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::string part(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
        return part;
    };
    SignedRequest request;
    request.method = line();
    request.path = line();
    request.query = line();
    for (std::string header = line(); !header.empty(); header = line()) {
        const std::size_t colon = header.find(':');
        std::string name = header.substr(0, colon);
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        const std::size_t start =
            colon == std::string::npos ? header.size() : header.find_first_not_of(' ', colon + 1);
        request.headers[name] = start == std::string::npos ? "" : header.substr(start);
    }
    request.body = std::string(text);

    const auto date = request.headers.count("x-amz-date") ? SigV4::ParseAmzDate(request.headers["x-amz-date"])
                                                          : std::nullopt;
    // The checker's clock is the request's own date, so a well-formed request is never stale.
    const std::time_t now = date.value_or(1767787200);
    const auto refused = SigV4::Verify(request, secret, now);
    fuzz::Check(!refused || !refused->empty(), "a refusal without a reason");

    const auto auth = SigV4::ParseAuthorization(request.headers["authorization"]);
    if (!auth || !date) {
        return 0;
    }
    SigV4Authorization rightly = *auth;
    rightly.signature = SigV4::Signature(request, rightly, request.headers["x-amz-date"], secret);
    SignedRequest resigned = request;
    resigned.headers["authorization"] = "AWS4-HMAC-SHA256 Credential=" + rightly.accessKeyId + "/" +
                                        rightly.date + "/" + rightly.region + "/" + rightly.service +
                                        "/aws4_request, SignedHeaders=" + rightly.signedHeaders +
                                        ", Signature=" + rightly.signature;
    // Scope parts with separators in them read back differently; such a header cannot be rebuilt.
    const auto reread = SigV4::ParseAuthorization(resigned.headers["authorization"]);
    if (!reread || reread->accessKeyId != rightly.accessKeyId || reread->date != rightly.date ||
        reread->region != rightly.region || reread->service != rightly.service ||
        reread->signedHeaders != rightly.signedHeaders || reread->signature != rightly.signature) {
        return 0;
    }
    const auto again = SigV4::Verify(resigned, secret, now);
    fuzz::Check(!again || *again != "the signature does not match",
                "a rightly signed request does not match");
    if (!again) {
        fuzz::Check(SigV4::Verify(resigned, "another secret", now).has_value(), "the wrong secret accepted");
        const auto hash = resigned.headers.find("x-amz-content-sha256");
        if (hash == resigned.headers.end() || hash->second != "UNSIGNED-PAYLOAD") {
            resigned.body += "x";
            fuzz::Check(SigV4::Verify(resigned, secret, now).has_value(), "a changed body accepted");
        }
    }
    return 0;
}
