/*
 * Start clears the shared state and hands the job to a worker thread, whose replaced callbacks
 * fill the lines and the counters while the owner polls them. The mutex guards lines and result;
 * the flags and counters are atomics, so reading them takes no lock. A stop request is just a flag
 * the callbacks test, so it has no effect between two reports.
 */
#include "levels/tools/level_job_runner.h"

#include <stdexcept>

namespace km {

namespace {

struct JobStopped : std::runtime_error {
    JobStopped() : std::runtime_error(LevelJobRunner::kStopped) {}
};

} // namespace

LevelJobRunner::~LevelJobRunner() {
    Stop();
    Wait();
}

bool LevelJobRunner::Start(const LevelExportJob& job, LevelJobContext context) {
    if (running.load()) {
        return false;
    }
    // A job that ended by itself leaves its thread joinable, and assigning to a joinable
    // std::thread terminates the program.
    Wait();
    name = job.name;
    stopAsked.store(false);
    done.store(0);
    total.store(0);
    {
        std::lock_guard lock(mutex);
        lines.clear();
        result.reset();
    }
    // Stopping is noticed where the job reports: the exception unwinds it to Run, which turns
    // it into the job's error.
    context.log = [this](const std::string& line) {
        {
            std::lock_guard lock(mutex);
            lines.push_back(line);
        }
        if (stopAsked.load()) {
            throw JobStopped();
        }
    };
    context.progress = [this](int d, int t) {
        done.store(d);
        total.store(t);
        if (stopAsked.load()) {
            throw JobStopped();
        }
    };
    running.store(true);
    worker = std::thread([this, job, context = std::move(context)] {
        std::string error;
        const bool ok = LevelExportJobs::Run(job, context, error);
        {
            std::lock_guard lock(mutex);
            result = ok ? std::string() : (error.empty() ? std::string("failed") : error);
        }
        // Cleared after result is stored, so whoever sees Running() turn false finds the outcome
        // in Finished().
        running.store(false);
    });
    return true;
}

void LevelJobRunner::Wait() {
    if (worker.joinable()) {
        worker.join();
    }
}

std::vector<std::string> LevelJobRunner::TakeLines() {
    std::lock_guard lock(mutex);
    std::vector<std::string> taken;
    taken.swap(lines);
    return taken;
}

std::optional<std::string> LevelJobRunner::Finished() const {
    std::lock_guard lock(mutex);
    return result;
}

} // namespace km
