/*
 * Serves the identity operations and the signed function calls over HTTP, and rebuilds the
 * leaderboards on a thread of its own. A client first obtains an identity and credentials through
 * the root path; its later calls are matched to a session by token, checked against that session's
 * secret and handed to the functions under the session's identity. The order of use is
 * PrepareStores, construction, Bind, then Listen, which blocks until Stop. The stopping flag is
 * shared with the builder thread, which the destructor joins.
 */
#include "backend/server.h"

#include "backend/board_builder.h"
#include "cloud/sigv4.h"
#include "cloud/utc_clock.h"
#include "engine/core/log.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <optional>
#include <thread>

namespace km::backend {

namespace {

constexpr const char* kIdentityTarget = "AWSCognitoIdentityService.";
// 1 << 20 is 1048576 bytes, the largest request body the server accepts.
constexpr std::size_t kMaxBody = 1 << 20;

// The error type goes into both the header and the body, so a client can read it from either.
void Error(httplib::Response& res, int status, const std::string& type, const std::string& message) {
    res.status = status;
    res.set_header("x-amzn-ErrorType", type);
    res.set_content(nlohmann::json{{"__type", type}, {"message", message}}.dump(),
                    "application/x-amz-json-1.1");
}

// Rebuilds the request as the signature check needs it. The raw target is preferred because the
// server library decodes the path, and a signature covers the text as sent. For example /a?b=1
// gives path /a and query b=1. Header names are lowered so that lookups work however the client
// wrote them; of repeated names the last one is kept.
SignedRequest ToSigned(const httplib::Request& req) {
    SignedRequest s;
    s.method = req.method;
    const std::string& target = req.target.empty() ? req.path : req.target;
    const auto q = target.find('?');
    s.path = target.substr(0, q);
    s.query = q == std::string::npos ? "" : target.substr(q + 1);
    for (const auto& [name, value] : req.headers) {
        std::string lower = name;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        s.headers[lower] = value;
    }
    s.body = req.body;
    return s;
}

// A text field of an identity request: empty when absent, nullopt (with a 400 answer naming
// the field) when it holds anything but a string.
std::optional<std::string> TextField(const nlohmann::json& body, const char* field, httplib::Response& res) {
    const auto it = body.find(field);
    if (it == body.end()) {
        return std::string();
    }
    if (!it->is_string()) {
        Error(res, 400, "SerializationException", std::string("\"") + field + "\" is not a string");
        return std::nullopt;
    }
    return it->get<std::string>();
}

} // namespace

// Makes sure each table and the bucket exist, trying the whole set again after 100 ms when
// something fails. Without an object store the bucket step is skipped.
bool PrepareStores(TableStore& tables, ObjectStore* objects, const std::string& bucket, std::string* error,
                   int attempts) {
    for (int attempt = 0; attempt < attempts; ++attempt) {
        bool ok = true;
        for (const TableSpec* table :
             {&kRecordsTable, &kLinksTable, &kIdentitiesTable, &kVIPTable, &kParamsTable, &kAccountsTable}) {
            // Once ok is false the remaining calls are skipped, so a later step cannot overwrite
            // the error of the one that failed.
            ok = ok && tables.Ensure(*table, error);
        }
        ok = ok && (objects == nullptr || objects->EnsureBucket(bucket, error));
        if (ok) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// The argument c is moved into config, so the later members read config instead. This depends on
// config being declared before them in the class, since members are initialized in declaration
// order.
BackendServer::BackendServer(BackendConfig c, TableStore& t, ObjectStore* o)
    : config(std::move(c)), tables(t), objects(o),
      sessions(t, config.identityPoolId, config.endpoints.identityRegion, config.issuedKeyId),
      functions(t, config.maxRoomScore, config.accounts), server(std::make_unique<httplib::Server>()) {
    Routes();
}

// The builder thread uses this object's members, so it has to finish before they go; destroying a
// thread that is still joinable would also end the process. Stop comes first, or the join would
// wait forever.
BackendServer::~BackendServer() {
    Stop();
    if (builder && builder->joinable()) {
        builder->join();
    }
}

void BackendServer::Routes() {
    server->set_payload_max_length(kMaxBody);
    server->Get("/ping",
                [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });

    server->Post("/", [this](const httplib::Request& req, httplib::Response& res) {
        const std::string target = req.get_header_value("X-Amz-Target");
        // Parsing without exceptions turns malformed text into a discarded value, which is not an
        // object either, so both cases get the same 400 answer.
        const auto body = nlohmann::json::parse(req.body, nullptr, false);
        if (!body.is_object()) {
            Error(res, 400, "SerializationException", "the body is not a JSON object");
            return;
        }
        try {
            if (target == std::string(kIdentityTarget) + "GetId") {
                const auto pool = TextField(body, "IdentityPoolId", res);
                if (!pool) {
                    // TextField has already written the 400 answer. An absent field comes back as
                    // an empty string instead and is refused by NewIdentity as an unknown pool.
                    return;
                }
                const auto id = sessions.NewIdentity(*pool);
                if (!id) {
                    Error(res, 400, "ResourceNotFoundException", "IdentityPool not found");
                    return;
                }
                res.set_content(nlohmann::json{{"IdentityId", *id}}.dump(), "application/x-amz-json-1.1");
            } else if (target == std::string(kIdentityTarget) + "GetCredentialsForIdentity") {
                const auto field = TextField(body, "IdentityId", res);
                if (!field) {
                    return;
                }
                const std::string identity = *field;
                const auto c = sessions.Issue(identity, std::time(nullptr));
                if (!c) {
                    Error(res, 400, "ResourceNotFoundException", "Identity not found");
                    return;
                }
                res.set_content(nlohmann::json{{"IdentityId", identity},
                                               {"Credentials",
                                                {{"AccessKeyId", c->accessKeyId},
                                                 {"SecretKey", c->secretKey},
                                                 {"SessionToken", c->sessionToken},
                                                 {"Expiration", c->expiresAtUnix}}}}
                                    .dump(),
                                "application/x-amz-json-1.1");
            } else {
                Error(res, 400, "UnknownOperationException", "unknown operation");
            }
        } catch (const std::exception&) {
            // Store exceptions end here as a general 500 that leaves out their text.
            Error(res, 500, "InternalErrorException", "the store failed");
        }
    });

    server->Post(R"(/2015-03-31/functions/([A-Za-z0-9_\-]+)/invocations)", [this](const httplib::Request& req,
                                                                                  httplib::Response& res) {
        const std::string function = req.matches[1];
        const SignedRequest signedRequest = ToSigned(req);
        const auto token = signedRequest.headers.find("x-amz-security-token");
        const std::time_t now = std::time(nullptr);
        // The session has to be found first, because the secret that checks the signature is kept
        // in it.
        const auto session =
            token == signedRequest.headers.end() ? std::nullopt : sessions.Find(token->second, now);
        if (!session) {
            Error(res, 403, "UnrecognizedClientException", "The security token is missing or invalid");
            return;
        }
        const auto auth = SigV4::ParseAuthorization(signedRequest.headers.count("authorization")
                                                        ? signedRequest.headers.at("authorization")
                                                        : std::string());
        // The key id is the same for all sessions, so it only shows that the credentials are of
        // this server's kind; the token tells callers apart.
        if (!auth || auth->accessKeyId != sessions.IssuedKeyId() || auth->service != "lambda") {
            Error(res, 403, "InvalidSignatureException", "The credential scope is not ours");
            return;
        }
        // Verify returns the reason for a refusal, or nothing when the signature holds.
        if (auto why = SigV4::Verify(signedRequest, session->secretKey, now)) {
            Error(res, 403, "InvalidSignatureException", *why);
            return;
        }
        // Checked after the signature, so an unsigned caller gets 403 whether or not the function
        // exists.
        if (!Functions::Known(function)) {
            Error(res, 404, "ResourceNotFoundException", "Function not found");
            return;
        }
        const FunctionOutcome outcome =
            functions.Invoke(function, session->identityId, req.body, UtcClock::Now(), req.remote_addr);
        if (outcome.failed) {
            // A failed function still answers 200; this header is what tells the client that the
            // body describes an error.
            res.set_header("X-Amz-Function-Error", "Unhandled");
        }
        res.status = 200;
        res.set_content(outcome.body, "application/json");
    });
}

// Returns the bound port, or a value that is not positive on failure. A configured port is tried
// as it is, without falling back to another one.
int BackendServer::Bind() {
    if (config.port > 0) {
        return server->bind_to_port(config.listenHost, config.port) ? config.port : -1;
    }
    return server->bind_to_any_port(config.listenHost);
}

// Needs a successful Bind first, and blocks the calling thread until Stop.
void BackendServer::Listen() {
    server->listen_after_bind();
}

// Can run on the signal thread and again from the destructor. The flag ends the builder loop, and
// the library call ends Listen.
void BackendServer::Stop() {
    stopping = true;
    if (server) {
        server->stop();
    }
}

void BackendServer::StartBoardBuilder() {
    // Does nothing without an object store to publish to, or when the thread already exists, so a
    // second call cannot start another builder.
    if (objects == nullptr || builder) {
        return;
    }
    builder = std::make_unique<std::thread>([this] {
        while (!stopping) {
            try {
                BoardBuilder::Publish(tables, *objects, config.bucket, UtcClock::Now(), config.topPlayers,
                                      config.rangeBuckets);
            } catch (const std::exception& e) {
                // A failed build is logged and the loop goes on, so the next interval tries again;
                // an exception leaving the thread would end the process.
                std::cerr << "keymaze-backend: building the boards failed: " << e.what() << "\n";
            }
            // The wait is cut into tenths of a second, so an interval of 60 makes 600 short sleeps
            // and a stop is noticed after about 100 ms, not a full minute.
            for (int tenth = 0; tenth < config.boardIntervalSeconds * 10 && !stopping; ++tenth) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
    });
}

} // namespace km::backend
