// The one background thread that talks to the cloud. Work is posted from the main thread; it
// runs on the worker, in order, and returns a completion that runs back on the main thread
// when Pump is called (the frame, or a command waiting for its answers). Nothing a completion
// touches is shared with the worker, so the game needs no locks.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace km {

class CloudWorker {
public:
    using Completion = std::function<void()>;
    // Runs on the worker; the completion it returns (may be empty) runs on the main thread.
    using Work = std::function<Completion(const std::atomic<bool>& stopping)>;

    CloudWorker() = default;
    // Stops transfers in flight and joins the thread; completions not pumped yet are dropped.
    ~CloudWorker();
    CloudWorker(const CloudWorker&) = delete;
    CloudWorker& operator=(const CloudWorker&) = delete;

    void Post(Work work);
    // Runs the completions that are ready; returns how many ran.
    int Pump();
    // Posted work not yet completed on the main thread.
    int InFlight() const { return inFlight; }
    // Pumps until nothing is in flight or `seconds` have passed; true when idle. For commands.
    bool WaitIdle(double seconds);

private:
    void Run();

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Work> queue;
    std::deque<Completion> done;
    std::atomic<bool> stopping{false};
    std::thread thread;
    int inFlight = 0; // main thread only
};

} // namespace km
