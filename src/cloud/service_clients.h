// Requests for the four hosted services, on their own wire protocols, and the parsing of their
// answers: the identity pool (JSON 1.1, unsigned), function invocation (request-response), object
// download (path-style, with the content hash header the object service wants) and the table
// service (JSON 1.0). Each call blocks; the game runs them through CloudWorker.
#pragma once

#include "cloud/http_transport.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <optional>
#include <string>
#include <vector>

namespace km {

// Where the services are and which region each signs for.
struct CloudEndpoints {
    std::string identity;
    std::string functions;
    std::string objects;
    std::string table;
    std::string identityRegion = "us-east-1";
    std::string functionsRegion = "us-east-1";
    std::string objectsRegion = "us-east-1";
    std::string tableRegion = "us-east-1";
    double timeoutSeconds = 10.0;
};

// The result of one call: `ok` with the parsed answer, or `error` saying why not.
template <class T> struct CloudResult {
    bool ok = false;
    T value{};
    int status = 0;
    std::string error;
};

struct InvokeAnswer {
    std::string payload;       // the function's answer text
    std::string functionError; // non-empty: the function failed (the answer is its error)
};

class IdentityClient {
public:
    static CloudResult<std::string> GetId(const CloudEndpoints& endpoints, const std::string& poolId,
                                          const std::atomic<bool>* abort = nullptr);
    static CloudResult<AwsCredentials> GetCredentialsForIdentity(const CloudEndpoints& endpoints,
                                                                 const std::string& identityId,
                                                                 const std::atomic<bool>* abort = nullptr);
};

class FunctionClient {
public:
    // Request-response invocation. A 200 answer carrying the function-error header is a failure
    // (`ok` false, `value.functionError` set), never a success.
    static CloudResult<InvokeAnswer> Invoke(const CloudEndpoints& endpoints,
                                            const AwsCredentials& credentials, const std::string& function,
                                            const std::string& payload,
                                            const std::atomic<bool>* abort = nullptr);
};

class ObjectClient {
public:
    // The object's text; `status` 404 when it does not exist.
    static CloudResult<std::string> Get(const CloudEndpoints& endpoints, const AwsCredentials& credentials,
                                        const std::string& bucket, const std::string& key,
                                        const std::atomic<bool>* abort = nullptr);
    // Stores an object; only a 200 that carries the object's ETag is a success.
    static CloudResult<bool> Put(const CloudEndpoints& endpoints, const AwsCredentials& credentials,
                                 const std::string& bucket, const std::string& key, const std::string& text,
                                 const std::string& contentType, const std::atomic<bool>* abort = nullptr);
    // Creates the bucket; an existing bucket of ours counts as success.
    static CloudResult<bool> CreateBucket(const CloudEndpoints& endpoints, const AwsCredentials& credentials,
                                          const std::string& bucket,
                                          const std::atomic<bool>* abort = nullptr);
};

class TableClient {
public:
    // One call of the table service's JSON protocol ("Scan", "GetItem", ...). A non-200 answer
    // is a failure with the service's error type and message.
    static CloudResult<nlohmann::json> Call(const CloudEndpoints& endpoints,
                                            const AwsCredentials& credentials, const std::string& operation,
                                            const nlohmann::json& request,
                                            const std::atomic<bool>* abort = nullptr);
    // Every item of a scan, page after page (following the continuation key). `pageSize` 0: the
    // service's own page size. A page without "Items" fails the whole scan.
    static CloudResult<std::vector<nlohmann::json>>
    ScanAll(const CloudEndpoints& endpoints, const AwsCredentials& credentials, const std::string& table,
            const std::string& projection, int pageSize, const std::atomic<bool>* abort = nullptr);
};

// Lower-case hex SHA-256 of a text, as the signing and the object service's content header want.
std::string Sha256Hex(const std::string& text);

} // namespace km
