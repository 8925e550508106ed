// Engine-internal: recycled memory for tween nodes and their item lists. Tweens come and go by
// the hundred in a busy frame; blocks of a few fixed sizes are kept on per-thread free lists
// instead of going back to the heap. Larger requests use the heap directly.
#pragma once

#include <cstddef>
#include <new>

namespace km::detail {

struct TweenPool {
    // A block of at least `bytes`; aligned for any ordinary type.
    static void* Allocate(std::size_t bytes);
    static void Release(void* block, std::size_t bytes) noexcept;
};

// A standard allocator over TweenPool, for std::allocate_shared and containers.
template <class T> struct TweenPoolAllocator {
    using value_type = T;
    TweenPoolAllocator() = default;
    template <class U> TweenPoolAllocator(const TweenPoolAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) { return static_cast<T*>(TweenPool::Allocate(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { TweenPool::Release(p, n * sizeof(T)); }
    template <class U> bool operator==(const TweenPoolAllocator<U>&) const noexcept { return true; }
};

} // namespace km::detail
