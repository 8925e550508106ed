/*
 * Builds the calls to the identity, function, object and table services and turns their answers
 * into CloudResults. A request is assembled from CloudEndpoints, HttpTransport::Perform runs it,
 * and ok becomes true only after the answer has been checked. GetId comes first, its id buys
 * temporary credentials from GetCredentialsForIdentity, and the other clients sign with those.
 * Nothing is remembered between calls, so the caller carries the id and the credentials and
 * watches their expiry.
 */
#include "cloud/service_clients.h"

#include <openssl/evp.h>

#include <cctype>
#include <cstdio>
#include <set>

namespace km {

namespace {

constexpr const char* kIdentityTarget = "AWSCognitoIdentityService.";
constexpr const char* kTableTarget = "DynamoDB_20120810.";
constexpr const char* kFunctionErrorHeader = "x-amz-function-error";

// Callers append a path that begins with a slash, so all trailing slashes of the base have to go
// or the path would start with a double one.
std::string TrimSlash(std::string url) {
    while (!url.empty() && url.back() == '/') {
        url.pop_back();
    }
    return url;
}

// The error text of a JSON error answer ("__type" / "message"), or the status.
std::string ServiceError(const HttpResponse& response) {
    if (!response.Answered()) {
        return response.error;
    }
    // With exceptions turned off, text that is not JSON yields a discarded value. That is no
    // object, so such a body falls through to the XML search below.
    const auto json = nlohmann::json::parse(response.body, nullptr, false);
    std::string text = "status " + std::to_string(response.status);
    if (json.is_object()) {
        // Every key that holds a string is added, in this order: a 400 with __type "X" and message
        // "Y" reads "status 400: X: Y".
        for (const char* key : {"__type", "message", "Message", "errorType", "errorMessage"}) {
            if (json.contains(key) && json[key].is_string()) {
                text += ": " + json[key].get<std::string>();
            }
        }
    } else if (const auto code = response.body.find("<Code>"); code != std::string::npos) {
        // The opening tag is 6 characters long. In "<Code>NoSuchKey</Code>" code is 0 and end is
        // 15, which leaves 9 characters, "NoSuchKey". Without a closing tag nothing follows the
        // colon.
        const auto end = response.body.find("</Code>", code);
        text += ": " + response.body.substr(code + 6, end == std::string::npos ? 0 : end - code - 6);
    }
    return text;
}

HttpRequest JsonRequest(const std::string& url, const std::string& contentType, const std::string& target,
                        const nlohmann::json& body, double timeout) {
    // Region, service and credentials stay unset here, so the request is unsigned unless the
    // caller adds them, as TableClient::Call does.
    HttpRequest request;
    request.method = "POST";
    request.url = url;
    request.headers["Content-Type"] = contentType;
    request.headers["X-Amz-Target"] = target;
    // By default dump throws on strings that are not valid UTF-8, so callers must pass valid text.
    request.body = body.dump();
    request.timeoutSeconds = timeout;
    return request;
}

std::string EncodeKey(const std::string& key) {
    std::string out;
    for (const unsigned char c : key) {
        // Slashes stay, so a key keeps its folder-like parts; other reserved characters and
        // non-ASCII bytes are escaped one byte at a time: "a b/c" becomes "a%20b/c".
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~' || c == '/') {
            out += static_cast<char>(c);
        } else {
            // Room for the percent sign, two digits and the terminator.
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

} // namespace

std::string Sha256Hex(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr);
    std::string hex;
    // SHA-256 gives 32 bytes, so the result is 64 lower-case digits, for an empty text too.
    hex.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", digest[i]);
        hex += pair;
    }
    return hex;
}

CloudResult<std::string> IdentityClient::GetId(const CloudEndpoints& endpoints, const std::string& poolId,
                                               const std::atomic<bool>* abort) {
    CloudResult<std::string> result;
    const HttpResponse response =
        HttpTransport::Perform(JsonRequest(TrimSlash(endpoints.identity) + "/", "application/x-amz-json-1.1",
                                           std::string(kIdentityTarget) + "GetId",
                                           {{"IdentityPoolId", poolId}}, endpoints.timeoutSeconds),
                               abort);
    result.status = response.status;
    if (response.status != 200) {
        result.error = "GetId: " + ServiceError(response);
        return result;
    }
    const auto json = nlohmann::json::parse(response.body, nullptr, false);
    // The tests run in this order because get on a value of another type would throw. An empty id
    // is refused here, as it would be of no use in the next call.
    if (!json.is_object() || !json.contains("IdentityId") || !json["IdentityId"].is_string() ||
        json["IdentityId"].get<std::string>().empty()) {
        result.error = "GetId: the answer has no IdentityId";
        return result;
    }
    result.ok = true;
    result.value = json["IdentityId"].get<std::string>();
    return result;
}

CloudResult<AwsCredentials> IdentityClient::GetCredentialsForIdentity(const CloudEndpoints& endpoints,
                                                                      const std::string& identityId,
                                                                      const std::atomic<bool>* abort) {
    CloudResult<AwsCredentials> result;
    const HttpResponse response =
        HttpTransport::Perform(JsonRequest(TrimSlash(endpoints.identity) + "/", "application/x-amz-json-1.1",
                                           std::string(kIdentityTarget) + "GetCredentialsForIdentity",
                                           {{"IdentityId", identityId}}, endpoints.timeoutSeconds),
                               abort);
    result.status = response.status;
    if (response.status != 200) {
        result.error = "GetCredentialsForIdentity: " + ServiceError(response);
        return result;
    }
    const auto json = nlohmann::json::parse(response.body, nullptr, false);
    // Points into json, so it is valid only as long as json is. The const operator[] must not be
    // used with a missing key, which is why contains is asked first.
    const nlohmann::json* c =
        json.is_object() && json.contains("Credentials") ? &json["Credentials"] : nullptr;
    // A missing key or a value of the wrong type reads as empty, which leaves one completeness
    // check below to cover all three parts.
    auto text = [&](const char* key) {
        return c != nullptr && c->is_object() && c->contains(key) && (*c)[key].is_string()
                   ? (*c)[key].get<std::string>()
                   : std::string();
    };
    result.value.accessKeyId = text("AccessKeyId");
    result.value.secretKey = text("SecretKey");
    result.value.sessionToken = text("SessionToken");
    if (c != nullptr && c->is_object() && c->contains("Expiration") && (*c)["Expiration"].is_number()) {
        // The time may carry a fraction, which is cut off: 1000.9 becomes 1000. Without a number
        // expiresAtUnix stays 0, and the credentials are still accepted.
        result.value.expiresAtUnix = static_cast<long long>((*c)["Expiration"].get<double>());
    }
    // Empty looks only at the key id and the secret, so the session token needs its own test.
    // Clearing the value keeps a half-filled set from reaching a caller.
    if (result.value.Empty() || result.value.sessionToken.empty()) {
        result.error = "GetCredentialsForIdentity: the answer has no complete credentials";
        result.value = {};
        return result;
    }
    result.ok = true;
    return result;
}

CloudResult<InvokeAnswer> FunctionClient::Invoke(const CloudEndpoints& endpoints,
                                                 const AwsCredentials& credentials,
                                                 const std::string& function, const std::string& payload,
                                                 const std::atomic<bool>* abort) {
    CloudResult<InvokeAnswer> result;
    HttpRequest request;
    request.method = "POST";
    request.url =
        TrimSlash(endpoints.functions) + "/2015-03-31/functions/" + EncodeKey(function) + "/invocations";
    request.headers["Content-Type"] = "application/json";
    // This type waits for the function to finish, so timeoutSeconds has to cover its whole run and
    // not just the network.
    request.headers["X-Amz-Invocation-Type"] = "RequestResponse";
    request.body = payload;
    request.region = endpoints.functionsRegion;
    request.service = "lambda";
    request.credentials = credentials;
    request.timeoutSeconds = endpoints.timeoutSeconds;
    const HttpResponse response = HttpTransport::Perform(request, abort);
    result.status = response.status;
    if (response.status != 200) {
        result.error = function + ": " + ServiceError(response);
        return result;
    }
    // A function that fails is still answered with status 200 and is told apart only by the
    // header. The payload is stored before that check, so a caller can read the failure's details
    // even though ok is false.
    result.value.payload = response.body;
    result.value.functionError = response.Header(kFunctionErrorHeader);
    if (!result.value.functionError.empty()) {
        result.error = function + ": the function failed (" + result.value.functionError + ")";
        return result;
    }
    result.ok = true;
    return result;
}

namespace {

HttpRequest ObjectRequest(const CloudEndpoints& endpoints, const AwsCredentials& credentials,
                          const std::string& method, const std::string& path, const std::string& body) {
    HttpRequest request;
    request.method = method;
    // The path must arrive escaped and starting with a slash; it is joined to the base as it is.
    request.url = TrimSlash(endpoints.objects) + path;
    // The hash sent below is taken from this same text, so the body must not change once the
    // request is built.
    request.body = body;
    // The signature covers this hash; the object service refuses requests without it.
    request.headers["x-amz-content-sha256"] = Sha256Hex(body);
    request.region = endpoints.objectsRegion;
    request.service = "s3";
    request.credentials = credentials;
    request.timeoutSeconds = endpoints.timeoutSeconds;
    return request;
}

} // namespace

CloudResult<std::string> ObjectClient::Get(const CloudEndpoints& endpoints, const AwsCredentials& credentials,
                                           const std::string& bucket, const std::string& key,
                                           const std::atomic<bool>* abort) {
    CloudResult<std::string> result;
    // The bucket is part of the path and not of the host name, so one endpoint serves all buckets:
    // bucket "b" and key "x/y z" give "/b/x/y%20z".
    const HttpResponse response = HttpTransport::Perform(
        ObjectRequest(endpoints, credentials, "GET", "/" + EncodeKey(bucket) + "/" + EncodeKey(key), ""),
        abort);
    result.status = response.status;
    if (response.status != 200) {
        result.error = key + ": " + ServiceError(response);
        return result;
    }
    result.ok = true;
    result.value = response.body;
    return result;
}

CloudResult<bool> ObjectClient::Put(const CloudEndpoints& endpoints, const AwsCredentials& credentials,
                                    const std::string& bucket, const std::string& key,
                                    const std::string& text, const std::string& contentType,
                                    const std::atomic<bool>* abort) {
    CloudResult<bool> result;
    HttpRequest request =
        ObjectRequest(endpoints, credentials, "PUT", "/" + EncodeKey(bucket) + "/" + EncodeKey(key), text);
    // Signing happens inside Perform, so a header can still be added at this point.
    request.headers["Content-Type"] = contentType;
    const HttpResponse response = HttpTransport::Perform(request, abort);
    result.status = response.status;
    if (response.status != 200) {
        result.error = key + ": " + ServiceError(response);
        return result;
    }
    // A stored object is answered with its entity tag, by the hosted service and the local
    // emulator alike; a 200 without one (a proxy's page) does not say the object was stored.
    if (response.Header("etag").empty()) {
        result.error = key + ": the answer has no ETag, so the object may not be stored";
        return result;
    }
    result.ok = true;
    result.value = true;
    return result;
}

CloudResult<bool> ObjectClient::CreateBucket(const CloudEndpoints& endpoints,
                                             const AwsCredentials& credentials, const std::string& bucket,
                                             const std::atomic<bool>* abort) {
    CloudResult<bool> result;
    const HttpResponse response = HttpTransport::Perform(
        ObjectRequest(endpoints, credentials, "PUT", "/" + EncodeKey(bucket), ""), abort);
    // The status is passed on as received, so for an existing bucket it can be an error code while
    // ok is true; callers should test ok.
    result.status = response.status;
    // An existing bucket is what we wanted; the object emulator calls it "already exists".
    result.ok = response.status == 200 ||
                response.body.find("BucketAlreadyOwnedByYou") != std::string::npos ||
                response.body.find("BucketAlreadyExists") != std::string::npos;
    result.value = result.ok;
    if (!result.ok) {
        result.error = bucket + ": " + ServiceError(response);
    }
    return result;
}

CloudResult<nlohmann::json> TableClient::Call(const CloudEndpoints& endpoints,
                                              const AwsCredentials& credentials, const std::string& operation,
                                              const nlohmann::json& body, const std::atomic<bool>* abort) {
    CloudResult<nlohmann::json> result;
    // The operation completes the target header: "Scan" is sent as "DynamoDB_20120810.Scan". The
    // content type names JSON version 1.0, where the identity calls use 1.1.
    HttpRequest request = JsonRequest(TrimSlash(endpoints.table) + "/", "application/x-amz-json-1.0",
                                      std::string(kTableTarget) + operation, body, endpoints.timeoutSeconds);
    request.region = endpoints.tableRegion;
    request.service = "dynamodb";
    request.credentials = credentials;
    const HttpResponse response = HttpTransport::Perform(request, abort);
    result.status = response.status;
    if (response.status != 200) {
        result.error = operation + ": " + ServiceError(response);
        return result;
    }
    result.value = nlohmann::json::parse(response.body, nullptr, false);
    // Text that does not parse ends up here as well, and the value is set back to null so that no
    // discarded value is passed on.
    if (!result.value.is_object()) {
        result.error = operation + ": the answer is not a JSON object";
        result.value = nullptr;
        return result;
    }
    result.ok = true;
    return result;
}

CloudResult<std::vector<nlohmann::json>> TableClient::ScanAll(const CloudEndpoints& endpoints,
                                                              const AwsCredentials& credentials,
                                                              const std::string& table,
                                                              const std::string& projection, int pageSize,
                                                              const std::atomic<bool>* abort) {
    // Items from all pages gather here in the order they arrive. Only ok says that the list is the
    // whole table.
    CloudResult<std::vector<nlohmann::json>> result;
    // Null for the first page, which makes the service start at the beginning of the table.
    nlohmann::json startKey;
    std::set<std::string> seenKeys;
    // A page that never ends the scan would loop for ever; no table of ours is that large.
    constexpr int kMaxPages = 100000;
    for (int page = 0; page < kMaxPages; ++page) {
        nlohmann::json request = {{"TableName", table}};
        if (!projection.empty()) {
            request["ProjectionExpression"] = projection;
        }
        // Limit bounds one page, not the whole scan. With 0 or less the page size is left to the
        // service.
        if (pageSize > 0) {
            request["Limit"] = pageSize;
        }
        if (!startKey.is_null()) {
            request["ExclusiveStartKey"] = startKey;
        }
        const auto answer = Call(endpoints, credentials, "Scan", request, abort);
        result.status = answer.status;
        if (!answer.ok) {
            result.error = answer.error;
            return result;
        }
        // Every page names its items, none at all included: a page without them is no scan's
        // answer, and taking it for an empty page would pass off a part of the table as all of it.
        if (!answer.value.contains("Items") || !answer.value["Items"].is_array()) {
            result.error = "Scan: the answer has no Items";
            result.value.clear();
            return result;
        }
        for (const auto& item : answer.value["Items"]) {
            result.value.push_back(item);
        }
        // A continuation key has three outcomes: absent, null or an empty object ends the scan, a
        // filled object asks for another page, and any other type is an error. This test comes
        // first because the one below would take an empty array for the end.
        if (answer.value.contains("LastEvaluatedKey") && !answer.value["LastEvaluatedKey"].is_object() &&
            !answer.value["LastEvaluatedKey"].is_null()) {
            result.error = "Scan: the continuation key is not a key";
            result.value.clear();
            return result;
        }
        if (!answer.value.contains("LastEvaluatedKey") || answer.value["LastEvaluatedKey"].is_null() ||
            answer.value["LastEvaluatedKey"].empty()) {
            result.ok = true;
            return result;
        }
        // A continuation key handed out before would go round the same pages for ever.
        if (!seenKeys.insert(answer.value["LastEvaluatedKey"].dump()).second) {
            result.error = "Scan: the table handed back a continuation key it had already given";
            result.value.clear();
            return result;
        }
        startKey = answer.value["LastEvaluatedKey"];
    }
    // Reached only when the last permitted page still named a further one, so ok stays false.
    result.error = "Scan: the table did not end";
    return result;
}

} // namespace km
