// The worker runs work in the background and its completions only when the main thread pumps.
#include "cloud/cloud_worker.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace km {
namespace {

TEST(CloudWorker, CompletionsRunInOrderOnThePumpingThreadOnly) {
    CloudWorker worker;
    const std::thread::id main = std::this_thread::get_id();
    std::vector<int> order;
    std::vector<std::thread::id> workThreads;
    for (int i = 0; i < 3; ++i) {
        // The index is captured by value because the work may run after the loop has moved on.
        worker.Post([&, i](const std::atomic<bool>&) -> CloudWorker::Completion {
            workThreads.push_back(std::this_thread::get_id());
            return [&, i] {
                EXPECT_EQ(std::this_thread::get_id(), main);
                order.push_back(i);
            };
        });
    }
    // The count is three however fast the work ran, since a job stays in flight until its
    // completion has run, and nothing has been pumped yet.
    EXPECT_EQ(worker.InFlight(), 3);
    ASSERT_TRUE(worker.WaitIdle(5));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    ASSERT_EQ(workThreads.size(), 3u);
    EXPECT_NE(workThreads[0], main);
    EXPECT_EQ(worker.InFlight(), 0);
}

TEST(CloudWorker, NothingCompletesWithoutAPump) {
    CloudWorker worker;
    bool done = false;
    std::atomic<bool> worked{false};
    worker.Post([&](const std::atomic<bool>&) -> CloudWorker::Completion {
        worked = true;
        return [&] { done = true; };
    });
    // The flag is atomic because the worker sets it while this thread spins. Once it is seen, the
    // work has run but its completion is still waiting for the pump inside WaitIdle.
    while (!worked) {
        std::this_thread::yield();
    }
    EXPECT_FALSE(done);
    ASSERT_TRUE(worker.WaitIdle(5));
    EXPECT_TRUE(done);
}

} // namespace
} // namespace km
