// The cost of making one changed preference durable: one Set and one atomic Save (temp file,
// fsync, rename, folder fsync) of a store holding about as many entries as a well-played profile.
#include "engine/storage/encrypted_preferences.h"
#include "engine/storage/preference_store.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>

namespace {

constexpr int kEntries = 200;

class BenchFolder {
public:
    BenchFolder() {
        std::random_device seed;
        path = std::filesystem::temp_directory_path() / ("keymaze-bench-prefs-" + std::to_string(seed()));
        std::filesystem::create_directories(path);
    }
    ~BenchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::filesystem::path path;
};

// A value of typical length: a number, or a short list such as a room table.
std::string Value(int i) {
    return i % 4 == 0 ? std::string(60, static_cast<char>('a' + i % 26)) : std::to_string(i * 7919);
}

void BM_EncryptedSetAndSave(benchmark::State& state) {
    BenchFolder folder;
    km::PreferenceStore store(folder.path / "preferences.json");
    km::EncryptedPreferences prefs(store, km::KeyMaterial{"bench password", "bench salt"});
    for (int i = 0; i < kEntries; ++i) {
        prefs.Set("key" + std::to_string(i), Value(i));
    }
    int n = 0;
    for (auto _ : state) {
        prefs.Set("totalScore", std::to_string(++n));
        benchmark::DoNotOptimize(prefs.Save());
    }
}
BENCHMARK(BM_EncryptedSetAndSave)->Unit(benchmark::kMicrosecond);

void BM_PlainSetAndSave(benchmark::State& state) {
    BenchFolder folder;
    km::PreferenceStore store(folder.path / "preferences.json");
    for (int i = 0; i < kEntries; ++i) {
        store.Set("key" + std::to_string(i), Value(i));
    }
    int n = 0;
    for (auto _ : state) {
        store.Set("totalScore", std::to_string(++n));
        benchmark::DoNotOptimize(store.Save());
    }
}
BENCHMARK(BM_PlainSetAndSave)->Unit(benchmark::kMicrosecond);

// Opening the store at start-up: read, parse, derive the keys and check them.
void BM_OpenEncrypted(benchmark::State& state) {
    BenchFolder folder;
    const auto file = folder.path / "preferences.json";
    {
        km::PreferenceStore store(file);
        km::EncryptedPreferences prefs(store, km::KeyMaterial{"bench password", "bench salt"});
        for (int i = 0; i < kEntries; ++i) {
            prefs.Set("key" + std::to_string(i), Value(i));
        }
        prefs.Save();
    }
    for (auto _ : state) {
        km::PreferenceStore store(file);
        km::EncryptedPreferences prefs(store, km::KeyMaterial{"bench password", "bench salt"});
        benchmark::DoNotOptimize(prefs.Get("key7"));
    }
}
BENCHMARK(BM_OpenEncrypted)->Unit(benchmark::kMillisecond);

} // namespace
