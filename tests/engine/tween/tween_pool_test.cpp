#include "engine/tween/tween_pool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

namespace km::detail {
namespace {

// Every size, recycled or not, gets an aligned block it can fill whole; a released block is
// handed out again for a request of the same size class, never for a larger one.
TEST(TweenPool, BlocksAreAlignedWholeAndRecycledBySize) {
    std::vector<std::pair<void*, std::size_t>> held;
    for (std::size_t bytes = 1; bytes <= 700; bytes += 7) {
        void* block = TweenPool::Allocate(bytes);
        ASSERT_EQ(reinterpret_cast<std::uintptr_t>(block) % alignof(std::max_align_t), 0u) << bytes;
        std::memset(block, 0xA5, bytes);
        held.emplace_back(block, bytes);
    }
    for (auto& [block, bytes] : held) {
        TweenPool::Release(block, bytes);
    }

    void* small = TweenPool::Allocate(40);
    TweenPool::Release(small, 40);
    EXPECT_EQ(TweenPool::Allocate(33), small) << "33 and 40 bytes share a size class";
    void* larger = TweenPool::Allocate(200);
    EXPECT_NE(larger, small);
    std::memset(larger, 0, 200);
    TweenPool::Release(larger, 200);
    TweenPool::Release(small, 33);

    // Many blocks of one size at once are distinct.
    std::set<void*> distinct;
    std::vector<void*> many;
    for (int i = 0; i < 1000; ++i) {
        many.push_back(TweenPool::Allocate(96));
        distinct.insert(many.back());
    }
    EXPECT_EQ(distinct.size(), many.size());
    for (void* block : many) {
        TweenPool::Release(block, 96);
    }
}

// A block may be released on another thread than the one that took it, and a thread's own
// free blocks go back to the heap when it ends (the sanitizer run checks nothing leaks).
TEST(TweenPool, BlocksCrossThreadsAndThreadsEndCleanly) {
    std::vector<void*> fromWorker;
    std::thread worker([&] {
        for (int i = 0; i < 100; ++i) {
            fromWorker.push_back(TweenPool::Allocate(64));
        }
        void* kept = TweenPool::Allocate(128);
        TweenPool::Release(kept, 128);
    });
    worker.join();
    for (void* block : fromWorker) {
        TweenPool::Release(block, 64);
    }
    void* again = TweenPool::Allocate(64);
    EXPECT_EQ(again, fromWorker.back()) << "the last released block comes back first";
    TweenPool::Release(again, 64);
}

} // namespace
} // namespace km::detail
