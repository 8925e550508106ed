// A whole room played headless by the bot, as `keymaze autoplay` does: frames per second of
// wall time, how much faster than real time the game runs (goal: 2000 times or more) and the
// cost of the busiest frame.
#include "board/auto_play_room.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace {

double WallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void BM_AutoPlayRoom(benchmark::State& state) {
    const int room = static_cast<int>(state.range(0));
    double frames = 0.0, game = 0.0, wall = 0.0, busiest = 0.0;
    for (auto _ : state) {
        const km::AutoPlayRoomResult r = km::AutoPlayRoom::Play(1, room, 1, 0, WallSeconds);
        if (!r.ended) {
            state.SkipWithError("the room did not end");
            return;
        }
        frames += static_cast<double>(r.frames);
        game += r.gameSeconds;
        wall += r.wallSeconds;
        busiest = std::max(busiest, r.busiestFrameSeconds);
    }
    state.counters["frames_per_s"] = wall > 0.0 ? frames / wall : 0.0;
    state.counters["speedup"] = wall > 0.0 ? game / wall : 0.0;
    state.counters["busiest_frame_us"] = busiest * 1e6;
    state.counters["mean_frame_us"] = frames > 0.0 ? wall / frames * 1e6 : 0.0;
}
// Stage 1, rooms 1 and 3 (indices 0 and 2), each played to its win.
BENCHMARK(BM_AutoPlayRoom)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace
