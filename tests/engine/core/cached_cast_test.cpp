#include "engine/core/cached_cast.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace km {
namespace {

struct Base {
    virtual ~Base() = default;
};
struct Middle : Base {};
struct Leaf : Middle {};
struct Other : Base {};
// A second base in front of the one asked for, so the cast has to move the pointer.
struct Extra {
    virtual ~Extra() = default;
    long padding[3] = {};
};
struct Mixed : Extra, Middle {};

// Many distinct kinds, more than the table keeps, so rows are taken over and asked again.
template <int N> struct Kind : Leaf {};
template <int N> struct OtherKind : Other {};

template <int... N>
void AddKinds(std::vector<std::unique_ptr<Base>>& objects, std::integer_sequence<int, N...>) {
    (objects.push_back(std::make_unique<Kind<N>>()), ...);
    (objects.push_back(std::make_unique<OtherKind<N>>()), ...);
}

TEST(CachedCast, AgreesWithDynamicCastOverManyKindsAndRepeats) {
    std::vector<std::unique_ptr<Base>> objects;
    objects.push_back(std::make_unique<Base>());
    objects.push_back(std::make_unique<Middle>());
    objects.push_back(std::make_unique<Leaf>());
    objects.push_back(std::make_unique<Other>());
    objects.push_back(std::make_unique<Mixed>());
    AddKinds(objects, std::make_integer_sequence<int, 24>{});
    int middles = 0;
    for (int pass = 0; pass < 3; ++pass) {
        for (const auto& object : objects) {
            Base* p = object.get();
            const Base* cp = p;
            ASSERT_EQ(CachedCast<Middle>(p), dynamic_cast<Middle*>(p));
            ASSERT_EQ(CachedCast<Leaf>(p), dynamic_cast<Leaf*>(p));
            ASSERT_EQ(CachedCast<Other>(p), dynamic_cast<Other*>(p));
            ASSERT_EQ(CachedCast<const Mixed>(cp), dynamic_cast<const Mixed*>(cp));
            ASSERT_EQ(CachedCast<Extra>(p), dynamic_cast<Extra*>(p));
            middles += CachedCast<Middle>(p) != nullptr ? 1 : 0;
        }
    }
    EXPECT_EQ(middles, 3 * (3 + 24)); // Middle, Leaf, Mixed and every Kind
    // The pointer really moves for a base that is not first.
    Mixed mixed;
    Base* asBase = &mixed;
    EXPECT_NE(static_cast<void*>(CachedCast<Extra>(asBase)), static_cast<void*>(asBase));
    EXPECT_EQ(CachedCast<Extra>(asBase), static_cast<Extra*>(&mixed));
    EXPECT_EQ(CachedCast<Leaf>(static_cast<Base*>(nullptr)), nullptr);
}

} // namespace
} // namespace km
