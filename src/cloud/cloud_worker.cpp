/*
 * Carries work to a single thread and its completions back. A Work passes from queue through Run
 * to done, where Pump collects it; one mutex guards both deques. The count inFlight rises in Post
 * and falls in Pump, so finished work still counts until its completion is pumped.
 */
#include "cloud/cloud_worker.h"

#include <chrono>

namespace km {

CloudWorker::~CloudWorker() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
        // Queued work is discarded, while the work already running sees stopping through its
        // argument; join waits for it to return.
        queue.clear();
    }
    wake.notify_all();
    if (thread.joinable()) {
        thread.join();
    }
}

void CloudWorker::Post(Work work) {
    {
        std::lock_guard lock(mutex);
        queue.push_back(std::move(work));
        if (!thread.joinable()) {
            thread = std::thread([this] { Run(); });
        }
    }
    ++inFlight;
    wake.notify_all(); // the worker and a waiting main thread share the condition
}

void CloudWorker::Run() {
    for (;;) {
        Work work;
        {
            std::unique_lock lock(mutex);
            wake.wait(lock, [this] { return stopping || !queue.empty(); });
            if (stopping) {
                return;
            }
            work = std::move(queue.front());
            queue.pop_front();
        }
        Completion completion = work(stopping);
        {
            std::lock_guard lock(mutex);
            // An empty completion becomes a no-op, so Pump can count and call every entry alike.
            done.push_back(completion ? std::move(completion) : Completion([] {}));
        }
        wake.notify_all();
    }
}

int CloudWorker::Pump() {
    std::deque<Completion> ready;
    {
        std::lock_guard lock(mutex);
        // Completions run outside the lock, so they may call Post; what that work returns waits
        // for a later Pump.
        ready.swap(done);
    }
    int ran = 0;
    for (Completion& completion : ready) {
        --inFlight;
        ++ran;
        completion(); // may post more work
    }
    return ran;
}

bool CloudWorker::WaitIdle(double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (inFlight > 0) {
        {
            std::unique_lock lock(mutex);
            wake.wait_until(lock, deadline, [this] { return !done.empty(); });
        }
        Pump();
        if (std::chrono::steady_clock::now() >= deadline) {
            break;
        }
    }
    return inFlight == 0;
}

} // namespace km
