// The backend under a bounded local load: simulated players (200 by default) upload their record
// after every "room" for a fixed time (30 s by default) through the game's own client code
// (identity, signed invocation, payload), against the whole local stack started for the run.
// KEYMAZE_LOAD_PLAYERS and KEYMAZE_LOAD_SECONDS change the load. Reports requests per second and
// the 50th and 99th percentile latency of an upload.
#include "cloud/service_clients.h"
#include "engine/core/settings.h"
#include "online/cloud_payloads.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>
#include <vector>

namespace km {
namespace {

// The fallback applies only when the variable is unset. Text that is not a number reads as 0 and
// is raised to 1, so there is at least one player and the division by the seconds never meets
// zero.
int EnvInt(const char* name, int fallback) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::max(1, std::atoi(value)) : fallback;
}

// Builds a "score|stars|" pair for each of 100 rooms, with those up to and including `room`
// played: RoomTable(1, 1) starts "1000|1|1000|1|0|0|".
std::string RoomTable(int room, int stars) {
    std::string text;
    for (int i = 0; i < 100; ++i) {
        text += i <= room ? "1000|" + std::to_string(stars) + "|" : "0|0|";
    }
    return text;
}

// Starts the stack, lets one thread per player sign in and upload until a shared deadline, then
// stops the stack and works out the counters from the merged latencies.
void BM_BackendLoad(benchmark::State& state) {
    const int players = EnvInt("KEYMAZE_LOAD_PLAYERS", 200);
    const int seconds = EnvInt("KEYMAZE_LOAD_SECONDS", 30);
    // The process id keeps the data folders of simultaneous runs apart.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("keymaze-load-" + std::to_string(::getpid()));
    const std::string stack = std::string("KEYMAZE_BUILD=") + KEYMAZE_BUILD_DIR + " bash " +
                              KEYMAZE_SOURCE_DIR + "/scripts/local-stack";
    // Only standard output is silenced, so error messages from the script still reach the
    // terminal.
    if (std::system((stack + " start --data-dir " + dir.string() + " >/dev/null").c_str()) != 0) {
        state.SkipWithError("the local stack did not start (scripts/install-deps, make build)");
        return;
    }
    // The endpoints are known only once the stack has started and written this file.
    const auto config = nlohmann::json::parse(std::ifstream(dir / "local-stack.json"));
    CloudEndpoints endpoints;
    endpoints.identity = config["cloudIdentityEndpoint"];
    endpoints.functions = config["cloudFunctionsEndpoint"];
    endpoints.timeoutSeconds = 30;
    const std::string pool = Settings::GetOr("IdentityPoolId", "");

    std::mutex mutex;
    std::vector<double> latencies;
    std::atomic<int> failures{0};
    for (auto _ : state) {
        // The deadline is set before the threads start, so signing in uses up part of the time. It
        // is checked between uploads, and one already under way is allowed to finish.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        std::vector<std::thread> threads;
        for (int p = 0; p < players; ++p) {
            // `p` is copied because the loop goes on changing it; the rest is captured by
            // reference and outlives the threads, which are joined below.
            threads.emplace_back([&, p] {
                const auto id = IdentityClient::GetId(endpoints, pool);
                const auto credentials = id.ok
                                             ? IdentityClient::GetCredentialsForIdentity(endpoints, id.value)
                                             : CloudResult<AwsCredentials>{};
                if (!credentials.ok) {
                    // A player who cannot sign in counts as one failure and adds no latency.
                    ++failures;
                    return;
                }
                PayloadProfile profile;
                // Process id and index give each player a record of their own: player 7 of process
                // 4321 is "TQload4321x7".
                profile.PlayerId = "TQload" + std::to_string(::getpid()) + "x" + std::to_string(p);
                profile.PlayerName = "Load " + std::to_string(p);
                std::vector<double> mine;
                // After room 99 the table starts over at room 0 while the total score keeps
                // rising, so upload 101 sends a total of 101000.
                for (int room = 0; std::chrono::steady_clock::now() < end; room = (room + 1) % 100) {
                    profile.TotalScore += 1000;
                    profile.TotalStar += room < 99 ? 1 : 0;
                    profile.StageLevelInfo = RoomTable(room, 1);
                    const std::string payload = CloudPayloads::UpdateRecord("load", profile, 1000, 1);
                    // The clock starts after the payload is built, so the latency covers the
                    // invocation alone.
                    const auto start = std::chrono::steady_clock::now();
                    const auto answer =
                        FunctionClient::Invoke(endpoints, credentials.value, "updateQM7Record", payload);
                    // Times go into the thread's own list, so players do not wait on the mutex
                    // between uploads. Failed uploads are timed as well.
                    mine.push_back(
                        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                            .count());
                    if (!answer.ok) {
                        ++failures;
                    }
                }
                // One merge per thread, at its end.
                std::lock_guard lock(mutex);
                latencies.insert(latencies.end(), mine.begin(), mine.end());
            });
        }
        for (std::thread& t : threads) {
            t.join();
        }
    }
    // Comes before the check for an empty result, so that early return also leaves no stack or
    // folder behind.
    std::system((stack + " stop --data-dir " + dir.string() + " >/dev/null").c_str());
    std::filesystem::remove_all(dir);
    // Without any sample, size() - 1 below would wrap around and index out of bounds.
    if (latencies.empty()) {
        state.SkipWithError("no upload completed");
        return;
    }
    std::sort(latencies.begin(), latencies.end());
    // Takes the sample at the rounded-down rank, without interpolation: of 1000 samples, 0.50
    // picks index 499 and 0.99 picks index 989. The list must be sorted first.
    const auto at = [&](double share) {
        return latencies[static_cast<std::size_t>(share * (latencies.size() - 1))];
    };
    state.counters["players"] = players;
    state.counters["uploads"] = static_cast<double>(latencies.size());
    state.counters["req_per_s"] = static_cast<double>(latencies.size()) / seconds;
    state.counters["p50_ms"] = at(0.50);
    state.counters["p99_ms"] = at(0.99);
    state.counters["failures"] = failures.load();
}

// One iteration already lasts the whole load time, so the library must not choose its own count.
// Real time is used because the main thread mostly waits in join.
BENCHMARK(BM_BackendLoad)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

} // namespace
} // namespace km
