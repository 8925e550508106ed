// One room played by each bot of `keymaze levels rate`, as the rating plays it (to its win or the
// rating's move limit): the debug auto-play (arg 0) and the player model (arg 1). Rooms per
// second here, times the plays per room, is what a rating run costs per core.
#include "levels/tools/room_rater.h"

#include <benchmark/benchmark.h>

namespace {

void BM_RateRoomByBot(benchmark::State& state) {
    const auto bot = static_cast<km::RATING_BOT>(state.range(0));
    int play = 0;
    double moves = 0.0;
    double plays = 0.0;
    for (auto _ : state) {
        const std::uint64_t seed = km::RoomRater::PlaySeed(1, bot, 20, 3, play++);
        const km::RoomPlay p = km::RoomRater::PlayOnce(bot, 20, 3, seed, km::RoomRater::kDefaultMoveLimit);
        if (!p.ended) {
            state.SkipWithError("the room did not end");
            return;
        }
        moves += p.moves;
        plays += 1.0;
    }
    state.counters["moves_per_play"] = plays > 0.0 ? moves / plays : 0.0;
    state.counters["plays_per_s"] = benchmark::Counter(plays, benchmark::Counter::kIsRate);
}
// Stage 20, room 4: a room of the middle of the early chapters.
BENCHMARK(BM_RateRoomByBot)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
