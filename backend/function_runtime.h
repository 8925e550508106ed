// The functions on the hosted function service: its custom-runtime loop (fetch the next
// invocation from the runtime interface, run the handler, post its answer or its error). The
// service has checked the caller's signature and names the caller's identity with each
// invocation; the handler is the same `Functions` that `serve` runs.
#pragma once

#include "backend/functions.h"

#include <atomic>
#include <string>

namespace km::backend {

class FunctionRuntime {
public:
    // `api` is "host:port" of the runtime interface; `function` the name this deployment runs.
    FunctionRuntime(std::string api, std::string function, Functions& functions)
        : api(std::move(api)), function(std::move(function)), functions(functions) {}

    // Serves one invocation; false when the runtime interface could not be reached.
    bool Next();
    // Serves until `stop` turns true or the interface is gone.
    void Run(const std::atomic<bool>& stop);

    // The identity id in the invocation's identity header ({"cognitoIdentityId": ...}), or empty.
    static std::string IdentityOf(const std::string& header);

private:
    std::string api;
    std::string function;
    Functions& functions;
};

} // namespace km::backend
