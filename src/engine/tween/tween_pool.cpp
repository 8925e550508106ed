#include "engine/tween/tween_pool.h"

#include <array>

namespace km::detail {

namespace {

// Blocks are multiples of the largest ordinary alignment, so every block stays aligned.
constexpr std::size_t kGrain = alignof(std::max_align_t);
constexpr std::size_t kClasses = 32; // blocks up to 512 bytes are recycled
// A thread keeps at most this many free blocks of one size; the rest go back to the heap.
constexpr std::size_t kMaxFreePerClass = 4096;

struct FreeBlock {
    FreeBlock* next;
};

struct FreeLists {
    std::array<FreeBlock*, kClasses> heads{};
    std::array<std::size_t, kClasses> counts{};
    ~FreeLists();
};

// Blocks released while a thread ends (after its lists are gone) go straight to the heap.
thread_local bool listsGone = false;

FreeLists::~FreeLists() {
    listsGone = true;
    for (FreeBlock*& head : heads) {
        while (head != nullptr) {
            FreeBlock* next = head->next;
            ::operator delete(head);
            head = next;
        }
    }
}

FreeLists& Lists() {
    thread_local FreeLists lists;
    return lists;
}

std::size_t ClassOf(std::size_t bytes) {
    return (bytes + kGrain - 1) / kGrain - 1;
}

} // namespace

void* TweenPool::Allocate(std::size_t bytes) {
    const std::size_t c = ClassOf(bytes);
    if (c >= kClasses || listsGone) {
        return ::operator new(bytes);
    }
    FreeLists& lists = Lists();
    if (FreeBlock* block = lists.heads[c]) {
        lists.heads[c] = block->next;
        --lists.counts[c];
        return block;
    }
    return ::operator new((c + 1) * kGrain);
}

void TweenPool::Release(void* block, std::size_t bytes) noexcept {
    const std::size_t c = ClassOf(bytes);
    if (c >= kClasses || listsGone) {
        ::operator delete(block);
        return;
    }
    FreeLists& lists = Lists();
    if (lists.counts[c] >= kMaxFreePerClass) {
        ::operator delete(block);
        return;
    }
    auto* free = static_cast<FreeBlock*>(block);
    free->next = lists.heads[c];
    lists.heads[c] = free;
    ++lists.counts[c];
}

} // namespace km::detail
