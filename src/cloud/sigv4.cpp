/*
 * Recomputes a request's Signature Version 4 from what was received and compares it with the one
 * in its Authorization header. Verify drives the work: it parses the header, checks the date, the
 * signed header list and the session token, then has Signature rebuild the canonical request and
 * the signing key. The helpers put headers and query into the form both sides must hash byte for
 * byte, so a change to spacing or order there makes correct requests fail.
 */
#include "cloud/sigv4.h"

#include "cloud/service_clients.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <sstream>
#include <vector>

namespace km {

namespace {

constexpr const char* kAlgorithm = "AWS4-HMAC-SHA256";
constexpr const char* kUnsignedPayload = "UNSIGNED-PAYLOAD";

// Returns the raw 32 bytes, not hex, because Signature feeds each result in as the next key; the
// explicit length keeps zero bytes inside the string.
std::string Hmac(const std::string& key, const std::string& data) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
         reinterpret_cast<const unsigned char*>(data.data()), data.size(), out, &length);
    return std::string(reinterpret_cast<char*>(out), length);
}

std::string Hex(const std::string& bytes) {
    std::string hex;
    // The unsigned type matters: 0x80 held in a signed char would widen to a negative int and
    // print as ffffff80, cut to "ff" by the buffer.
    for (const unsigned char c : bytes) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", c);
        hex += pair;
    }
    return hex;
}

std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return "";
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Header values are signed trimmed, with inner runs of spaces made one.
std::string CanonicalValue(const std::string& value) {
    std::string out;
    bool space = false;
    for (const char c : Trim(value)) {
        if (c == ' ' || c == '\t') {
            space = true;
            continue;
        }
        if (space) {
            out += ' ';
            space = false;
        }
        out += c;
    }
    return out;
}

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator)) {
        parts.push_back(part);
    }
    return parts;
}

// Query parameters sorted by name, then value, as sent (already encoded).
std::string CanonicalQuery(const std::string& query) {
    if (query.empty()) {
        return "";
    }
    std::vector<std::pair<std::string, std::string>> params;
    for (const std::string& part : Split(query, '&')) {
        const auto eq = part.find('=');
        // A name without "=" gets an empty value and gains the sign on output: "b=2&a" becomes
        // "a=&b=2".
        params.emplace_back(part.substr(0, eq), eq == std::string::npos ? "" : part.substr(eq + 1));
    }
    std::sort(params.begin(), params.end());
    std::string out;
    for (const auto& [name, value] : params) {
        out += (out.empty() ? "" : "&") + name + "=" + value;
    }
    return out;
}

} // namespace

std::optional<SigV4Authorization> SigV4::ParseAuthorization(const std::string& header) {
    const std::string prefix = std::string(kAlgorithm) + " ";
    if (header.rfind(prefix, 0) != 0) {
        return std::nullopt;
    }
    SigV4Authorization auth;
    std::string credential;
    for (std::string part : Split(header.substr(prefix.size()), ',')) {
        part = Trim(part);
        const auto eq = part.find('=');
        if (eq == std::string::npos) {
            return std::nullopt;
        }
        const std::string name = part.substr(0, eq);
        const std::string value = part.substr(eq + 1);
        if (name == "Credential") {
            credential = value;
        } else if (name == "SignedHeaders") {
            auth.signedHeaders = value;
        } else if (name == "Signature") {
            auth.signature = value;
        }
    }
    const std::vector<std::string> scope = Split(credential, '/');
    // The scope must have exactly five pieces, as in
    // "KEY/20240101/us-east-1/service/aws4_request". A header without Credential leaves no pieces
    // and is refused here too, so the indexing below stays in range.
    if (scope.size() != 5 || scope[4] != "aws4_request" || auth.signedHeaders.empty() ||
        auth.signature.empty()) {
        return std::nullopt;
    }
    auth.accessKeyId = scope[0];
    auth.date = scope[1];
    auth.region = scope[2];
    auth.service = scope[3];
    return auth;
}

std::optional<std::time_t> SigV4::ParseAmzDate(const std::string& text) {
    if (text.size() != 16 || text[8] != 'T' || text[15] != 'Z') {
        return std::nullopt;
    }
    std::tm tm{};
    int year = 0;
    int month = 0;
    if (std::sscanf(text.c_str(), "%4d%2d%2dT%2d%2d%2dZ", &year, &month, &tm.tm_mday, &tm.tm_hour, &tm.tm_min,
                    &tm.tm_sec) != 6) {
        return std::nullopt;
    }
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    return timegm(&tm);
}

std::string SigV4::Signature(const SignedRequest& request, const SigV4Authorization& auth,
                             const std::string& amzDate, const std::string& secretKey) {
    std::string canonicalHeaders;
    for (const std::string& name : Split(auth.signedHeaders, ';')) {
        // Headers follow the order of the signed list, since the signer hashed them that way; a
        // listed header that is absent goes in with an empty value.
        const auto it = request.headers.find(name);
        canonicalHeaders +=
            name + ":" + (it == request.headers.end() ? "" : CanonicalValue(it->second)) + "\n";
    }
    // The body is hashed here and a differing hash in the header is not used, so an altered body
    // changes the signature. Only the literal unsigned marker takes its place.
    std::string payloadHash = Sha256Hex(request.body);
    if (const auto it = request.headers.find("x-amz-content-sha256"); it != request.headers.end()) {
        // The object service signs the hash it is given; an unsigned payload says so itself.
        payloadHash = it->second == kUnsignedPayload ? it->second : payloadHash;
    }
    // Each header line already ends in a newline, so the extra one makes the blank line the format
    // needs before the signed list.
    const std::string canonical = request.method + "\n" + request.path + "\n" +
                                  CanonicalQuery(request.query) + "\n" + canonicalHeaders + "\n" +
                                  auth.signedHeaders + "\n" + payloadHash;
    const std::string scope = auth.date + "/" + auth.region + "/" + auth.service + "/aws4_request";
    const std::string toSign =
        std::string(kAlgorithm) + "\n" + amzDate + "\n" + scope + "\n" + Sha256Hex(canonical);
    // Each output is the key of the next step, which ties the key to date, region and service in
    // turn; the order cannot change.
    std::string key = Hmac("AWS4" + secretKey, auth.date);
    key = Hmac(key, auth.region);
    key = Hmac(key, auth.service);
    key = Hmac(key, "aws4_request");
    const std::string signature = Hex(Hmac(key, toSign));
    // Wipes the signing key before the string gives up its memory, so it has to come after the
    // last Hmac.
    OPENSSL_cleanse(key.data(), key.size());
    return signature;
}

std::optional<std::string> SigV4::Verify(const SignedRequest& request, const std::string& secretKey,
                                         std::time_t now, int maxSkewSeconds) {
    const auto header = request.headers.find("authorization");
    if (header == request.headers.end()) {
        return "the request is not signed";
    }
    const auto auth = ParseAuthorization(header->second);
    if (!auth) {
        return "the Authorization header is malformed";
    }
    const auto date = request.headers.find("x-amz-date");
    const auto when = date == request.headers.end() ? std::nullopt : ParseAmzDate(date->second);
    if (!when) {
        return "the request has no valid X-Amz-Date";
    }
    // `date` can be dereferenced because `when` is empty if the header was missing. The key is
    // derived from the scope's date, so 20240101T000000Z needs the scope date 20240101.
    if (date->second.substr(0, 8) != auth->date) {
        return "the signing date does not match X-Amz-Date";
    }
    if (*when < now - maxSkewSeconds || *when > now + maxSkewSeconds) {
        return "the signature is stale";
    }
    // Semicolons at both ends make whole names match: ";host;" is not found in ";x-host;".
    const std::string signedList = ";" + auth->signedHeaders + ";";
    for (const char* required : {"host", "x-amz-date", "x-amz-security-token"}) {
        if (signedList.find(std::string(";") + required + ";") == std::string::npos) {
            return std::string("the header ") + required + " is not signed";
        }
    }
    // Being listed is not enough: Signature would hash an absent header as an empty value, so its
    // presence is checked separately.
    if (request.headers.find("x-amz-security-token") == request.headers.end()) {
        return "the request has no session token";
    }
    const std::string expected = Signature(request, *auth, date->second, secretKey);
    // Sizes are compared first because CRYPTO_memcmp reads the same length from both; its time
    // does not depend on where the bytes differ.
    if (expected.size() != auth->signature.size() ||
        CRYPTO_memcmp(expected.data(), auth->signature.data(), expected.size()) != 0) {
        return "the signature does not match";
    }
    return std::nullopt;
}

} // namespace km
