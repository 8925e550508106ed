// `keymaze-backend serve`: one HTTP process on a local port with the identity endpoints
// (JSON 1.1 with the target header) and the function invocation endpoint. Every invocation's
// signature is checked against the secret issued with its session token; a refused request is
// answered 403 and never reaches a handler. The board builder runs on its own thread at the
// configured interval.
#pragma once

#include "backend/backend_config.h"
#include "backend/functions.h"
#include "backend/identity_sessions.h"
#include "backend/stores.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

namespace km::backend {

class BackendServer {
public:
    BackendServer(BackendConfig config, TableStore& tables, ObjectStore* objects);
    ~BackendServer();

    // Binds the listening socket; the port actually bound (config.port, or a free one when 0).
    int Bind();
    // Serves until Stop; blocks.
    void Listen();
    void Stop();
    // Starts the periodic board builder (needs an object store).
    void StartBoardBuilder();

    IdentitySessions& Sessions() { return sessions; }
    Functions& Handlers() { return functions; }

private:
    void Routes();

    BackendConfig config;
    TableStore& tables;
    ObjectStore* objects;
    IdentitySessions sessions;
    Functions functions;
    std::unique_ptr<httplib::Server> server;
    std::atomic<bool> stopping{false};
    std::unique_ptr<std::thread> builder;
};

// Creates the tables and the bucket, retrying while the services come up.
bool PrepareStores(TableStore& tables, ObjectStore* objects, const std::string& bucket, std::string* error,
                   int attempts = 50);

} // namespace km::backend
