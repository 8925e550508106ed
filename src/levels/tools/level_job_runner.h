// Runs one batch job on a worker thread so a window stays responsive: the job's log lines and
// progress are collected for the main thread to pick up, and Stop ends the job at its next log
// line or finished stage (its files are written whole, so a stopped job leaves the previous
// files, never half of one). One job at a time; the runner joins its thread when destroyed.
#pragma once

#include "levels/tools/level_export_jobs.h"

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace km {

class LevelJobRunner {
public:
    // What Finished reports for a stopped job.
    static constexpr const char* kStopped = "stopped";

    LevelJobRunner() = default;
    LevelJobRunner(const LevelJobRunner&) = delete;
    LevelJobRunner& operator=(const LevelJobRunner&) = delete;
    ~LevelJobRunner();

    // Starts `job` with `context` (its log and progress callbacks are replaced by the runner's).
    // False while another job is still running.
    bool Start(const LevelExportJob& job, LevelJobContext context);
    bool Running() const { return running.load(); }
    // Asks the running job to stop; Finished then reports kStopped.
    void Stop() { stopAsked.store(true); }
    // Blocks until the job has ended (tests and shutdown).
    void Wait();

    // Main thread: the log lines written since the last call.
    std::vector<std::string> TakeLines();
    // Stages done and total of the last report (0, 0 before the first).
    int Done() const { return done.load(); }
    int Total() const { return total.load(); }
    const std::string& JobName() const { return name; }
    // Empty while running or before any job; then the error (empty string: success).
    std::optional<std::string> Finished() const;

private:
    std::thread worker;
    std::atomic<bool> running{false};
    std::atomic<bool> stopAsked{false};
    std::atomic<int> done{0};
    std::atomic<int> total{0};
    std::string name;
    mutable std::mutex mutex;
    std::vector<std::string> lines;
    std::optional<std::string> result;
};

} // namespace km
