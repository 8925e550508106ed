// Synthesizing the game's sounds: every effect (built up front at start-up) and one room tune
// (built the first time a room plays it).
#include "engine/audio/audio_clips.h"

#include <benchmark/benchmark.h>

namespace km {
namespace {

void BM_SynthesizeAllEffects(benchmark::State& state) {
    std::vector<std::string> effects;
    for (const std::string& name : AudioClips::Names()) {
        if (!AudioClips::IsMusic(name)) {
            effects.push_back(name);
        }
    }
    for (auto _ : state) {
        for (const std::string& name : effects) {
            benchmark::DoNotOptimize(AudioClips::Synthesize(name));
        }
    }
    state.counters["effects"] = static_cast<double>(effects.size());
}
BENCHMARK(BM_SynthesizeAllEffects)->Unit(benchmark::kMillisecond);

void BM_SynthesizeRoomTune(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(AudioClips::Synthesize("_BgMusic1"));
    }
}
BENCHMARK(BM_SynthesizeRoomTune)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace km
