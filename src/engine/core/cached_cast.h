// dynamic_cast remembered by dynamic type. Asking "is this component (or tile) a T?" of the
// same few kinds thousands of times a frame walks the class hierarchy and compares type names
// each time; the answer, and where the T part sits in the object, depend only on the object's
// dynamic type, so each thread keeps the last answers per T in a small table.
// For class hierarchies where U is a base of the object once (no repeated base subobjects),
// which holds for every engine object and tile.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <typeinfo>

namespace km {

namespace detail {

struct CastCacheRow {
    const std::type_info* type = nullptr;
    std::ptrdiff_t offset = 0; // from the U part to the T part; kNotA when the object is no T
};
inline constexpr std::ptrdiff_t kNotA = std::numeric_limits<std::ptrdiff_t>::min();
inline constexpr std::size_t kCastCacheRows = 16; // kinds remembered per T and thread

} // namespace detail

// The same as dynamic_cast<T*>(p).
template <class T, class U> T* CachedCast(U* p) {
    static_assert(std::is_polymorphic_v<U>, "CachedCast needs a polymorphic source type");
    if (p == nullptr) {
        return nullptr;
    }
    // Constant-initialized: no guard on each access.
    thread_local std::array<detail::CastCacheRow, detail::kCastCacheRows> rows{};
    const std::type_info* type = &typeid(*p);
    detail::CastCacheRow& row = rows[(reinterpret_cast<std::uintptr_t>(type) >> 4) % detail::kCastCacheRows];
    if (row.type != type) {
        T* found = dynamic_cast<T*>(p);
        row.type = type;
        row.offset = found ? reinterpret_cast<std::intptr_t>(found) - reinterpret_cast<std::intptr_t>(p)
                           : detail::kNotA;
        return found;
    }
    if (row.offset == detail::kNotA) {
        return nullptr;
    }
    return reinterpret_cast<T*>(reinterpret_cast<std::intptr_t>(p) + row.offset);
}

} // namespace km
