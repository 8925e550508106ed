#include "cloud/kudos.h"

#include <limits>

namespace km {

namespace {

// One kudos per this much of score x stars.
constexpr long long kScoreStarsPerKudos = 100000;

} // namespace

long long Kudos(long long score, long long stars) {
    long long product = 0;
    if (__builtin_mul_overflow(score, stars, &product)) {
        product = (score < 0) == (stars < 0) ? std::numeric_limits<long long>::max()
                                             : std::numeric_limits<long long>::min();
    }
    return product / kScoreStarsPerKudos;
}

} // namespace km
