/*
 * Decides from a window start and an attempt counter whether one more run is allowed, updating
 * them in the same call.
 */
#include "foundation/tq_limit_occurrence.h"

#include "engine/core/log.h"
#include "engine/core/time.h"

#include <limits>

namespace km {

bool TQLimitOccurrence::AllowToRun() {
    const double now = Time::realtimeSinceStartup();
    const double elapsed = now - lastOccurTime;
    const int count = countOccurInMinute;
    // With the default limit of 10, ten runs leave the count at 10 and a call after 60 seconds
    // opens a new window; an eleventh attempt within those 60 seconds makes it 11, which fails
    // this test and keeps the suspension below in force.
    if (elapsed >= kWindowSeconds && count <= maxOccurInMinute) {
        countOccurInMinute = 1;
        lastOccurTime = static_cast<float>(now);
        return true;
    }
    if (count >= maxOccurInMinute && elapsed < suspendSeconds) {
        if (countOccurInMinute < std::numeric_limits<int>::max()) {
            ++countOccurInMinute;
        }
        TQDebug::LogProblem("TQLimitOccurrence: Not allow to run, wait for cooldown.");
        return false;
    }
    if (elapsed < kWindowSeconds) {
        ++countOccurInMinute;
        return true;
    }
    countOccurInMinute = 1;
    lastOccurTime = static_cast<float>(now);
    return true;
}

} // namespace km
