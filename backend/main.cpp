// keymaze-backend: the game's cloud functions and identity pool on a local port (serve), and
// the leaderboard builder (build-boards), against the table and object services the settings
// name.
#include "backend/backend_config.h"
#include "backend/board_builder.h"
#include "backend/function_runtime.h"
#include "backend/server.h"
#include "backend/stores.h"
#include "cloud/utc_clock.h"
#include "engine/core/settings.h"

#include <CLI/CLI.hpp>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <pthread.h>
#include <thread>

namespace {

using namespace km;
using namespace km::backend;

// Runs the server until it is stopped and gives the exit code: 1 when a setting, a store or the
// port fails, 0 after Listen returns. A negative portOverride keeps the configured port, while 0
// is a real choice that lets the system pick one.
int Serve(int portOverride) {
    BackendConfig config = BackendConfig::FromSettings();
    if (portOverride >= 0) {
        config.port = portOverride;
    }
    if (config.identityPoolId.empty() || config.issuedKeyId.empty() || config.bucket.empty()) {
        std::cerr
            << "keymaze-backend: the settings IdentityPoolId, backendIssuedKeyId and leaderboardBucket must "
               "not be empty\n";
        return 1;
    }
    // Signals are taken by one thread that stops the server; every other thread blocks them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // The mask has to be set before any thread starts, because new threads inherit it. A thread
    // started earlier could receive SIGINT or SIGTERM itself, and the default action would end the
    // process without server.Stop.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    ServiceTableStore tables(config.endpoints, config.serviceCredentials);
    ServiceObjectStore objects(config.endpoints, config.serviceCredentials);
    std::string error;
    // The tables and the bucket must exist before the port opens, so that no request arrives ahead
    // of them.
    if (!PrepareStores(tables, &objects, config.bucket, &error)) {
        std::cerr << "keymaze-backend: the table or object service is not usable: " << error << "\n";
        return 1;
    }
    if (config.accounts.secret.empty()) {
        std::cerr << "keymaze-backend: backendAccountSecret is not set; sign-ins last only as long as this "
                     "process\n";
    }
    BackendServer server(config, tables, &objects);
    // Bind returns the port really taken, which differs from config.port when that is 0; the line
    // printed below therefore uses this value.
    const int port = server.Bind();
    if (port <= 0) {
        std::cerr << "keymaze-backend: cannot listen on " << config.listenHost << ":" << config.port << "\n";
        return 1;
    }
    // The thread sleeps in sigwait until one of the two blocked signals is pending, then stops the
    // server, which makes Listen below return. It is detached because a join would wait for a
    // signal even if Listen ended for another reason.
    std::thread waiter([&server, signals] {
        int signal = 0;
        sigwait(&signals, &signal);
        server.Stop();
    });
    waiter.detach();
    // Started only once the port is bound, so a start that fails on a busy port publishes no
    // boards.
    server.StartBoardBuilder();
    std::cout << "keymaze-backend: serving on http://" << config.listenHost << ":" << port << std::endl;
    server.Listen();
    return 0;
}

// The custom-runtime loop of the hosted function service: the runtime interface's address and
// the function's name come from the options or from the variables the service sets.
int RunFunction(std::string api, std::string function) {
    // A value given as an option wins; the environment is read only when it is empty, and an unset
    // variable leaves it empty for the check below.
    if (api.empty()) {
        api = std::getenv("AWS_LAMBDA_RUNTIME_API") ? std::getenv("AWS_LAMBDA_RUNTIME_API") : "";
    }
    if (function.empty()) {
        function = std::getenv("_HANDLER") ? std::getenv("_HANDLER") : "";
    }
    // An unknown function name is turned away here, before any store is set up. The result 2 is
    // the same code main gives for a bad command line.
    if (api.empty() || !Functions::Known(function)) {
        std::cerr
            << "keymaze-backend function-runtime: needs the runtime interface (--runtime-api) and one of "
               "the function names (--function)\n";
        return 2;
    }
    BackendConfig config = BackendConfig::FromSettings();
    // On the service the function's own role signs the table calls.
    if (const char* key = std::getenv("AWS_ACCESS_KEY_ID")) {
        // The three values replace the configured ones as a set. A missing secret or session token
        // becomes empty instead of keeping the configured one, which would belong to a different
        // key id.
        config.serviceCredentials.accessKeyId = key;
        config.serviceCredentials.secretKey =
            std::getenv("AWS_SECRET_ACCESS_KEY") ? std::getenv("AWS_SECRET_ACCESS_KEY") : "";
        config.serviceCredentials.sessionToken =
            std::getenv("AWS_SESSION_TOKEN") ? std::getenv("AWS_SESSION_TOKEN") : "";
    }
    ServiceTableStore tables(config.endpoints, config.serviceCredentials);
    // Serve only warns about an empty secret, since one process checks its own tokens there; here
    // it is an error.
    if (config.accounts.secret.empty()) {
        std::cerr << "keymaze-backend function-runtime: backendAccountSecret must be set (every instance "
                     "has to check the same tokens)\n";
        return 2;
    }
    Functions functions(tables, config.maxRoomScore, config.accounts);
    FunctionRuntime runtime(api, function, functions);
    std::atomic<bool> stop{false};
    runtime.Run(stop);
    return 0;
}

// Builds the boards once and exits, using the same Publish call as the server's builder thread. A
// failure gives exit code 1, so a scheduler can notice it.
int BuildBoards() {
    const BackendConfig config = BackendConfig::FromSettings();
    ServiceTableStore tables(config.endpoints, config.serviceCredentials);
    ServiceObjectStore objects(config.endpoints, config.serviceCredentials);
    std::string error;
    // With a single attempt the command reports the first store failure at once instead of trying
    // again.
    if (!PrepareStores(tables, &objects, config.bucket, &error, 1)) {
        std::cerr << "keymaze-backend: the table or object service is not usable: " << error << "\n";
        return 1;
    }
    try {
        const BoardSummary s = BoardBuilder::Publish(tables, objects, config.bucket, UtcClock::Now(),
                                                     config.topPlayers, config.rangeBuckets);
        std::cout << "build-boards: all time " << s.allTime << " players, this week " << s.thisWeek
                  << ", last week " << s.lastWeek << "; published to " << config.endpoints.objects << "/"
                  << config.bucket << "\n";
    } catch (const std::exception& e) {
        std::cerr << "keymaze-backend: building the boards failed: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"keymaze-backend: the game's cloud functions, identity pool and leaderboard builder",
                 "keymaze-backend"};
    // Exactly one subcommand is required, which is why the code at the end can take build-boards
    // as the remaining case without testing for it.
    app.require_subcommand(1);
    std::string configFile;
    app.add_option("--config", configFile,
                   "Settings file overriding content/settings.json (for example the "
                   "local-stack.json that scripts/local-stack writes)");
    // Stays -1 when --port is absent, which Serve reads as no override.
    int port = -1;
    CLI::App* serve =
        app.add_subcommand("serve", "Serve the identity and function endpoints until stopped "
                                    "(SIGINT or SIGTERM); builds the boards at the set interval");
    serve->add_option("--port", port,
                      "Port to listen on (default: the port of cloudFunctionsEndpoint; 0 = any)");
    // Fallthrough hands options the subcommand does not know to the main app, so --config may also
    // stand after the word serve.
    serve->fallthrough();
    CLI::App* build = app.add_subcommand("build-boards", "Build and publish the three leaderboards now");
    build->fallthrough();
    std::string runtimeApi;
    std::string function;
    CLI::App* runtime = app.add_subcommand(
        "function-runtime", "Serve one function through the hosted function service's runtime interface");
    runtime->add_option("--runtime-api", runtimeApi,
                        "host:port of the runtime interface (default: as the service sets it)");
    runtime->add_option("--function", function,
                        "The function to run (default: the service's handler setting)");
    runtime->fallthrough();
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // The exit call prints the help or the error text. It returns 0 for a help request, and
        // every other result is folded into 2.
        return app.exit(e) == 0 ? 0 : 2;
    }
    try {
        if (!configFile.empty()) {
            // Overrides must be loaded before a command runs, because each command reads its
            // configuration from the settings as its first step.
            Settings::LoadOverrides(configFile);
        }
        if (serve->parsed()) {
            return Serve(port);
        }
        if (runtime->parsed()) {
            return RunFunction(runtimeApi, function);
        }
        return BuildBoards();
    } catch (const std::exception& e) {
        std::cerr << "keymaze-backend: " << e.what() << "\n";
        return 1;
    }
}
