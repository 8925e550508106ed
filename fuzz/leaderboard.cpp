// A leaderboard as downloaded from the object service or read back from its cached file: the
// board read, then the player's estimated position and the players counted in every list, for
// values and a player id taken from the board itself. A board either reads or says why; a
// position is at least 1, a count is never negative, and names shown are plain text.
#include "fuzz/fuzz_target.h"
#include "online/leaderboard_data.h"

#include <limits>

KEYMAZE_FUZZ_TARGET(leaderboard) {
    using namespace km;
    std::string error;
    const auto board = LeaderboardData::Parse(std::string(fuzz::Text(data, size)), &error);
    if (!board) {
        fuzz::Check(!error.empty(), "a refused board without a reason");
        return 0;
    }
    constexpr long long kExtremes[] = {0, 1, -1, std::numeric_limits<long long>::max(),
                                       std::numeric_limits<long long>::min()};
    for (const LB_BY by : {LB_BY::SCORE, LB_BY::STAR, LB_BY::KUDOS}) {
        const auto& top = board->top[static_cast<int>(by)];
        fuzz::Check(board->Total(by) >= static_cast<long long>(top.size()),
                    "a board counts fewer than its top");
        for (const long long value : kExtremes) {
            fuzz::Check(board->Position(by, value, "") >= 1, "a position before the first");
        }
        for (const LeaderboardEntry& entry : top) {
            fuzz::Check(board->Position(by, entry.V, entry.ID) >= 1, "a position before the first");
            fuzz::Check(CleanBoardName(entry.N) == entry.N, "a shown name is not plain");
        }
        for (const LeaderboardBucket& bucket : board->range[static_cast<int>(by)]) {
            const long long value =
                bucket.R >= -9.0e18 && bucket.R <= 9.0e18 ? static_cast<long long>(bucket.R) : 0;
            fuzz::Check(board->Position(by, value, "") >= 1, "a position before the first");
        }
    }
    return 0;
}
